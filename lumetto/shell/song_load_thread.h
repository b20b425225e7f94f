// A song's load (the file's read, parse and score build) on a thread of its own. The caller waits
// for it in an event loop that drops the user's input, so a close or a quit signal is taken while
// the load runs; a quit ends the wait at once and leaves the load to run on.
#ifndef LUMETTO_SHELL_SONG_LOAD_THREAD_H
#define LUMETTO_SHELL_SONG_LOAD_THREAD_H

#include <functional>
#include <memory>
#include <thread>

class SongLoadThread {
public:
    SongLoadThread() = default;
    SongLoadThread(const SongLoadThread&) = delete;
    SongLoadThread& operator=(const SongLoadThread&) = delete;
    // Waits for a load a quit left running.
    ~SongLoadThread();

    // Runs the work and waits for it: false when a quit came first. What the work hands back it
    // keeps in what it owns, as a quit leaves it running on.
    bool run(std::function<void()> work);
    // A load that a quit left running.
    bool running() const;
    // A load under way: waited for, or left running.
    bool busy() const { return waiting_ || running(); }
    // Waits for a load a quit left running.
    void finish();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool waiting_ = false;
};

#endif
