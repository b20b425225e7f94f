// The bounded hand-over of received messages from the network threads to the GUI thread. When
// it is full the oldest position update (a Seek) makes room; other messages keep their order.
// A message that still finds no room is dropped, or, from the chosen host, waits for room.
#ifndef LUMETTO_CAST_CAST_INBOX_H
#define LUMETTO_CAST_CAST_INBOX_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cast/process_command.h"

struct CastDelivery {
    std::string text;
    std::string source;
    CastOrigin origin = CastOrigin::ChosenHost;
    bool positionUpdate = false;  // a Seek: a later one supersedes it
};

class CastInbox {
public:
    // capacity: messages held at most; perSource: held at most from one source address.
    CastInbox(size_t capacity, size_t perSource) : capacity_(capacity), perSource_(perSource) {}

    // False when dropped.
    bool offer(CastDelivery item);
    // Waits while there is no room, looking at stop every 100 ms; false when stopped. Not held
    // to the limit per source.
    bool put(CastDelivery item, const std::atomic<bool>& stop);
    // At most max of the oldest messages, in order.
    std::vector<CastDelivery> take(size_t max);

    size_t size() const;
    // The most messages held at once.
    size_t highWater() const;

private:
    // With the lock held: true when item fits, after dropping a position update if needed.
    bool makeRoom(const CastDelivery& item, bool perSourceLimit);
    bool dropOldestPosition(const std::string* source);
    void append(CastDelivery item);

    const size_t capacity_;
    const size_t perSource_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<CastDelivery> items_;
    std::map<std::string, size_t> perSourceCount_;
    size_t highWater_ = 0;
};

#endif
