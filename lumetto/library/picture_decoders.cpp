#include "library/picture_decoders.h"

#include <utility>

PictureDecoders::PictureDecoders(int threads) { pool_.setMaxThreadCount(threads); }

PictureDecoders::~PictureDecoders() { close(); }

bool PictureDecoders::start(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    pool_.start(std::move(task));
    return true;
}

void PictureDecoders::close() {
    {
        // Not held while waiting: a task under way may ask to start another, and is told no.
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    pool_.clear();
    pool_.waitForDone();
}
