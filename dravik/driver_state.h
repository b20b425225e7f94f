// The driver's process-wide state shared by the host's calls, the streaming thread and the
// configuration interface.
#ifndef DRAVIK_DRIVER_STATE_H
#define DRAVIK_DRIVER_STATE_H

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "platform/asio/asio.h"

namespace dravik {

enum DriverStateValue : int32_t {
    kStateLoaded = 0,
    kStateInitialised = 1,
    kStatePrepared = 2,
    kStateRunning = 3,
};

constexpr size_t kChannelBitmapBits = 1024;
constexpr int32_t kMinBufferSize = 64;
constexpr int32_t kMaxBufferSize = 2048;
constexpr int32_t kNoDeviceBufferSize = 256;

struct DriverState {
    std::atomic<int32_t> state{kStateLoaded};
    // Read by the tray and panel while the host and streaming threads write them.
    std::atomic<uint32_t> requestedRate{44100};
    std::atomic<uint32_t> currentRate{44100};
    std::atomic<int32_t> hostBufferSize{kNoDeviceBufferSize};
    std::atomic<int32_t> currentBufferSize{kNoDeviceBufferSize};
    std::bitset<kChannelBitmapBits> inputsActive;
    std::bitset<kChannelBitmapBits> outputsActive;
    bool inputBuffers = false;
    void* hostBlock = nullptr;
    ASIOCallbacks callbacks{};
    std::atomic<int64_t> switchCounter{0};
    std::atomic<uint32_t> lastSwitchMs{0};
    std::atomic<bool> outputPending{false};
    std::atomic<bool> audioDisabled{false};
    std::atomic<bool> firstInitDone{false};
};

DriverState& Driver();

}  // namespace dravik

#endif
