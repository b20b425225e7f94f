// MIDI layer: one function run on one extra thread, started again on demand.
#include "midi/thread.h"

namespace Vantil {

Thread::Thread(Function function, void* arg) : function_(function), arg_(arg) {}

Thread::~Thread() {
    platform::ThreadHandle handle;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        handle = handle_;
        handle_ = {};
    }
    // A thread that deletes its own object cannot wait for itself.
    if (platform::IsCurrentThread(handle)) platform::DetachThread(&handle);
    platform::JoinThread(&handle);
}

void Thread::SetFunction(Function function, void* arg) {
    std::lock_guard<std::mutex> hold(mutex_);
    function_ = function;
    arg_ = arg;
}

int Thread::Start() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (running_) return 0;
    // Not running: any earlier thread is past its last use of the lock.
    if (platform::IsCurrentThread(handle_)) platform::DetachThread(&handle_);
    platform::JoinThread(&handle_);
    running_ = true;
    if (!platform::StartThread(&Thread::Run, this, kStackSize, &handle_)) {
        running_ = false;
        return -1;
    }
    return 0;
}

int Thread::Join() {
    platform::ThreadHandle handle;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (platform::IsCurrentThread(handle_)) return 0;
        handle = handle_;
        handle_ = {};
    }
    platform::JoinThread(&handle);
    return 0;
}

int Thread::Kill() {
    Join();
    std::lock_guard<std::mutex> hold(mutex_);
    running_ = false;
    return 0;
}

bool Thread::IsRunning() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return running_;
}

void Thread::Run(void* self) {
    auto* thread = static_cast<Thread*>(self);
    Function function;
    void* arg;
    {
        std::lock_guard<std::mutex> hold(thread->mutex_);
        function = thread->function_;
        arg = thread->arg_;
    }
    if (function != nullptr) function(arg);
    std::lock_guard<std::mutex> hold(thread->mutex_);
    thread->running_ = false;
}

}  // namespace Vantil
