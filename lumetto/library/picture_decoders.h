// The threads that decode the pages' pictures, closed for good when their provider goes: a task
// starts only while they are open, and closing stops the decodes under way (they read the
// closed flag, see DecodeStop) and waits for them, so none runs once close() has returned. A
// task that turns out slow steps aside: its thread no longer counts, and the tasks waiting start
// beside it, so that a few slow pictures do not keep the others waiting.
#ifndef LUMETTO_LIBRARY_PICTURE_DECODERS_H
#define LUMETTO_LIBRARY_PICTURE_DECODERS_H

#include <QThreadPool>

#include <atomic>
#include <functional>
#include <mutex>

class PictureDecoders {
public:
    // At most this many tasks are aside at once, besides the threads.
    static constexpr int kMostAside = 4;

    explicit PictureDecoders(int threads, int mostAside = kMostAside);
    ~PictureDecoders();
    PictureDecoders(const PictureDecoders&) = delete;
    PictureDecoders& operator=(const PictureDecoders&) = delete;

    // Runs `task` on one of the threads; false, running nothing, once closed.
    bool start(std::function<void()> task);
    // Called by a task, on its own thread, once it has run long: a task waiting starts on a thread
    // beside it, unless `mostAside` tasks are aside already. Its thread counts again once the
    // task has ended. Whether the task is aside.
    bool stepAside();
    // Closes and drops the tasks not yet started; those under way read the closed flag and end
    // on their own, not waited for.
    void stop();
    // Stops, and waits for the tasks under way.
    void close();
    // Set once closed.
    const std::atomic<bool>& closed() const { return closed_; }

private:
    const int mostAside_;
    std::mutex mutex_;
    std::atomic<bool> closed_{false};
    std::atomic<int> aside_{0};
    QThreadPool pool_;
};

#endif
