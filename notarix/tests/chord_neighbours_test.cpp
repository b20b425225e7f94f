// Chord heads by staff position: the head a note's accidental makes room for.
#include "layout/chord_neighbours.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "score/base_track.h"

namespace {

TEST(ChordNeighbours, FirstNeighbourOfAHead) {
    const std::vector<int> wide = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 21};  // more heads than kept in place
    struct Case {
        std::vector<int> positions;  // of entries 0, 1, ...
        int entry;
        int position;
        int neighbour;
    };
    const Case cases[] = {
        {{0, 2, 4}, 1, 2, -1},  // thirds
        {{0, 1, 4}, 0, 0, 1},   // a second above
        {{0, 1, 4}, 1, 1, 0},   // a second below
        {{3, 3, 6}, 0, 3, 1},   // the next entry at the same position
        {{3, 3, 6}, 1, 3, -1},
        {wide, 11, 21, 10},
        {wide, 10, 20, 11},
        {wide, 5, 10, -1},
        {wide, -1, 9, 4},       // no entry: the first of both steps
    };
    for (const Case& c : cases) {
        CKBaseTrack track;
        CKScoreNoteLine line;
        for (size_t i = 0; i < c.positions.size(); ++i) {
            auto note = std::make_unique<CKScoreNote>();
            note->position = c.positions[i];
            track.notes.push_back(std::move(note));
            line.AddEntry(static_cast<int>(i), static_cast<int>(i), 120);
        }
        const ChordNeighbours neighbours(track, line);
        EXPECT_EQ(neighbours.FirstNeighbour(c.entry, c.position), c.neighbour)
            << c.positions.size() << " heads, entry " << c.entry;
    }
}

}  // namespace
