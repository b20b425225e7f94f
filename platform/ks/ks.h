// Simulated device set-up calls and kernel-streaming filters: the audio devices come from the
// JSON set that $KSIM_CONFIG names, else a built-in set. Every call is traced ("src": "ks").
#ifndef PLATFORM_KS_KS_H
#define PLATFORM_KS_KS_H

#include <string>

#include "platform/win/guid.h"
#include "platform/win/wave_format.h"
#include "platform/win/win_types.h"
#include "platform/winreg/registry.h"

namespace win {

using HDEVINFO = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t{0});

constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_NOT_FOUND = 1168;
constexpr LONG ERROR_NO_MATCH = 1169;
constexpr LONG ERROR_SET_NOT_FOUND = 1170;
constexpr LONG ERROR_NO_SYSTEM_RESOURCES = 1450;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_NO_SUCH_INTERFACE_DEVICE = 0xE0000217u;

constexpr DWORD DIGCF_PRESENT = 0x02;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;

constexpr DWORD SPDRP_DEVICEDESC = 0x00;
constexpr DWORD SPDRP_HARDWAREID = 0x01;
constexpr DWORD SPDRP_SERVICE = 0x04;
constexpr DWORD SPDRP_MFG = 0x0B;
constexpr DWORD SPDRP_FRIENDLYNAME = 0x0C;
constexpr DWORD SPDRP_LOCATION_INFORMATION = 0x0D;
constexpr DWORD SPDRP_ENUMERATOR_NAME = 0x16;

constexpr DWORD SPINT_ACTIVE = 0x1;
constexpr DWORD SPINT_DEFAULT = 0x2;
constexpr DWORD SPINT_REMOVED = 0x4;

// Both records are 28 bytes; callers set cbSize to that.
struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    DWORD Reserved;
};
static_assert(sizeof(SP_DEVINFO_DATA) == 28, "device information record");

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    DWORD Reserved;
};
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28, "device interface record");

// cbSize is 5 (the size field and one character); the path fills the caller's buffer.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;
    char DevicePath[1];
};
constexpr DWORD kDetailDataSizeA = 5;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

struct OVERLAPPED {
    uintptr_t Internal;
    uintptr_t InternalHigh;  // bytes transferred
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};

constexpr DWORD IOCTL_KS_PROPERTY = 0x002F0003u;
constexpr DWORD IOCTL_KS_WRITE_STREAM = 0x002F8013u;
constexpr DWORD IOCTL_KS_READ_STREAM = 0x002F4017u;

constexpr DWORD KSPROPERTY_TYPE_GET = 1;
constexpr DWORD KSPROPERTY_TYPE_SET = 2;

struct KSPROPERTY {
    GUID Set;
    DWORD Id;
    DWORD Flags;
};
static_assert(sizeof(KSPROPERTY) == 24, "property request");

struct KSP_PIN {
    KSPROPERTY Property;
    DWORD PinId;
    DWORD Reserved;
};
static_assert(sizeof(KSP_PIN) == 32, "pin property request");

struct KSMULTIPLE_ITEM {
    DWORD Size;  // bytes including this header
    DWORD Count;
};

struct KSIDENTIFIER {
    GUID Set;
    DWORD Id;
    DWORD Flags;
};
static_assert(sizeof(KSIDENTIFIER) == 24, "identifier");

struct KSPIN_CINSTANCES {
    DWORD PossibleCount;
    DWORD CurrentCount;
};

struct KSDATARANGE {
    DWORD FormatSize;
    DWORD Flags;
    DWORD SampleSize;
    DWORD Reserved;
    GUID MajorFormat;
    GUID SubFormat;
    GUID Specifier;
};
static_assert(sizeof(KSDATARANGE) == 64, "data range");

// Ranges follow each other at FormatSize rounded up to 8 bytes.
struct KSDATARANGE_AUDIO {
    KSDATARANGE DataRange;
    DWORD MaximumChannels;
    DWORD MinimumBitsPerSample;
    DWORD MaximumBitsPerSample;
    DWORD MinimumSampleFrequency;
    DWORD MaximumSampleFrequency;
    DWORD Padding;
};
static_assert(sizeof(KSDATARANGE_AUDIO) == 88, "audio data range");

// The data-intersection answer: 104 bytes.
struct KSDATAFORMAT_WAVEFORMATEXTENSIBLE {
    KSDATARANGE DataFormat;
    WAVEFORMATEXTENSIBLE WaveFormatExt;
};
static_assert(sizeof(KSDATAFORMAT_WAVEFORMATEXTENSIBLE) == 104, "intersection answer");

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

constexpr DWORD KSPIN_COMMUNICATION_NONE = 0;
constexpr DWORD KSPIN_COMMUNICATION_SINK = 1;
constexpr DWORD KSPIN_COMMUNICATION_SOURCE = 2;
constexpr DWORD KSPIN_COMMUNICATION_BOTH = 3;
constexpr DWORD KSPIN_COMMUNICATION_BRIDGE = 4;

constexpr DWORD KSPIN_DATAFLOW_IN = 1;
constexpr DWORD KSPIN_DATAFLOW_OUT = 2;

// Pin property ids.
constexpr DWORD KSPROPERTY_PIN_CINSTANCES = 0;
constexpr DWORD KSPROPERTY_PIN_CTYPES = 1;
constexpr DWORD KSPROPERTY_PIN_DATAFLOW = 2;
constexpr DWORD KSPROPERTY_PIN_DATARANGES = 3;
constexpr DWORD KSPROPERTY_PIN_DATAINTERSECTION = 4;
constexpr DWORD KSPROPERTY_PIN_INTERFACES = 5;
constexpr DWORD KSPROPERTY_PIN_MEDIUMS = 6;
constexpr DWORD KSPROPERTY_PIN_COMMUNICATION = 7;
constexpr DWORD KSPROPERTY_PIN_GLOBALCINSTANCES = 8;
constexpr DWORD KSPROPERTY_PIN_NAME = 12;
constexpr DWORD KSPROPERTY_TOPOLOGY_NODES = 1;

constexpr DWORD KSINTERFACE_STANDARD_STREAMING = 0;
constexpr DWORD KSINTERFACE_STANDARD_LOOPED_STREAMING = 1;

extern const GUID KSCATEGORY_AUDIO;
extern const GUID KSCATEGORY_RENDER;
extern const GUID KSCATEGORY_CAPTURE;
extern const GUID KSCATEGORY_REALTIME;
extern const GUID KSPROPSETID_Pin;
extern const GUID KSPROPSETID_Topology;
extern const GUID KSPROPSETID_Connection;
extern const GUID KSPROPSETID_Audio;
extern const GUID KSPROPSETID_RtAudio;
extern const GUID KSINTERFACESETID_Standard;
extern const GUID KSMEDIUMSETID_Standard;
extern const GUID KSDATAFORMAT_TYPE_AUDIO;
extern const GUID KSDATAFORMAT_SUBTYPE_PCM;
extern const GUID KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
extern const GUID KSNODETYPE_ADC;
extern const GUID KSNODETYPE_DAC;

// A list of the present devices with audio interfaces; INVALID_HANDLE_VALUE when the set is unusable.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char* enumerator, void* parent, DWORD flags);
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* info);
// Texts with their terminator (hardware ids as a double-terminated list); a property the device
// lacks fails with ERROR_INVALID_DATA, a short buffer with ERROR_INSUFFICIENT_BUFFER and *required.
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* info, DWORD property, DWORD* type,
                                       BYTE* buffer, DWORD size, DWORD* required);
// The interfaces of `info` (every device's when null) of class `classGuid`.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* info, const GUID* classGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data);
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size, DWORD* required,
                                      SP_DEVINFO_DATA* info);
BOOL SetupDiGetDeviceInterfaceAlias(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data, const GUID* aliasClass,
                                    SP_DEVICE_INTERFACE_DATA* alias);
// A registry key holding the interface's "FriendlyName"; INVALID_HANDLE_VALUE as HKEY on failure.
HKEY SetupDiOpenDeviceInterfaceRegKey(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data, DWORD reserved, REGSAM access);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

// A filter handle for a device path of the set (closed with CloseHandle); other paths fail.
HANDLE CreateFileA(const char* path, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);

// Property requests on a filter complete at once: TRUE, the byte count in *returned and in the
// overlapped record, whose event is signalled. A request without output buffer answers the size
// the answer needs; a buffer too small fails with ERROR_MORE_DATA and the size in *returned.
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                     DWORD* returned, OVERLAPPED* overlapped);

}  // namespace win

namespace winplat {

// The device set the next SetupDiGetClassDevsA sees, as JSON text.
std::string KsDeviceSetText();
// The built-in set.
const char* BuiltInKsDeviceSet();

}  // namespace winplat

#endif
