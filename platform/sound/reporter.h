// Delivers engine messages to the host callback on a thread of its own.
#ifndef PLATFORM_SOUND_REPORTER_H
#define PLATFORM_SOUND_REPORTER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
    void Run();

    const std::atomic<SoundEngineCallback>* callback_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Message> queue_;
    bool delivering_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sonteq

#endif
