// The core-audio calls: the device enumerator (a built-in COM class), endpoint devices and their
// audio clients. Endpoints come from the simulated set $CASIM_CONFIG names (a JSON file), else from
// ALSA. Result codes are our own values.
#ifndef PLATFORM_COREAUDIO_COREAUDIO_H
#define PLATFORM_COREAUDIO_COREAUDIO_H

#include <cstddef>
#include <cstdint>

#include "platform/com/com.h"
#include "platform/win/wave_format.h"

namespace win {

using REFERENCE_TIME = int64_t;  // 100-nanosecond units
using UINT32 = uint32_t;
using UINT64 = uint64_t;

// The numeric values matter: endpoints store their flow as a plain number that is compared with
// these, and the range check in EnumAudioEndpoints relies on their order. eAll is a filter for
// enumeration only; no default endpoint can be asked for with it.
enum EDataFlow { eRender = 0, eCapture = 1, eAll = 2 };
// Roles are checked for range, but one default endpoint per flow serves all three.
enum ERole { eConsole = 0, eMultimedia = 1, eCommunications = 2 };
enum AUDCLNT_SHAREMODE { AUDCLNT_SHAREMODE_SHARED = 0, AUDCLNT_SHAREMODE_EXCLUSIVE = 1 };

// The states are single bits so that a caller can combine them into a filter: 0x1 | 0x8 = 0x9
// selects active and unplugged endpoints. Audio clients work only on an endpoint that is exactly
// active.
constexpr DWORD DEVICE_STATE_ACTIVE = 0x1;
constexpr DWORD DEVICE_STATE_DISABLED = 0x2;
constexpr DWORD DEVICE_STATE_NOTPRESENT = 0x4;
constexpr DWORD DEVICE_STATE_UNPLUGGED = 0x8;
// The union of the four states, 1 + 2 + 4 + 8 = 15. A filter with any bit outside it is refused.
constexpr DWORD DEVICE_STATEMASK_ALL = 0xF;
constexpr DWORD STGM_READ = 0;
// Passed when releasing a render buffer to have the frames played as silence, so the staging
// buffer need not be filled.
constexpr DWORD AUDCLNT_BUFFERFLAGS_SILENT = 0x2;

// Our own result codes (facility 0xA41).
constexpr HRESULT AUDCLNT_E_NOT_INITIALIZED = static_cast<HRESULT>(0x8A410001u);
// The leading 8 sets the sign bit, which makes the code negative as an HRESULT and so a failure.
// The cast is needed because the unsigned literal does not fit a signed 32-bit value.
constexpr HRESULT AUDCLNT_E_ALREADY_INITIALIZED = static_cast<HRESULT>(0x8A410002u);
constexpr HRESULT AUDCLNT_E_WRONG_ENDPOINT_TYPE = static_cast<HRESULT>(0x8A410003u);
// Returned both when the endpoint is no longer active and when a stream operation fails, so
// callers should treat the client as lost and activate a new one.
constexpr HRESULT AUDCLNT_E_DEVICE_INVALIDATED = static_cast<HRESULT>(0x8A410004u);
constexpr HRESULT AUDCLNT_E_NOT_STOPPED = static_cast<HRESULT>(0x8A410005u);
constexpr HRESULT AUDCLNT_E_BUFFER_TOO_LARGE = static_cast<HRESULT>(0x8A410006u);
constexpr HRESULT AUDCLNT_E_OUT_OF_ORDER = static_cast<HRESULT>(0x8A410007u);
constexpr HRESULT AUDCLNT_E_UNSUPPORTED_FORMAT = static_cast<HRESULT>(0x8A410008u);
constexpr HRESULT AUDCLNT_E_INVALID_SIZE = static_cast<HRESULT>(0x8A410009u);
constexpr HRESULT AUDCLNT_E_DEVICE_IN_USE = static_cast<HRESULT>(0x8A41000Au);
constexpr HRESULT AUDCLNT_E_SERVICE_NOT_RUNNING = static_cast<HRESULT>(0x8A410010u);
// A success code, since its sign bit is clear. A caller that tests only for failure would go on
// with a null data pointer and zero frames, so it has to be compared explicitly.
constexpr HRESULT AUDCLNT_S_BUFFER_EMPTY = static_cast<HRESULT>(0x0A410001u);
// The Win32 "not found" error wrapped as an HRESULT: 1168 is 0x490, giving 0x80070490.
constexpr HRESULT E_NOTFOUND = HRESULT_FROM_WIN32(1168);

constexpr WORD WAVE_FORMAT_PCM = 1;
// This tag says that the sample type is in the SubFormat of the longer WAVEFORMATEXTENSIBLE
// record, not in the tag itself.
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
constexpr GUID KSDATAFORMAT_SUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// A property is named by both parts together; the same fmtid with another pid is a different
// property.
struct PROPERTYKEY {
    GUID fmtid;
    DWORD pid;
};
// The one property that our stores answer with a value.
constexpr PROPERTYKEY PKEY_Device_FriendlyName = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

constexpr WORD VT_EMPTY = 0;
constexpr WORD VT_LPWSTR = 31;
// The one value kind our property stores hand out: a text from CoTaskMemAlloc.
struct PROPVARIANT {
    // Says whether pwszVal is owned: the text is freed only for VT_LPWSTR, so this must be set
    // only when the pointer is valid.
    WORD vt;
    WORD reserved[3];
    char16_t* pwszVal;
};
// Makes the value empty without freeing anything. Calling it on a value that still holds text
// loses that text; use PropVariantClear there.
void PropVariantInit(PROPVARIANT* value);
// Frees any text and leaves the value empty, so a second call has nothing to free.
HRESULT PropVariantClear(PROPVARIANT* value);

// The caller owns the text in the returned value and gives it back with PropVariantClear. A key
// the store does not know is a success with VT_EMPTY, so check vt as well as the result.
struct IPropertyStore : IUnknown {
    virtual HRESULT GetValue(const PROPERTYKEY& key, PROPVARIANT* value) = 0;
};

// Id and name are as they were when the device object was made, whereas GetState asks the back end
// each time. Activate makes a separate client per call and only for an active endpoint.
struct IMMDevice : IUnknown {
    virtual HRESULT Activate(REFIID iid, DWORD context, void* parameters, void** object) = 0;
    virtual HRESULT OpenPropertyStore(DWORD access, IPropertyStore** store) = 0;
    virtual HRESULT GetId(char16_t** id) = 0;  // CoTaskMemFree the text
    virtual HRESULT GetState(DWORD* state) = 0;
};

// A fixed snapshot: indexes stay valid while endpoints come and go, but the devices in it may have
// changed state since.
struct IMMDeviceCollection : IUnknown {
    virtual HRESULT GetCount(UINT* count) = 0;
    virtual HRESULT Item(UINT index, IMMDevice** device) = 0;
};

// Implemented by the application. The id passed to a state change belongs to the sender and may be
// gone after the callback returns, so copy it to keep it.
struct IMMNotificationClient : IUnknown {
    virtual HRESULT OnDeviceStateChanged(const char16_t* id, DWORD state) = 0;
    virtual HRESULT OnDeviceAdded(const char16_t* id) = 0;
    virtual HRESULT OnDeviceRemoved(const char16_t* id) = 0;
    virtual HRESULT OnDefaultDeviceChanged(EDataFlow flow, ERole role, const char16_t* id) = 0;
    virtual HRESULT OnPropertyValueChanged(const char16_t* id, const PROPERTYKEY key) = 0;
};

struct IMMDeviceEnumerator : IUnknown {
    virtual HRESULT EnumAudioEndpoints(EDataFlow flow, DWORD stateMask, IMMDeviceCollection** devices) = 0;
    virtual HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** device) = 0;
    virtual HRESULT GetDevice(const char16_t* id, IMMDevice** device) = 0;
    // Notifications arrive on another thread; unregistering waits for one in progress.
    virtual HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
    // Removes one registration; a client registered twice has to be unregistered twice. E_NOTFOUND
    // means that no registration was left.
    virtual HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
};

// Initialize comes first; before it the stream calls answer AUDCLNT_E_NOT_INITIALIZED.
// IsFormatSupported and GetDevicePeriod work without it. Reset needs a stopped stream with no
// buffer on loan.
struct IAudioClient : IUnknown {
    // bufferDuration is the endpoint buffer asked for; periodicity must be 0.
    virtual HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD streamFlags, REFERENCE_TIME bufferDuration,
                               REFERENCE_TIME periodicity, const WAVEFORMATEX* format, const GUID* session) = 0;
    virtual HRESULT GetBufferSize(UINT32* frames) = 0;
    virtual HRESULT GetStreamLatency(REFERENCE_TIME* latency) = 0;
    virtual HRESULT GetCurrentPadding(UINT32* frames) = 0;
    // *closest is always set to null here (no suggestion is made).
    virtual HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format,
                                      WAVEFORMATEX** closest) = 0;
    virtual HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT SetEventHandle(HANDLE event) = 0;
    virtual HRESULT GetService(REFIID iid, void** service) = 0;
};

// Each successful GetBuffer for more than zero frames must be followed by ReleaseBuffer before the
// next one. The pointer must not be used after the release.
struct IAudioRenderClient : IUnknown {
    virtual HRESULT GetBuffer(UINT32 frames, BYTE** data) = 0;
    virtual HRESULT ReleaseBuffer(UINT32 frames, DWORD flags) = 0;
};

// GetBuffer lends one packet, to be released before the next is fetched. Both position pointers
// may be null; the other three may not.
struct IAudioCaptureClient : IUnknown {
    virtual HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* devicePosition,
                              UINT64* performanceCounterPosition) = 0;
    virtual HRESULT ReleaseBuffer(UINT32 frames) = 0;
    virtual HRESULT GetNextPacketSize(UINT32* frames) = 0;
};

// Position divided by frequency gives seconds. The counter value is in 100-nanosecond units and
// may be left out with a null pointer.
struct IAudioClock : IUnknown {
    virtual HRESULT GetFrequency(UINT64* frequency) = 0;
    virtual HRESULT GetPosition(UINT64* position, UINT64* performanceCounterPosition) = 0;
};

constexpr CLSID CLSID_MMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr IID IID_IMMDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
constexpr IID IID_IAudioClient = {0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
constexpr IID IID_IAudioRenderClient = {0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
constexpr IID IID_IAudioCaptureClient = {0xC8ADBD64, 0xE71E, 0x48A0, {0xA4, 0xDE, 0x18, 0x5C, 0x39, 0x5C, 0xD3, 0x17}};
constexpr IID IID_IAudioClock = {0xCD63314F, 0x3FBA, 0x4A1B, {0x81, 0x2C, 0xEF, 0x96, 0x35, 0x87, 0x28, 0xE7}};
constexpr IID IID_IMMNotificationClient = {0x7991EEC9, 0x7E89, 0x4D85, {0x83, 0x90, 0x6C, 0x70, 0x3C, 0xEC, 0x60, 0xC0}};

}  // namespace win

#endif
