// The augmentation dot of a note whose stem goes up stands clear of the stem, at every size.
#include <algorithm>

#include "note_drawing_fixture.h"

namespace {

using notetest::Records;

class AugmentationDotTest : public notetest::NoteDrawingTest {};

TEST_F(AugmentationDotTest, TheDotOfAnUpStemmedNoteStandsRightOfTheStem) {
    constexpr int kDottedQuarter = 7;
    constexpr int kUp = 1;
    CKScoreNoteLine* line = AddLine(0, 0, {2}, kDottedQuarter, kUp);
    Layout();
    for (int lineSpace : {5, 6, 8, 10, 12, 16, 20}) {
        SCOPED_TRACE("line space " + std::to_string(lineSpace));
        track->lineSpace = lineSpace;
        list.Clear();
        DrawMeasure();
        // The stem: the vertical lines that rise from the head, right of its left edge.
        const int headY = Y(2);
        int stemRight = -1;
        for (const auto& r : Records(list, kNoteItemLine))
            if (r.x[0] == r.x[1] && std::min(r.y[0], r.y[1]) < headY && std::max(r.y[0], r.y[1]) >= headY &&
                r.x[0] > X(line) && r.x[0] < X(line) + 4 * lineSpace)
                stemRight = std::max(stemRight, r.x[0]);
        const auto dots = Records(list, kNoteItemEllipse);
        ASSERT_EQ(dots.size(), 1u);
        ASSERT_GE(stemRight, 0);
        EXPECT_GT(dots[0].x[0], stemRight) << "stem at " << stemRight;
    }
}

}  // namespace
