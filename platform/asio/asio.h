// Our ASIO driver interface: what a host calls on a driver object and what the driver calls back.
// Fixed-width throughout: integers are 32 bits, booleans int32_t, rates double, and 64-bit
// positions are {high, low} pairs of uint32_t. A host asks CoCreateInstance for the driver's
// class id used as the interface id.
#ifndef PLATFORM_ASIO_ASIO_H
#define PLATFORM_ASIO_ASIO_H

#include <cstddef>
#include <cstdint>

#include "platform/com/com.h"

using ASIOBool = int32_t;
using ASIOError = int32_t;
using ASIOSampleRate = double;
using ASIOSampleType = int32_t;

constexpr ASIOError ASE_OK = 0;
constexpr ASIOError ASE_NotPresent = -1000;
constexpr ASIOError ASE_InvalidParameter = -998;
constexpr ASIOError ASE_InvalidMode = -997;
constexpr ASIOError ASE_NoClock = -995;
constexpr ASIOError ASE_NoMemory = -994;

constexpr ASIOSampleType ASIOSTInt16LSB = 16;
constexpr ASIOSampleType ASIOSTInt24LSB = 17;
constexpr ASIOSampleType ASIOSTInt32LSB = 18;
constexpr ASIOSampleType ASIOSTFloat32LSB = 19;

constexpr size_t kAsioNameSize = 32;       // driver, channel and clock names, terminator included
constexpr size_t kAsioErrorTextSize = 128;  // getErrorMessage writes at most this, terminator included

// asioMessage selector: the driver asks the host to stop, release and re-create it.
constexpr int32_t kAsioResetRequest = 3;

// A 64-bit count in two halves.
struct ASIOSamples {
    uint32_t high;
    uint32_t low;
};
using ASIOTimeStamp = ASIOSamples;  // nanoseconds

inline uint64_t AsioValue(const ASIOSamples& value) { return (uint64_t{value.high} << 32) | value.low; }
inline ASIOSamples AsioSamplesOf(uint64_t value) {
    return {static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value & 0xFFFFFFFFu)};
}

struct ASIOClockSource {
    int32_t index;
    int32_t associatedChannel;
    int32_t associatedGroup;
    ASIOBool isCurrentSource;
    char name[kAsioNameSize];
};

struct ASIOChannelInfo {
    int32_t channel;  // filled by the host
    ASIOBool isInput;  // filled by the host
    ASIOBool isActive;
    int32_t channelGroup;
    ASIOSampleType type;
    char name[kAsioNameSize];
};

struct ASIOBufferInfo {
    ASIOBool isInput;     // filled by the host
    int32_t channelNum;   // filled by the host
    void* buffers[2];     // the two halves, filled by the driver
};

// Which fields of ASIOTimeInfo hold values.
constexpr uint32_t kAsioSystemTimeValid = 0x1;
constexpr uint32_t kAsioSamplePositionValid = 0x2;
constexpr uint32_t kAsioSampleRateValid = 0x4;

struct ASIOTimeInfo {
    double speed;                 // 1.0 when running at the nominal rate
    ASIOTimeStamp systemTime;     // nanoseconds, at the start of this half
    ASIOSamples samplePosition;   // frames, at the start of this half
    ASIOSampleRate sampleRate;
    uint32_t flags;               // kAsio...Valid
    uint32_t reserved[3];
};

struct ASIOTime {
    uint32_t reserved[4];
    ASIOTimeInfo timeInfo;
};

struct ASIOCallbacks {
    void (*bufferSwitch)(int32_t index, ASIOBool directProcess);
    void (*sampleRateDidChange)(ASIOSampleRate rate);
    int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* opt);
    ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* params, int32_t index, ASIOBool directProcess);
};

static_assert(sizeof(ASIOSamples) == 8, "two 32-bit halves");
static_assert(sizeof(ASIOClockSource) == 16 + kAsioNameSize, "ASIOClockSource keeps its size");
static_assert(offsetof(ASIOClockSource, name) == 16, "the clock name follows four integers");
static_assert(sizeof(ASIOChannelInfo) == 20 + kAsioNameSize, "ASIOChannelInfo keeps its size");
static_assert(offsetof(ASIOChannelInfo, name) == 20, "the channel name follows five integers");
static_assert(offsetof(ASIOBufferInfo, buffers) == 8, "buffer pointers follow two integers");
static_assert(offsetof(ASIOTimeInfo, samplePosition) == 16, "ASIOTimeInfo keeps its layout");

// The 21 driver operations, in this order. Every result is an ASIOError except init (ASIOBool)
// and getDriverVersion (the version number).
struct IASIO : win::IUnknown {
    virtual ASIOBool init(void* systemHandle) = 0;
    virtual ASIOError getDriverName(char* name) = 0;         // kAsioNameSize bytes
    virtual int32_t getDriverVersion() = 0;
    virtual ASIOError getErrorMessage(char* text) = 0;       // kAsioErrorTextSize bytes
    virtual ASIOError start() = 0;
    virtual ASIOError stop() = 0;
    virtual ASIOError getChannels(int32_t* inputs, int32_t* outputs) = 0;
    virtual ASIOError getLatencies(int32_t* inputLatency, int32_t* outputLatency) = 0;
    virtual ASIOError getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) = 0;
    virtual ASIOError canSampleRate(ASIOSampleRate rate) = 0;
    virtual ASIOError getSampleRate(ASIOSampleRate* rate) = 0;
    virtual ASIOError setSampleRate(ASIOSampleRate rate) = 0;
    // *count: in, the entries `clocks` holds; out, the entries written.
    virtual ASIOError getClockSources(ASIOClockSource* clocks, int32_t* count) = 0;
    virtual ASIOError setClockSource(int32_t index) = 0;
    virtual ASIOError getSamplePosition(ASIOSamples* position, ASIOTimeStamp* timeStamp) = 0;
    virtual ASIOError getChannelInfo(ASIOChannelInfo* info) = 0;
    virtual ASIOError createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames, ASIOCallbacks* callbacks) = 0;
    virtual ASIOError disposeBuffers() = 0;
    virtual ASIOError controlPanel() = 0;
    virtual ASIOError future(int32_t selector, void* parameter) = 0;
    virtual ASIOError outputReady() = 0;
};

#endif
