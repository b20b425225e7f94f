#include "library/picture_budget.h"

bool PictureBudget::take(qint64 bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (bytes < 0 || bytes > bytes_ - held_) return false;
    held_ += bytes;
    return true;
}

void PictureBudget::giveBack(qint64 bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ -= bytes;
}

qint64 PictureBudget::held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}
