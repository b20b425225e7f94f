// A track's raw events in tick order. The events live in blocks and keep their addresses
// while others are inserted, so that one can be held by pointer (the recorder does).
#ifndef NOTARIX_SCORE_SCORE_EVENT_LIST_H
#define NOTARIX_SCORE_SCORE_EVENT_LIST_H

#include <cstddef>
#include <deque>
#include <vector>

#include "score/score_event.h"

class ScoreEventList {
public:
    using const_iterator = std::vector<CKScoreEvent*>::const_iterator;

    ScoreEventList() = default;
    ScoreEventList(const ScoreEventList&) = delete;
    ScoreEventList& operator=(const ScoreEventList&) = delete;

    size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    CKScoreEvent* operator[](size_t i) const { return order_[i]; }
    CKScoreEvent* front() const { return order_.front(); }
    CKScoreEvent* back() const { return order_.back(); }
    const_iterator begin() const { return order_.begin(); }
    const_iterator end() const { return order_.end(); }

    void reserve(size_t count) { order_.reserve(count); }
    // Stores a copy of the event at position at (0 to size()); answers the stored event.
    CKScoreEvent* insert(size_t at, const CKScoreEvent& event) {
        CKScoreEvent* stored = &store_.emplace_back(event);
        order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), stored);
        return stored;
    }
    CKScoreEvent* push_back(const CKScoreEvent& event) { return insert(order_.size(), event); }
    void clear() {
        order_.clear();
        store_.clear();
    }

private:
    std::deque<CKScoreEvent> store_;
    std::vector<CKScoreEvent*> order_;
};

#endif
