/*
 * Hands messages from any posting thread to the host callback through a queue held in a shared
 * state. Post queues and wakes, Run takes one message at a time, and WaitIdle sleeps until the
 * queue is empty and no callback is in progress.
 */
#include "platform/sound/reporter.h"

#include "platform/sound/call_log.h"

namespace sonteq {

Reporter::Reporter(const std::atomic<SoundEngineCallback>* callback) : state_(std::make_shared<State>()) {
    state_->callback = callback;
    // The lambda holds its own reference to the state, so the state lives as long as the thread
    // does.
    thread_ = std::thread([state = state_] { Run(state); });
}

Reporter::~Reporter() { Stop(); }

void Reporter::Post(int32_t code, int32_t wParam, int32_t lParam) {
    // Logged before the stopping check, so a message posted after Stop still reaches the log,
    // though not the callback.
    TheCallLog().AddMessage(code, wParam, lParam);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->stopping) return;
        state_->queue.push_back({code, wParam, lParam});
    }
    state_->wake.notify_one();
}

void Reporter::WaitIdle() {
    // Inside a callback the delivering flag cannot clear, so waiting here would never end.
    if (std::this_thread::get_id() == thread_.get_id()) return;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->idle.wait(lock, [this] { return state_->stopping || (state_->queue.empty() && !state_->delivering); });
}

void Reporter::Stop() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        state_->queue.clear();
    }
    state_->wake.notify_all();
    state_->idle.notify_all();
    // A callback that closes the engine cannot wait for itself: its thread is left to finish
    // on the shared state.
    if (thread_.joinable()) {
        if (std::this_thread::get_id() == thread_.get_id()) thread_.detach();
        else thread_.join();
    }
}

void Reporter::Run(const std::shared_ptr<State>& state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->stopping) break;
        Message message = state->queue.front();
        state->queue.pop_front();
        state->delivering = true;
        // The callback runs without the lock, so it may call Post or Stop itself.
        lock.unlock();
        if (SoundEngineCallback callback = state->callback->load()) callback(message.code, message.wParam, message.lParam);
        lock.lock();
        state->delivering = false;
        if (state->queue.empty()) state->idle.notify_all();
    }
    state->delivering = false;
    state->idle.notify_all();
}

}  // namespace sonteq
