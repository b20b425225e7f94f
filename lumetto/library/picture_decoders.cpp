#include "library/picture_decoders.h"

#include <utility>

namespace {

// Whether the task running on this thread has stepped aside.
thread_local bool steppedAside = false;

}  // namespace

PictureDecoders::PictureDecoders(int threads, int mostAside) : mostAside_(mostAside) {
    pool_.setMaxThreadCount(threads);
}

PictureDecoders::~PictureDecoders() { close(); }

bool PictureDecoders::start(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    // The pool is waited for before this object goes.
    pool_.start([this, task = std::move(task)] {
        task();
        if (!steppedAside) return;
        steppedAside = false;
        pool_.reserveThread();
        --aside_;
    });
    return true;
}

bool PictureDecoders::stepAside() {
    if (steppedAside) return true;
    int aside = aside_;
    do {
        if (aside >= mostAside_) return false;
    } while (!aside_.compare_exchange_weak(aside, aside + 1));
    steppedAside = true;
    // The pool counts one thread less: a task waiting starts on another.
    pool_.releaseThread();
    return true;
}

void PictureDecoders::stop() {
    {
        // Not held while waiting: a task under way may ask to start another, and is told no.
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    pool_.clear();
}

void PictureDecoders::close() {
    stop();
    pool_.waitForDone();
}
