// The engines' long work (a song's read, parse and score build, the sound engine's start) on a
// thread of its own. The caller waits for it in an event loop that drops the user's input, so a
// close or a quit signal is taken while the work runs; a quit ends the wait at once and leaves
// the work to run on.
#ifndef LUMETTO_SHELL_ENGINE_WORK_THREAD_H
#define LUMETTO_SHELL_ENGINE_WORK_THREAD_H

#include <functional>
#include <memory>
#include <thread>

class QuitRequest;

class EngineWorkThread {
public:
    EngineWorkThread() = default;
    EngineWorkThread(const EngineWorkThread&) = delete;
    EngineWorkThread& operator=(const EngineWorkThread&) = delete;
    // Waits for work a quit left running.
    ~EngineWorkThread();

    // The user's quit that ends the waits: one asked before a wait starts it no more work.
    void setQuitRequest(const QuitRequest* quit) { quit_ = quit; }
    // Runs the work and waits for it: false when a quit came first. What the work hands back it
    // keeps in what it owns, as a quit leaves it running on.
    bool run(std::function<void()> work);
    // Work that a quit left running.
    bool running() const;
    // Work under way: waited for, or left running.
    bool busy() const { return waiting_ || running(); }
    // Waits for work a quit left running.
    void finish();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool waiting_ = false;
    const QuitRequest* quit_ = nullptr;
};

#endif
