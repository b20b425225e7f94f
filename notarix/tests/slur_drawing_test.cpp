/*
 * Pins down the curves that DrawSlur adds to the draw list. Each test puts notes on chosen lines,
 * draws a slur between two line indexes and reads the curve records back. One slur makes two
 * curves: points 0 and 3 are the ends, points 1 and 2 shape the bow, and the second curve bows one
 * unit further out. Y grows downward, so a slur below the notes has the larger values.
 */
#include "notarix/tests/mark_drawing_fixture.h"

namespace {

using markdrawing::MarkDrawingTest;
using markdrawing::Records;

class SlurDrawingTest : public MarkDrawingTest {};

TEST_F(SlurDrawingTest, UpStemsOfOneVoiceGetASlurBelowWithTheClearanceRule) {
    for (int i = 0; i < 4; ++i) SetNotes(i, {6});
    track->DrawSlur(&list, layout, 0, 0, 3, 0x00FF00, false, false);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    const int y = Y(0, 6) + ls;
    const int x0 = TickX(0, 0) + ls;
    const int x3 = TickX(1, 3);
    // The two inner points stand a sixth of the span in from either end.
    const int d = (x3 - x0) / 6;
    EXPECT_EQ(curves[0].x[0], x0);
    EXPECT_EQ(curves[0].y[0], y);
    EXPECT_EQ(curves[0].x[3], x3);
    EXPECT_EQ(curves[0].y[3], y);
    EXPECT_EQ(curves[0].x[1], x0 + d);
    EXPECT_EQ(curves[0].x[2], x3 - d);
    // The lowest note plus ls lies on the ends, so one more ls.
    EXPECT_EQ(curves[0].y[1], Y(0, 6) + 2 * ls);
    EXPECT_EQ(curves[1].y[1], Y(0, 6) + 2 * ls + 1);
    EXPECT_EQ(curves[0].colour, 0x00FF00u);
}

TEST_F(SlurDrawingTest, ALowNoteInsideLowersTheSlurWithoutTheExtraSpace) {
    SetNotes(0, {6});
    SetNotes(1, {0});
    SetNotes(2, {6});
    track->DrawSlur(&list, layout, 0, 0, 2, 0, false, false);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    // Here the lowest note is the one in the middle. One ls under it is already lower than the
    // ends, which hang from the outer notes, so the second ls of the test above is not added.
    EXPECT_EQ(curves[0].y[1], Y(0, 0) + ls);
}

TEST_F(SlurDrawingTest, DownStemsOfOneVoiceGetASlurAbove) {
    for (int i = 0; i < 2; ++i) SetNotes(i, {6}, 2);
    track->DrawSlur(&list, layout, 0, 0, 1, 0, false, false);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].y[0], Y(0, 6) - ls);
    // Above the notes the bow stands two line spaces beyond the ends, whereas below them it stands
    // one.
    EXPECT_EQ(curves[0].y[1], Y(0, 6) - 3 * ls);
    EXPECT_EQ(curves[1].y[1], Y(0, 6) - 3 * ls - 1);
}

TEST_F(SlurDrawingTest, MixedStemsEndOnTheStemThatPointsAtTheCurve) {
    SetNotes(0, {6}, 1);
    SetNotes(1, {6}, 2);
    track->DrawSlur(&list, layout, 0, 0, 1, 0, false, false);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    // The first stem points up at the curve, so that end sits half a line space beyond the stem's
    // tip. The second stem points away, so its end sits one line space above the head.
    EXPECT_EQ(curves[0].y[0], Y(0, 6) - track->GetStemLength() - ls / 2);
    EXPECT_EQ(curves[0].y[3], Y(0, 6) - ls);
    EXPECT_LT(curves[0].y[1], curves[0].y[0]);
}

TEST_F(SlurDrawingTest, SlurAcrossSystemsIsDrawnInTwoHalves) {
    for (int i = 8; i < 12; ++i) SetNotes(i, {6});
    // The first of the two last flags marks a slur that crosses systems; the second picks the
    // half, false for the part that runs to the right edge of the first system.
    track->DrawSlur(&list, layout, 0, 8, 11, 0, true, false);
    auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].x[0], TickX(4, 8) + ls);
    EXPECT_EQ(curves[0].y[0], Y(4, 6) + ls);
    EXPECT_EQ(curves[0].x[3], layout->leftMargin + layout->systemWidth);
    EXPECT_EQ(curves[0].y[3], curves[0].y[0]);

    list.Clear();
    track->DrawSlur(&list, layout, 0, 8, 11, 0, true, true);
    curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    const CKScorePart* next = track->GetVisiblePart(5);
    // The second half begins after the new system's key signature and stays level with its last
    // note, since the first note is on another system.
    EXPECT_EQ(curves[0].x[0], next->x + next->keySigWidth);
    EXPECT_EQ(curves[0].y[0], Y(5, 6) + ls);
    EXPECT_EQ(curves[0].x[3], TickX(5, 11));
    EXPECT_EQ(curves[0].y[3], curves[0].y[0]);
}

TEST_F(SlurDrawingTest, LinesThatDoNotExistDrawNothing) {
    for (int i = 0; i < 12; ++i) SetNotes(i, {6});
    const struct {
        int voice, from, to;
    } cases[] = {{0, -1, 3}, {0, 3, 1}, {0, 0, 12}, {0, 12, 13}, {1, 0, 1}, {2, 0, 1}};
    for (const auto& c : cases) {
        track->DrawSlur(&list, layout, c.voice, c.from, c.to, 0, false, false);
        track->DrawSlur(&list, layout, c.voice, c.from, c.to, 0, true, true);
        EXPECT_EQ(list.Count(), 0u) << c.voice << " " << c.from << " " << c.to;
    }
}

}  // namespace
