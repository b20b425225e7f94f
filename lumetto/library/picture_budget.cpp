/*
 * Counts held bytes against a fixed total under one mutex, and keeps the callbacks of callers that
 * must wait.
 */
#include "library/picture_budget.h"

#include <utility>

bool PictureBudget::take(qint64 bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Subtracting keeps a huge request from overflowing a sum: of 100 bytes with 70 held, 30 fit
    // and 31 do not.
    if (bytes < 0 || bytes > bytes_ - held_) return false;
    held_ += bytes;
    return true;
}

PictureBudget::Answer PictureBudget::takeOrWait(qint64 bytes, std::function<void()> retry) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes < 0 || bytes > bytes_) return Answer::Never;
    if (bytes <= bytes_ - held_) {
        held_ += bytes;
        return Answer::Taken;
    }
    waiting_.push_back(std::move(retry));
    return Answer::Later;
}

void PictureBudget::giveBack(qint64 bytes) {
    std::vector<std::function<void()>> retries;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ -= bytes;
        // The list is emptied whole, so a retry that still does not fit must call takeOrWait()
        // again to be kept.
        retries.swap(waiting_);
    }
    // Outside the lock: a retry may take bytes at once.
    for (const auto& retry : retries) retry();
}

qint64 PictureBudget::held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

int PictureBudget::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(waiting_.size());
}
