// The streaming engine (CWasapiEngine): a polling thread that moves one host buffer half per
// round between the host and every open port, then calls the host's bufferSwitchTimeInfo.
#ifndef FERROLIN_WASAPI_ENGINE_H
#define FERROLIN_WASAPI_ENGINE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ferrolin/audio_port.h"
#include "platform/asio/asio.h"

namespace ferrolin {

class CWasapiConfig;
class CNotificationClient2;

class CWasapiEngine {
public:
    explicit CWasapiEngine(CWasapiConfig* config);
    ~CWasapiEngine();
    CWasapiEngine(const CWasapiEngine&) = delete;
    CWasapiEngine& operator=(const CWasapiEngine&) = delete;

    // Opens the selected ports (render first) and starts the thread; false when it cannot.
    bool CreateBuffers(CMMAudioPort* captureList, CMMAudioPort* renderList, const ASIOCallbacks* callbacks);
    bool Start();
    void Stop();
    void DisposeBuffers();
    bool GetSamplePosition(uint64_t* timeStampNs, uint64_t* position);
    void SwitchBuffers();

    // A dispose whose thread did not end in time: the thread and its ports are left alive.
    bool abandoned() const { return abandoned_; }
    bool running() const { return (state_.load() & 1) != 0; }
    bool threadRunning() const { return stopFlag_.load() == 0 && thread_ != nullptr; }

private:
    static win::DWORD ThreadProc(void* engine);
    void Loop();

    struct Node {
        win::HANDLE event;
        CMMAudioPort* port;
    };

    std::atomic<uint64_t> counter_{0};  // also read by the host's position queries
    std::atomic<uint32_t> half_{0};
    ASIOCallbacks callbacks_{};
    bool haveCallbacks_ = false;
    win::HANDLE event_ = nullptr;
    win::HANDLE thread_ = nullptr;
    win::DWORD threadId_ = 0;
    std::atomic<uint8_t> stopFlag_{1};
    std::vector<Node> ports_;
    CWasapiConfig* config_;
    std::atomic<uint32_t> state_{0};
    CNotificationClient2* notifications_ = nullptr;
    std::recursive_mutex section_;
    bool abandoned_ = false;
    // Taken at CreateBuffers, so that an abandoned thread never reads the configuration.
    bool exclusive_ = true;
    int32_t rate_ = 0;
    uint64_t hostSize_ = 0;
};

}  // namespace ferrolin

#endif
