#include "note_drawing_fixture.h"

#include "layout/draw_prep_pass.h"

namespace {

class DrawPrepPassTest : public notetest::NoteDrawingTest {};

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

}  // namespace
