/*
 * Remembers refused addresses with the time and reason of each; every access to the table is made
 * under the mutex.
 */
#include "library/refused_pictures.h"

#include <chrono>

namespace {

// Normalized, so that "/a/../b" and "/b" share one entry.
QString key(const QUrl& address) { return address.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded); }

}  // namespace

RefusedPictures::RefusedPictures()
    : clock_([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {}

void RefusedPictures::refuse(const QUrl& address, const QString& problem) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Refusing an address again replaces its entry and starts the back-off anew.
    refusals_.insert(key(address), Refusal{clock_(), problem});
}

QString RefusedPictures::refused(const QUrl& address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = refusals_.find(key(address));
    if (found == refusals_.end()) return {};
    // At exactly 600000 ms the entry has expired; it is erased on this lookup, not by a timer.
    if (clock_() - found->at >= kBackOffMs) {
        refusals_.erase(found);
        return {};
    }
    return found->problem;
}

void RefusedPictures::forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    refusals_.clear();
}
