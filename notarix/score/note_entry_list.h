// The notes of one note line: a usual chord's entries in place, a bigger chord's on the heap.
#ifndef NOTARIX_SCORE_NOTE_ENTRY_LIST_H
#define NOTARIX_SCORE_NOTE_ENTRY_LIST_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Keeps a short sequence of note entries without allocating while it holds at most four, and moves
// them all to a vector when a fifth is inserted. One store is live at a time, and whether the
// vector is empty decides which. Iterators, indexing and size go through that test, so callers see
// one contiguous range either way.
struct NoteEntry {
    int32_t noteIndex = 0;
    int32_t pitchKey = 0;  // position on a drum-kit track, key elsewhere
    int32_t duration = 0;
    uint8_t matched = 0;
};

class NoteEntryList {
public:
    static constexpr size_t kInPlace = 4;

    NoteEntry* begin() { return OnHeap() ? many_.data() : few_.data(); }
    NoteEntry* end() { return begin() + size(); }
    const NoteEntry* begin() const { return OnHeap() ? many_.data() : few_.data(); }
    const NoteEntry* end() const { return begin() + size(); }
    size_t size() const { return OnHeap() ? many_.size() : count_; }
    bool empty() const { return size() == 0; }
    NoteEntry& operator[](size_t i) { return begin()[i]; }
    const NoteEntry& operator[](size_t i) const { return begin()[i]; }

    void insert(const NoteEntry* at, const NoteEntry& entry) {
        // Taken before anything moves: after the spill begin() points into the vector, while at
        // still points into the array.
        const size_t i = static_cast<size_t>(at - begin());
        if (!OnHeap() && count_ < kInPlace) {
            // Copies from the back because the ranges overlap: inserting at 1 of 3 entries moves
            // entry 2 to 3, then 1 to 2.
            std::copy_backward(few_.begin() + i, few_.begin() + count_, few_.begin() + count_ + 1);
            few_[i] = entry;
            ++count_;
            return;
        }
        if (!OnHeap()) {
            many_.reserve(2 * kInPlace);
            many_.assign(few_.begin(), few_.begin() + count_);
            // Without this, erasing the vector's last entry would bring the old in-place count
            // back to life.
            count_ = 0;
        }
        many_.insert(many_.begin() + static_cast<std::ptrdiff_t>(i), entry);
    }
    void push_back(const NoteEntry& entry) { insert(end(), entry); }
    // A list on the heap stays there when it shrinks to four or fewer; only emptying it returns it
    // to the array.
    void erase(const NoteEntry* at) {
        const size_t i = static_cast<size_t>(at - begin());
        if (OnHeap()) {
            many_.erase(many_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
        std::copy(few_.begin() + i + 1, few_.begin() + count_, few_.begin() + i);
        --count_;
    }
    void clear() {
        many_.clear();
        count_ = 0;
    }
    // The source range must not lie in this list, as clear() runs before the copy.
    void assign(const NoteEntry* first, const NoteEntry* last) {
        clear();
        const size_t n = static_cast<size_t>(last - first);
        if (n <= kInPlace) {
            std::copy(first, last, few_.begin());
            count_ = n;
        } else {
            many_.assign(first, last);
        }
    }

private:
    // The heap list is used while it holds entries; else the first count_ in place.
    bool OnHeap() const { return !many_.empty(); }

    std::array<NoteEntry, kInPlace> few_{};
    size_t count_ = 0;
    std::vector<NoteEntry> many_;
};

#endif
