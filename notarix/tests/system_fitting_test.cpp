/*
 * Runs the measure arrangement on small songs whose widths are easy to work out by hand and checks
 * where systems start and how wide each measure becomes. MakeSong builds the staff, shows its
 * tracks and sets the layout values by hand, so Arrange can run without a page layout before it.
 * Arrange first decides which measures share a system, then stretches or shrinks them until they
 * fill the usable width. The results are read from systemStarts and from the widths of the visible
 * measures.
 */
#include <gtest/gtest.h>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "notarix.h"
#include "score/score_note.h"
#include "tests/support/layout_fixture.h"

namespace {

using testsupport::FirstTrack;
using testsupport::LineShape;

class SystemFittingTest : public ::testing::Test {
protected:
    // Measures of 480 ticks with four quarter lines: natural width 100, 104 with the lead-in.
    void MakeSong(int measures, int usable) {
        testsupport::SmallSongOptions options;
        options.measures = measures;
        staff = testsupport::MakeSmallSong(options);
        scope.Use(*staff);
        track = FirstTrack(*staff);
        testsupport::FillAllParts(*track, {{0, 120, 3}, {120, 120, 3}, {240, 120, 3}, {360, 120, 3}});
        testsupport::ShowAll(*staff);
        for (auto& part : track->parts) part->meterStart = 0;
        StaffLayout& layout = staff->layout;
        layout.viewWidth = 2000;
        layout.viewHeight = 1000;
        layout.systemIndent = 50;
        // The indent comes off the system width again, so usable is exactly what the measures of a
        // system share.
        layout.systemWidth = usable + 50;
        layout.currentSize = 10;
        layout.spacingMode = SpacingLinear;
    }
    std::vector<int> Widths() const {
        std::vector<int> widths;
        for (int v = 0; v < static_cast<int>(track->visibleParts.size()); ++v)
            widths.push_back(track->GetVisiblePart(v)->width);
        return widths;
    }
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
};

TEST_F(SystemFittingTest, SixShortMeasuresMakeFivePlusOne) {
    // Six measures at 104 need 624 and would fit into 1000, so it is the limit of five per line
    // that breaks here. Five then share 1000 as 200 each, and the sixth gets the full 1000.
    MakeSong(6, 1000);
    ASSERT_EQ(staff->partLen->Arrange(nullptr), 1);
    EXPECT_EQ(track->parts[0]->minWidth, 100);
    EXPECT_EQ(track->systemStarts, (std::vector<int>{0, 5}));
    EXPECT_EQ(Widths(), (std::vector<int>{200, 200, 200, 200, 200, 1000}));
    EXPECT_EQ(staff->layout.arrangedSize, 10);
}

TEST_F(SystemFittingTest, WideMeasureIsCutToTheUsableWidth) {
    // A single measure needs 104 but only 100 is there. It cannot move elsewhere, so it is cut to
    // 100.
    MakeSong(1, 100);
    ASSERT_EQ(staff->partLen->Arrange(nullptr), 1);
    EXPECT_EQ(Widths(), std::vector<int>{100});
}

TEST_F(SystemFittingTest, SecondMeasureOverflowingShrinksBoth) {
    // Two measures need 208 against 150. The second is not pushed to the next line; both shrink to
    // 75, and the third fills its own line.
    MakeSong(3, 150);
    ASSERT_EQ(staff->partLen->Arrange(nullptr), 1);
    EXPECT_EQ(track->systemStarts, (std::vector<int>{0, 2}));
    EXPECT_EQ(Widths(), (std::vector<int>{75, 75, 150}));
}

TEST_F(SystemFittingTest, ThirdMeasureOverflowingStartsTheNextLine) {
    // Two measures at 208 fit into 250 and a third would make 312, so here it does move on.
    // Compare the case above, where the overflow comes with the second measure.
    MakeSong(4, 250);
    ASSERT_EQ(staff->partLen->Arrange(nullptr), 1);
    EXPECT_EQ(track->systemStarts, (std::vector<int>{0, 2}));
    EXPECT_EQ(Widths(), (std::vector<int>{125, 125, 125, 125}));
}

TEST_F(SystemFittingTest, RemainderGoesToTheLastMeasureOrBeforeTheClosingOne) {
    // Sharing 251 between two gives 125 each with 1 left over. The first system gives it to its
    // last measure, the closing system to the one before its last.
    MakeSong(4, 251);
    ASSERT_EQ(staff->partLen->Arrange(nullptr), 1);
    EXPECT_EQ(Widths(), (std::vector<int>{125, 126, 126, 125}));  // the closing line: to i - 1
}

TEST_F(SystemFittingTest, ClefChangeEndingASystemHasNoRoom) {
    MakeSong(3, 250);
    staff->layout.staffSizeCopy1 = 5;
    staff->layout.staffSize3x = 15;
    // Measure 1 ends the first system. Its clef change gets a width of 0, so the two measures
    // still add up to exactly 250.
    track->parts[1]->clefChange = 1;
    ASSERT_EQ(staff->partLen->Arrange(nullptr), 1);
    EXPECT_EQ(track->systemStarts, (std::vector<int>{0, 2}));
    EXPECT_EQ(track->parts[1]->clefChangeWidth, 0);
    EXPECT_EQ(Widths()[0] + Widths()[1], 250);
}

// Arranging again marks the clef changes of the measures; it does not move the notes in a clef range again.
TEST_F(SystemFittingTest, ArrangingAgainKeepsNotesOfAClefChange) {
    MakeSong(3, 250);
    auto* note = new CKScoreNote;
    // Tick 600 lies in measure 1, between the clef events at 480 and 960, so the note falls inside
    // the bass range.
    note->tick = 600;
    note->duration = 120;
    note->key = 60;
    track->InsertNote(note);
    track->AddMarkupEvent(480, 0, 2, 0x3E);  // to bass
    track->AddMarkupEvent(960, 0, 2, 0x3D);  // back to treble
    // Three rounds, since a note shift applied on every arrangement would add up and show from the
    // second round on.
    for (int arrangement = 0; arrangement < 3; ++arrangement) {
        ASSERT_EQ(staff->partLen->Arrange(nullptr), 1);
        EXPECT_EQ(note->position, 0) << arrangement;
        EXPECT_EQ(track->parts[1]->clefs[0], 4) << arrangement;
        EXPECT_EQ(track->parts[2]->clefs[0], 1) << arrangement;
    }
}

TEST_F(SystemFittingTest, GradeViewPutsEveryMeasureOnOneLine) {
    MakeSong(8, 10000);
    staff->layout.layoutFlags |= StaffLayout::kGradeView;
    ASSERT_EQ(staff->partLen->Arrange(nullptr), 1);
    EXPECT_EQ(track->systemStarts, std::vector<int>{0});
    // Each measure: lead-in 4 + width 100 + the header room x 1.05; then the indent 50 x 1.05.
    const struct {
        // The header room is staffSizeCopy1 plus staffSize3x: for 10 that is 10 + 30 = 40, times
        // 1.05 gives 42, so 8 * 146 + 53 = 1221. The indent gives 52.5, which comes out as 53.
        int32_t clefSize;
        int width;
    } cases[] = {{0, 8 * 104 + 53}, {10, 8 * (104 + 42) + 53}};
    for (const auto& c : cases) {
        staff->layout.staffSizeCopy1 = c.clefSize;
        staff->layout.staffSize3x = 3 * c.clefSize;
        EXPECT_EQ(staff->partLen->GradeViewWidth(), c.width) << c.clefSize;
    }
}

TEST_F(SystemFittingTest, OtherTracksTakeTheFirstTracksWidths) {
    MakeSong(6, 1000);
    CKScoreTrack* second = testsupport::AddTrackLike(*staff, *track);
    // Half notes instead of quarters would give this track other natural widths, so equal widths
    // prove that the first track decides.
    testsupport::FillAllParts(*second, {{0, 240, 6}, {240, 240, 6}});
    testsupport::ShowAll(*staff);
    ASSERT_EQ(staff->partLen->Arrange(nullptr), 1);
    for (int v = 0; v < 6; ++v) EXPECT_EQ(second->GetVisiblePart(v)->width, track->GetVisiblePart(v)->width);
    EXPECT_EQ(second->systemStarts, track->systemStarts);
    // One segment list per measure, not one per measure and track.
    EXPECT_EQ(staff->partLen->segmentLists.size(), 6u);
}

TEST_F(SystemFittingTest, NoViewNoArrangement) {
    MakeSong(2, 1000);
    staff->layout.viewHeight = 0;
    EXPECT_EQ(staff->partLen->Arrange(nullptr), 0);
}

TEST_F(SystemFittingTest, ZeroMeasureLimitIsIgnored) {
    NX_SetMaxPartCnt(0);
    EXPECT_EQ(notarix::Settings().maxMeasuresPerLine, 5);
    NX_SetMaxPartCnt(3);
    MakeSong(6, 1000);
    // The limit reaches the staff by this call, which therefore stands before Arrange. With 3 per
    // line the six measures split into 3 + 3.
    staff->UseViewSettings(&notarix::Settings());
    ASSERT_EQ(staff->partLen->Arrange(nullptr), 1);
    EXPECT_EQ(track->systemStarts, (std::vector<int>{0, 3}));
}

}  // namespace
