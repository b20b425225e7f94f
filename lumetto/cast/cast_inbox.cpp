/*
 * Keeps received messages in one locked queue, with a count per source beside it. Both offer and
 * put go through makeRoom and append under the lock; take removes from the front and wakes waiting
 * puts. A source has an entry in perSourceCount_ only while it has messages queued, so the map
 * stays no larger than the queue.
 */
#include "cast/cast_inbox.h"

#include <algorithm>
#include <chrono>

bool CastInbox::dropOldestPosition(const std::string* source) {
    const auto it = std::find_if(items_.begin(), items_.end(), [source](const CastDelivery& d) {
        return d.positionUpdate && (source == nullptr || d.source == *source);
    });
    if (it == items_.end()) return false;
    // Counted down before the erase, which ends the life of it->source.
    if (--perSourceCount_[it->source] == 0) perSourceCount_.erase(it->source);
    items_.erase(it);
    return true;
}

bool CastInbox::makeRoom(const CastDelivery& item, bool perSourceLimit) {
    const auto count = perSourceCount_.find(item.source);
    // A source at its limit can only replace its own oldest position update. That leaves the queue
    // below capacity, so no second message is dropped.
    if (perSourceLimit && count != perSourceCount_.end() && count->second >= perSource_ &&
        !dropOldestPosition(&item.source))
        return false;
    return items_.size() < capacity_ || dropOldestPosition(nullptr);
}

void CastInbox::append(CastDelivery item) {
    ++perSourceCount_[item.source];
    items_.push_back(std::move(item));
    highWater_ = std::max(highWater_, items_.size());
}

bool CastInbox::offer(CastDelivery item) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!makeRoom(item, true)) return false;
    append(std::move(item));
    return true;
}

bool CastInbox::put(CastDelivery item, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!makeRoom(item, false)) {
        if (stop.load()) return false;
        // The wait is timed because setting stop does not notify room_.
        room_.wait_for(lock, std::chrono::milliseconds(100));
    }
    append(std::move(item));
    return true;
}

std::vector<CastDelivery> CastInbox::take(size_t max) {
    std::vector<CastDelivery> taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!items_.empty() && taken.size() < max) {
            CastDelivery& front = items_.front();
            // Counted down before the move, which may empty front.source.
            if (--perSourceCount_[front.source] == 0) perSourceCount_.erase(front.source);
            taken.push_back(std::move(front));
            items_.pop_front();
        }
    }
    room_.notify_all();
    return taken;
}

size_t CastInbox::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
}

size_t CastInbox::highWater() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return highWater_;
}
