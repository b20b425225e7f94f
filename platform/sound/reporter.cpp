#include "platform/sound/reporter.h"

#include "platform/sound/call_log.h"

namespace sonteq {

Reporter::Reporter(const std::atomic<SoundEngineCallback>* callback) : callback_(callback) {
    thread_ = std::thread([this] { Run(); });
}

Reporter::~Reporter() { Stop(); }

void Reporter::Post(int32_t code, int32_t wParam, int32_t lParam) {
    TheCallLog().AddMessage(code, wParam, lParam);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        queue_.push_back({code, wParam, lParam});
    }
    wake_.notify_one();
}

void Reporter::WaitIdle() {
    if (std::this_thread::get_id() == thread_.get_id()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (queue_.empty() && !delivering_); });
}

void Reporter::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    // A callback that closes the engine cannot wait for itself.
    if (thread_.joinable()) {
        if (std::this_thread::get_id() == thread_.get_id()) thread_.detach();
        else thread_.join();
    }
}

void Reporter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        Message message = queue_.front();
        queue_.pop_front();
        delivering_ = true;
        lock.unlock();
        if (SoundEngineCallback callback = callback_->load()) callback(message.code, message.wParam, message.lParam);
        lock.lock();
        delivering_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
    delivering_ = false;
    idle_.notify_all();
}

}  // namespace sonteq
