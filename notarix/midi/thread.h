// One function run on one extra thread, started again on demand.
#ifndef NOTARIX_MIDI_THREAD_H
#define NOTARIX_MIDI_THREAD_H

#include <mutex>

#include "platform/core/thread.h"

namespace Vantil {

class Thread {
public:
    using Function = void (*)(void* arg);
    static constexpr size_t kStackSize = 0x80000;

    Thread() = default;
    Thread(Function function, void* arg);
    // Waits for a running thread to end.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Takes effect at the next Start.
    void SetFunction(Function function, void* arg);

    // 0 when started or already running; -1 when the thread cannot be created.
    // An earlier thread that has ended is joined first.
    virtual int Start();
    // Waits without limit for the thread, when there is one; 0.
    virtual int Join();
    // Never terminates the thread (it may hold a lock): waits like Join, clears the state; 0.
    virtual int Kill();

    bool IsRunning() const;

private:
    static void Run(void* self);

    mutable std::mutex mutex_;
    platform::ThreadHandle handle_;
    bool running_ = false;
    Function function_ = nullptr;
    void* arg_ = nullptr;
};

}  // namespace Vantil

#endif
