// The threads that decode the pages' pictures, closed for good when their provider goes: a task
// starts only while they are open, and closing stops the decodes under way (they read the
// closed flag, see DecodeStop) and waits for them, so none runs once close() has returned.
#ifndef LUMETTO_LIBRARY_PICTURE_DECODERS_H
#define LUMETTO_LIBRARY_PICTURE_DECODERS_H

#include <QThreadPool>

#include <atomic>
#include <functional>
#include <mutex>

class PictureDecoders {
public:
    explicit PictureDecoders(int threads);
    ~PictureDecoders();
    PictureDecoders(const PictureDecoders&) = delete;
    PictureDecoders& operator=(const PictureDecoders&) = delete;

    // Runs `task` on one of the threads; false, running nothing, once closed.
    bool start(std::function<void()> task);
    // Closes, drops the tasks not yet started and waits for those under way.
    void close();
    // Set once closed.
    const std::atomic<bool>& closed() const { return closed_; }

private:
    std::mutex mutex_;
    std::atomic<bool> closed_{false};
    QThreadPool pool_;
};

#endif
