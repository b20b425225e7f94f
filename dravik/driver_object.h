// The one driver object of the process: the ASIO operations over the process-wide driver state.
#ifndef DRAVIK_DRIVER_OBJECT_H
#define DRAVIK_DRIVER_OBJECT_H

#include <atomic>

#include "platform/asio/asio.h"

namespace dravik {

// Presents the process's one driver object as an ASIO interface that is reached through COM-style
// reference counting. The object keeps no audio state of its own, only the count, so what its
// calls work on lives elsewhere. The texts below are fixed answers for a host, which ASIO collects
// in buffers passed without a size.
constexpr char kDriverName[] = "Dravik v2.1";
constexpr int32_t kDriverVersion = 2;
// ASIO lets an error text fill at most 124 bytes; this one takes 22 with its terminator.
constexpr char kErrorText[] = "Dravik: Not my fault!";
// ASIO's clock source record holds a name of 32 bytes, terminator included, so a replacement must
// stay within that.
constexpr char kClockName[] = "Big Ben";
constexpr char kCrashText[] =
    "Improper shutdown detected! Audio disabled! Please check the Dravik control panel!, Dravik Crash Recovery";

class DriverObject final : public IASIO {
public:
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override;
    win::ULONG Release() override;

    // Unlike the calls below that return ASIOError, where zero means success, this returns a
    // boolean where zero means failure.
    ASIOBool init(void* systemHandle) override;
    ASIOError getDriverName(char* name) override;
    int32_t getDriverVersion() override;
    ASIOError getErrorMessage(char* text) override;
    ASIOError start() override;
    ASIOError stop() override;
    ASIOError getChannels(int32_t* inputs, int32_t* outputs) override;
    ASIOError getLatencies(int32_t* inputLatency, int32_t* outputLatency) override;
    ASIOError getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) override;
    ASIOError canSampleRate(ASIOSampleRate rate) override;
    ASIOError getSampleRate(ASIOSampleRate* rate) override;
    ASIOError setSampleRate(ASIOSampleRate rate) override;
    ASIOError getClockSources(ASIOClockSource* clocks, int32_t* count) override;
    ASIOError setClockSource(int32_t index) override;
    ASIOError getSamplePosition(ASIOSamples* position, ASIOTimeStamp* timeStamp) override;
    ASIOError getChannelInfo(ASIOChannelInfo* info) override;
    ASIOError createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames, ASIOCallbacks* callbacks) override;
    ASIOError disposeBuffers() override;
    ASIOError controlPanel() override;
    ASIOError future(int32_t selector, void* parameter) override;
    ASIOError outputReady() override;

    win::ULONG References() const { return references_.load(); }

private:
    // Starts at zero, so the object exists before anyone holds a reference to it.
    std::atomic<win::ULONG> references_{0};
};

DriverObject& TheDriver();

// The clean-shutdown save: at the last release and at unload, when the driver was initialised.
void CleanShutdownSave();

}  // namespace dravik

#endif
