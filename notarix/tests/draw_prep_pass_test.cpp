#include "note_drawing_fixture.h"

#include <utility>
#include <vector>

#include "layout/draw_prep_pass.h"

namespace {

class DrawPrepPassTest : public notetest::NoteDrawingTest {
protected:
    // Three beamed eighths of a split tuplet group, with spelled pitches an octave group above
    // their staff positions so that the two ranges differ, and a quarter after them.
    std::vector<CKScoreNoteLine*> SplitGroup(int32_t bracket) {
        std::vector<CKScoreNoteLine*> lines = {AddLine(0, 0, {2, 9}, 3), AddLine(0, 60, {4}, 3),
                                               AddLine(0, 120, {6}, 3), AddLine(0, 240, {0}, 6)};
        for (auto& note : track->notes) note->octave = static_cast<int8_t>(note->octave + 4);
        Beam(0, 3);
        for (int k = 0; k < 3; ++k) {
            lines[k]->flags |= CKScoreNoteLine::kTupletA;
            lines[k]->tupletBracket = bracket;
        }
        return lines;
    }
};

// The stem side a tuplet line is drawn on comes from its bracket and flags; other lines keep theirs.
TEST_F(DrawPrepPassTest, TupletLinesTakeTheirTupletSideBeforeDrawing) {
    struct Case {
        uint32_t flags;
        int32_t bracket;
        uint16_t before;
        uint16_t after;
    };
    const Case cases[] = {
        {CKScoreNoteLine::kTupletA, 0, 1, 2}, {CKScoreNoteLine::kTupletB, 0, 2, 1},
        {CKScoreNoteLine::kTupletA, 2, 2, 1}, {CKScoreNoteLine::kTupletB, 1, 1, 2},
        {CKScoreNoteLine::kTupletA, 5, 1, 0}, {0, 2, 2, 2},
    };
    std::vector<CKScoreNoteLine*> lines;
    for (size_t k = 0; k < std::size(cases); ++k) {
        CKScoreNoteLine* line = AddLine(static_cast<int>(k % 2), static_cast<int>(60 * k), {4}, 6, cases[k].before);
        line->flags |= cases[k].flags;
        line->tupletBracket = cases[k].bracket;
        lines.push_back(line);
    }
    PointTupletStemsToTheirSide(*track);
    for (size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(lines[k]->stemDir2, cases[k].after) << k;
        EXPECT_EQ(lines[k]->stemDir, cases[k].before) << k;
    }
}

// A beamed split group bracketed above ends all its stems on the group's spelled range; other
// runs and lines keep the ends the layout gave them. A hidden first line leaves the others to be
// drawn, and ended, one by one.
TEST_F(DrawPrepPassTest, SplitGroupAboveTakesItsSpelledRangeBeforeDrawing) {
    struct Case {
        int32_t bracket;
        bool visible;
        int top[3];
        int bottom[3];
    };
    constexpr int kOctaves = 28;
    const Case cases[] = {
        {2, true, {9 + kOctaves, 9 + kOctaves, 9 + kOctaves}, {2 + kOctaves, 2 + kOctaves, 2 + kOctaves}},
        {1, true, {99, 99, 99}, {99, 99, 99}},
        {0, true, {99, 99, 99}, {99, 99, 99}},
        {2, false, {99, 4 + kOctaves, 6 + kOctaves}, {99, 4 + kOctaves, 6 + kOctaves}},
    };
    const std::vector<CKScoreNoteLine*> lines = SplitGroup(2);
    Layout();
    for (const Case& c : cases) {
        for (int k = 0; k < 3; ++k) lines[k]->tupletBracket = c.bracket;
        lines[0]->visible = c.visible ? 1 : 0;
        for (CKScoreNoteLine* line : lines) line->stemTop = line->stemBottom = 99;
        UnifySplitTupletStemEnds(*track);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(lines[k]->GetStemEnd(1), c.top[k]) << c.bracket << " " << k;
            EXPECT_EQ(lines[k]->GetStemEnd(2), c.bottom[k]) << c.bracket << " " << k;
        }
        EXPECT_EQ(lines[3]->GetStemEnd(1), 99);
    }
}

// The layout leaves the drawing nothing to store: drawing keeps every stem end and draws the
// same records again.
TEST_F(DrawPrepPassTest, DrawingASplitGroupKeepsItsStemEnds) {
    const std::vector<CKScoreNoteLine*> lines = SplitGroup(2);
    Layout();
    std::vector<std::pair<int, int>> ends;
    for (const CKScoreNoteLine* line : lines) ends.emplace_back(line->GetStemEnd(1), line->GetStemEnd(2));
    EXPECT_EQ(ends[0], std::make_pair(9 + 28, 2 + 28));
    const auto stems = [&] {
        std::vector<std::vector<int>> out;
        for (const notetest::Rec& r : notetest::Records(list, kNoteItemLine))
            out.push_back({r.x[0], r.y[0], r.x[1], r.y[1]});
        return out;
    };
    DrawMeasure();
    const auto first = stems();
    ASSERT_FALSE(first.empty());
    for (size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(std::make_pair(lines[k]->GetStemEnd(1), lines[k]->GetStemEnd(2)), ends[k]) << k;
    list.Clear();
    DrawMeasure();
    EXPECT_EQ(stems(), first);
}

}  // namespace
