// The entries of one note line by staff position, so that each head of a huge chord finds its
// neighbours without a walk over the whole chord.
#ifndef NOTARIX_LAYOUT_CHORD_NEIGHBOURS_H
#define NOTARIX_LAYOUT_CHORD_NEIGHBOURS_H

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

class CKBaseTrack;
class CKScoreNoteLine;
class CKScoreTrack;
struct TrackDrawState;

class ChordNeighbours {
public:
    ChordNeighbours(const CKBaseTrack& track, const CKScoreNoteLine& line);

    const CKScoreNoteLine* Line() const { return line_; }
    // The first entry, in entry order, that is a step away from position (entry aside), or else
    // lies after entry at the same position; -1 for none.
    int FirstNeighbour(int entry, int position) const;

private:
    using EntryAt = std::pair<int, int>;  // (position, entry)
    // A usual chord's entries stay in place; a bigger chord's go to the heap.
    static constexpr size_t kInPlace = 8;

    const EntryAt* begin() const { return inPlace_ ? few_.data() : many_.data(); }
    const EntryAt* end() const { return begin() + count_; }

    const CKScoreNoteLine* line_;
    std::array<EntryAt, kInPlace> few_;
    std::vector<EntryAt> many_;
    bool inPlace_ = true;
    size_t count_ = 0;  // entries with a note, sorted
};

// Offers the line's index to the track's DrawNote calls through its draw state while it lives.
class DrawnChordScope {
public:
    DrawnChordScope(const CKScoreTrack& track, const CKScoreNoteLine& line);
    ~DrawnChordScope();
    DrawnChordScope(const DrawnChordScope&) = delete;
    DrawnChordScope& operator=(const DrawnChordScope&) = delete;

private:
    TrackDrawState* state_;
    const ChordNeighbours* saved_;
    ChordNeighbours neighbours_;
};

#endif
