// Delivers engine messages to the host callback on a thread of its own.
#ifndef PLATFORM_SOUND_REPORTER_H
#define PLATFORM_SOUND_REPORTER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "sonteq.h"

namespace sonteq {

class Reporter {
public:
    explicit Reporter(const std::atomic<SoundEngineCallback>* callback);
    ~Reporter();
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    void Post(int32_t code, int32_t wParam, int32_t lParam);
    // Returns once every message posted before has been delivered.
    void WaitIdle();
    // Drops what is queued and joins the thread: no callback runs after it returns.
    void Stop();

private:
    struct Message {
        int32_t code, wParam, lParam;
    };
    // What the thread uses; shared with it, so that a thread detached by a callback that closed
    // the engine still finds it after the reporter is gone.
    struct State {
        const std::atomic<SoundEngineCallback>* callback = nullptr;
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<Message> queue;
        bool delivering = false;
        bool stopping = false;
    };
    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace sonteq

#endif
