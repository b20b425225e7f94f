/*
 * Checks that a thick curve is built as a stack of one-unit curves, two on screen and eight in
 * print. The direct call is told which way to bulge, while the automatic one works it out from the
 * points.
 */
#include "notarix/tests/mark_drawing_fixture.h"

namespace {

using markdrawing::MarkDrawingTest;
using markdrawing::Records;

class ThickCurveTest : public MarkDrawingTest {};

// The end points stay fixed and curve k moves both inner control points k units towards the bulge,
// so the stroke tapers at its ends. For k = 2 they lie at 72 downward and 68 upward.
TEST_F(ThickCurveTest, ScreenAndPrintStackOneUnitCurvesTowardsTheBulge) {
    const ItemPoint points[4] = {{10, 50}, {20, 70}, {40, 70}, {50, 52}};
    for (const bool print : {false, true}) {
        layout->layoutFlags = print ? StaffLayout::kPrint : StaffLayout::kScreen;
        for (const bool downward : {true, false}) {
            list.Clear();
            DrawThickCurve(&list, staff.get(), points, downward, 0x123456);
            const auto curves = Records(list, kNoteItemCurve);
            ASSERT_EQ(curves.size(), print ? 8u : 2u);
            for (size_t k = 0; k < curves.size(); ++k) {
                const int shift = (downward ? 1 : -1) * static_cast<int>(k);
                EXPECT_EQ(curves[k].x[0], 10);
                EXPECT_EQ(curves[k].y[0], 50);
                EXPECT_EQ(curves[k].x[3], 50);
                EXPECT_EQ(curves[k].y[3], 52);
                EXPECT_EQ(curves[k].y[1], 70 + shift);
                EXPECT_EQ(curves[k].y[2], 70 + shift);
                EXPECT_EQ(curves[k].lineWidth, 1);
                EXPECT_EQ(curves[k].colour, 0x123456u);
            }
        }
    }
}

// The first control point at 40 lies above the start at 50, so the second curve moves up to 39.
TEST_F(ThickCurveTest, AutoBulgesTheWayTheFirstControlPointLies) {
    const ItemPoint up[4] = {{0, 50}, {10, 40}, {20, 40}, {30, 50}};
    DrawThickCurveAuto(&list, staff.get(), up, 0);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[1].y[1], 39);
}

// The staff is built directly instead of taken from the fixture.
TEST_F(ThickCurveTest, AutoDrawsNothingWithoutASong) {
    CKMidiStaff empty;
    const ItemPoint points[4] = {{0, 50}, {10, 40}, {20, 40}, {30, 50}};
    DrawThickCurveAuto(&list, &empty, points, 0);
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
