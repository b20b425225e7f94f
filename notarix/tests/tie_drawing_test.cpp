/*
 * Checks where ties are drawn, how often and which way they bulge. A test marks note lines with
 * tie flags, draws either whole measures or one tie directly, and reads the resulting curves back
 * from the item list. On screen a tie consists of two stacked curves, so the curves of the second
 * tie begin at index 2. Coordinates are expected relative to the staff line spacing ls and to the
 * tick positions of the note lines.
 */
#include "notarix/tests/mark_drawing_fixture.h"
#include "layout/track_draw_state.h"

namespace {

using markdrawing::MarkDrawingTest;
using markdrawing::Records;

constexpr uint32_t kTieStart = CKScoreNoteLine::kTied | CKScoreNoteLine::kTieStart;
constexpr uint32_t kTieEnd = CKScoreNoteLine::kTied | CKScoreNoteLine::kTieEnd;

class TieDrawingTest : public MarkDrawingTest {
protected:
    // Measure m holds lines 2m and 2m + 1; measures 0 to 4 fill the first system.
    void Tie(int from, int to, std::initializer_list<int> positions, int stemDir = 1) {
        SetNotes(from, positions, stemDir)->flags |= kTieStart;
        SetNotes(to, positions, stemDir)->flags |= kTieEnd;
    }
};

// Both measured ends sit three quarters of a space below the note, and the bulge goes a further
// two fifths down. With a spacing of 10 that is 7 and 4 after integer division. The start is moved
// right by one space and the end stays at the tick of the second line, with the first control
// point a quarter of the way along.
TEST_F(TieDrawingTest, TieInsideAMeasureIsDrawnOnceBelowAnUpStem) {
    Tie(0, 1, {6});
    track->DrawPartContents(&list, layout, 0, false);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    const int y = Y(0, 6) + 3 * ls / 4;
    const int x0 = TickX(0, 0) + ls;
    const int x3 = TickX(0, 1);
    EXPECT_EQ(curves[0].x[0], x0);
    EXPECT_EQ(curves[0].y[0], y);
    EXPECT_EQ(curves[0].x[3], x3);
    EXPECT_EQ(curves[0].y[3], y);
    EXPECT_EQ(curves[0].x[1], x0 + (x3 - x0) / 4);
    EXPECT_EQ(curves[0].y[1], y + 2 * ls / 5);
    EXPECT_EQ(curves[1].y[1], y + 2 * ls / 5 + 1);
    EXPECT_EQ(curves[0].colour, layout->stemColour);
}

TEST_F(TieDrawingTest, TieIntoTheNextMeasureOfTheSystemIsDrawnOnce) {
    Tie(1, 2, {6});
    track->DrawPartContents(&list, layout, 0, false);
    track->DrawPartContents(&list, layout, 1, false);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].x[0], TickX(0, 1) + ls);
    EXPECT_EQ(curves[0].x[3], TickX(1, 2));
}

// The middle line ends the first tie and starts the second. Each tie reaches only to the next
// line, so there is no single curve across all three.
TEST_F(TieDrawingTest, ChainOfThreeLinesDrawsTwoTies) {
    SetNotes(0, {6})->flags |= kTieStart;
    SetNotes(1, {6})->flags |= CKScoreNoteLine::kTied | CKScoreNoteLine::kTieMiddle;
    SetNotes(2, {6})->flags |= kTieEnd;
    track->DrawPartContents(&list, layout, 0, false);
    track->DrawPartContents(&list, layout, 1, false);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_EQ(curves[0].x[3], TickX(0, 1));
    EXPECT_EQ(curves[2].x[3], TickX(1, 2));
}

// Ties come in order from the lower note to the upper, so index 0 belongs to position 4 and index
// 2 to position 8. The two bulge away from each other.
TEST_F(TieDrawingTest, ChordTieUpperAboveLowerBelow) {
    Tie(0, 1, {4, 8});
    StartDrawingMeasure(*track, 0);
    track->DrawTies(&list, layout, 0, 0, 0, 0, 1);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_EQ(curves[0].y[0], Y(0, 4) + 3 * ls / 4);
    EXPECT_GT(curves[0].y[1], curves[0].y[0]);
    EXPECT_EQ(curves[2].y[0], Y(0, 8) - 3 * ls / 4);
    EXPECT_LT(curves[2].y[1], curves[2].y[0]);
}

// With one voice the tie lies opposite the stem. With two voices it lies on the stem side, which
// keeps the voices apart. A crossIndex other than -1 makes a single voice behave like the first of
// two, so its tie goes above even though the stem is up.
TEST_F(TieDrawingTest, DirectionOfASingleNoteTie) {
    const struct {
        const char* name;
        int stemDir;
        int voiceCount;
        int crossIndex;
        bool above;
    } cases[] = {
        {"stem up", 1, 1, -1, false},
        {"stem down", 2, 1, -1, true},
        {"two voices, stem up", 1, 2, -1, true},
        {"two voices, stem down", 2, 2, -1, false},
        {"linked first voice", 1, 1, 3, true},
    };
    for (const auto& c : cases) {
        // Runs the fixture setup again for each row, because a row alters the stem direction, the
        // voice count and crossIndex.
        SetUp();
        Tie(0, 1, {6}, c.stemDir);
        track->GetVisiblePart(0)->voiceCount = c.voiceCount;
        Line(0)->crossIndex = c.crossIndex;
        StartDrawingMeasure(*track, 0);
        track->DrawTies(&list, layout, 0, 0, 0, 0, 1);
        const auto curves = Records(list, kNoteItemCurve);
        ASSERT_EQ(curves.size(), 2u) << c.name;
        // Y grows downward, so a tie above the note subtracts the offset from the note position.
        EXPECT_EQ(curves[0].y[0], Y(0, 6) + (c.above ? -1 : 1) * (3 * ls / 4)) << c.name;
        EXPECT_EQ(curves[0].y[1] < curves[0].y[0], c.above) << c.name;
        list.Clear();
    }
}

TEST_F(TieDrawingTest, InnerSecondShiftsItsEnds) {
    Tie(0, 1, {4, 5, 9});
    StartDrawingMeasure(*track, 0);
    track->DrawTies(&list, layout, 0, 0, 0, 0, 1);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 6u);
    // Counted from the bottom on an up stem: 4 outer, 5 a step above turns inner, 9 outer.
    EXPECT_EQ(curves[0].x[0], TickX(0, 0) + ls);
    // The inner note of the second has its tie start a further ls - stemGap to the right, while
    // the ties of the outer notes keep the usual start.
    EXPECT_EQ(curves[2].x[0], TickX(0, 0) + ls + ls - layout->stemGap);
    EXPECT_EQ(curves[4].x[0], TickX(0, 0) + ls);
}

TEST_F(TieDrawingTest, TieAcrossSystemsIsDrawnInHalvesByItsMeasures) {
    ASSERT_EQ(track->GetSystemOfPart(4), 0);
    ASSERT_EQ(track->GetSystemOfPart(5), 1);
    Tie(9, 10, {6});
    const int h = 2 * ls / 5;
    track->DrawPartContents(&list, layout, 4, false);
    auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    const CKScorePart* first = track->GetVisiblePart(4);
    const int y0 = Y(4, 6) + 3 * ls / 4;
    EXPECT_EQ(curves[0].x[0], TickX(4, 9) + ls);
    EXPECT_EQ(curves[0].x[3], first->x + first->width);
    EXPECT_EQ(curves[0].y[3], y0 + h);

    list.Clear();
    track->DrawPartContents(&list, layout, 5, false);
    curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    const CKScorePart* second = track->GetVisiblePart(5);
    const int y3 = Y(5, 6) + 3 * ls / 4;
    // The second half begins after the key signature at full depth and returns to the level of the
    // note. Its end lies half a space beyond the tick, unlike a tie within one system, which ends
    // on the tick itself.
    EXPECT_EQ(curves[0].x[0], second->x + second->keySigWidth);
    EXPECT_EQ(curves[0].y[0], y3 + h);
    EXPECT_EQ(curves[0].x[3], TickX(5, 10) + ls / 2);
    EXPECT_EQ(curves[0].y[3], y3);
}

TEST_F(TieDrawingTest, TieStartOnTheLastLineDrawsNothing) {
    SetNotes(11, {6})->flags |= kTieStart;
    track->DrawPartContents(&list, layout, 5, false);
    EXPECT_TRUE(Records(list, kNoteItemCurve).empty());
}

TEST_F(TieDrawingTest, ArgumentsOutsideTheListsDrawNothing) {
    Tie(0, 1, {6});
    Tie(2, 3, {6});
    const struct {
        int voice, fromPart, fromLine, toPart, toLine;
    } cases[] = {
        {2, 0, 0, 0, 1},  {-1, 0, 0, 0, 1}, {0, 0, -1, 0, 1}, {0, 0, 0, 0, 12},
        {0, 0, 0, 99, 99}, {0, 1, 2, 0, 1}, {1, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        track->DrawTies(&list, layout, c.voice, c.fromPart, c.fromLine, c.toPart, c.toLine);
        EXPECT_EQ(list.Count(), 0u) << c.voice << " " << c.fromLine << " " << c.toLine;
    }
}

// The arguments describe a valid tie that draws curves in the tests above. Setting noAccidentals
// on the measure is enough to suppress it.
TEST_F(TieDrawingTest, RhythmMeasuresShowNoTies) {
    Tie(0, 1, {6});
    track->GetVisiblePart(0)->noAccidentals = 1;
    track->DrawTies(&list, layout, 0, 0, 0, 0, 1);
    EXPECT_EQ(list.Count(), 0u);
}

// The print layout changes the number of strokes from two to eight for the same tie.
TEST_F(TieDrawingTest, PrintTiesHaveEightStrokes) {
    Tie(0, 1, {6});
    layout->layoutFlags = StaffLayout::kPrint;
    StartDrawingMeasure(*track, 0);
    track->DrawTies(&list, layout, 0, 0, 0, 0, 1);
    EXPECT_EQ(Records(list, kNoteItemCurve).size(), 8u);
}

}  // namespace
