// Simulated kernel-streaming pins: creation against each pin's accept rule, stream states, and
// read/write packets completed in order by a device thread paced at the pin's rate.
#ifndef PLATFORM_KS_PIN_STREAM_H
#define PLATFORM_KS_PIN_STREAM_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ks/ks.h"

namespace win {

struct KSPRIORITY {
    DWORD PriorityClass;
    DWORD PrioritySubClass;
};

// The data format (KSDATAFORMAT and a wave format, FormatSize bytes) follows this record.
struct KSPIN_CONNECT {
    KSIDENTIFIER Interface;
    KSIDENTIFIER Medium;
    DWORD PinId;
    HANDLE PinToHandle;
    KSPRIORITY Priority;
};

constexpr DWORD KSPRIORITY_NORMAL = 0x40000000u;
constexpr DWORD FILE_READ_DATA = 1;
constexpr DWORD FILE_WRITE_DATA = 2;

enum KSSTATE : DWORD { KSSTATE_STOP = 0, KSSTATE_ACQUIRE = 1, KSSTATE_PAUSE = 2, KSSTATE_RUN = 3 };
constexpr DWORD KSPROPERTY_CONNECTION_STATE = 0;
constexpr DWORD KSPROPERTY_AUDIO_POSITION = 5;
constexpr DWORD KSPROPERTY_RTAUDIO_BUFFER = 1;
constexpr DWORD KSPROPERTY_RTAUDIO_HWLATENCY = 2;
constexpr DWORD KSPROPERTY_RTAUDIO_POSITIONREGISTER = 3;

struct KSTIME {
    int64_t Time;
    DWORD Numerator;
    DWORD Denominator;
};

struct KSSTREAM_HEADER {
    DWORD Size;
    DWORD TypeSpecificFlags;
    KSTIME PresentationTime;
    int64_t Duration;
    DWORD FrameExtent;
    DWORD DataUsed;
    void* Data;
    DWORD OptionsFlags;
};

struct KSAUDIO_POSITION {
    uint64_t PlayOffset;
    uint64_t WriteOffset;
};

struct KSRTAUDIO_BUFFER_PROPERTY {
    KSPROPERTY Property;
    void* BaseAddress;
    DWORD RequestedBufferSize;
};
struct KSRTAUDIO_BUFFER {
    void* BufferAddress;
    DWORD ActualBufferSize;
    BOOL CallMemoryBarrier;
};
struct KSRTAUDIO_HWREGISTER_PROPERTY {
    KSPROPERTY Property;
    void* BaseAddress;
};
struct KSRTAUDIO_HWREGISTER {
    void* Register;
    DWORD Width;
    uint64_t Numerator;
    uint64_t Denominator;
    DWORD Accuracy;
};
struct KSRTAUDIO_HWLATENCY {
    DWORD FifoSize;
    DWORD ChipsetDelay;
    DWORD CodecDelay;
};

extern const GUID KSPROPSETID_PinPreparation;

// Creates a pin on a filter handle; the Windows error code (0 on success).
DWORD KsCreatePin(HANDLE filter, const KSPIN_CONNECT* connect, DWORD desiredAccess, HANDLE* pin);

}  // namespace win

namespace winplat {

// Pin instances open now on an interface path's pin (counted as current instances).
uint32_t KsOpenInstances(const std::string& path, uint32_t pinId);
// The bytes the most recent "memory" sink of that pin received.
std::vector<uint8_t> KsRenderedBytes(const std::string& path, uint32_t pinId);

struct KsDeviceSet;
struct KsInterface;
// The interface behind a filter handle (its set kept alive through *set), or null.
const KsInterface* KsFilterInterface(win::HANDLE filter, std::shared_ptr<const KsDeviceSet>* set);

// Requests on a pin handle; false when the handle is no pin.
bool KsPinIoControl(win::HANDLE handle, win::DWORD code, void* in, win::DWORD inSize, void* out, win::DWORD outSize,
                    win::DWORD* returned, win::OVERLAPPED* overlapped, win::BOOL* result);

}  // namespace winplat

#endif
