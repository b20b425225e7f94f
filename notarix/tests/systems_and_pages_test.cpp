/*
 * Follows a staff from view size to finished systems and pages. LayoutPages picks the line space
 * and the number of courses, CreateLayoutFonts makes the fonts, and ArrangeMeasures spreads the
 * measures; RelayoutStaff goes through the whole chain, and some tests call the steps singly to
 * look between them. Which measures take part is held in visibleParts, which resting ends, the
 * print range, the grade selection and joined repeats all shorten, while parts keeps every
 * measure. The repeat tests use a longer song of equal measures and drive CKRelayoutPass directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/print_pages.h"
#include "engine/relayout.h"
#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "layout/note_item_list.h"
#include "layout/relayout_pass.h"
#include "note_item_records.h"
#include "tests/support/layout_fixture.h"

namespace {

using itemrecords::Rec;
using itemrecords::Records;
using testsupport::FirstTrack;

class SystemsAndPagesTest : public ::testing::Test {
protected:
    // Twelve measures with two half notes each. PrintCleanUpKeepsMeasuresWithSecondVoiceNotes also
    // calls this by hand to get a fresh song for each case.
    void SetUp() override {
        testsupport::SmallSongOptions options;
        options.measures = 12;
        staff = testsupport::MakeSmallSong(options);
        scope.Use(*staff);
        track = FirstTrack(*staff);
        testsupport::FillAllParts(*track, {{0, 240, 6}, {240, 240, 6}});
        testsupport::ShowAll(*staff);
        staff->layout.maxWidth = 1262;
        staff->layout.maxHeight = 695;
    }
    // Declared before the staff, so it is destroyed after it.
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
};

TEST_F(SystemsAndPagesTest, SizeMetricsOfLineSpaceTen) {
    staff->layout.viewWidth = 1262;
    staff->layout.viewHeight = 695;
    staff->layout.coursesPerPage = 2;
    staff->SizeMetrics(10, false);
    EXPECT_EQ(staff->layout.currentSize, 10);
    EXPECT_EQ(staff->layout.noteFontSize, 142);
    EXPECT_EQ(staff->layout.staffFontSize, 11);
    EXPECT_EQ(staff->layout.systemIndent, 55);
    EXPECT_EQ(staff->layout.staffSize3x, 33);
    EXPECT_EQ(staff->layout.topClearance, 17);
    EXPECT_EQ(staff->layout.leftMargin, 35);
    // The system width is what the left margin leaves of the view: 1262 - 35 = 1227.
    EXPECT_EQ(staff->layout.systemWidth, 1262 - 35);
}

TEST_F(SystemsAndPagesTest, SizeRatioComparesTextSizes) {
    staff->layout.arrangedSize = 10;
    EXPECT_FLOAT_EQ(staff->SizeRatio(10), 1.0f);
    // The ratio compares text sizes, not line spaces: 18 against 10 gives 25 / 14, about 1.79, and
    // not 1.8. A size of 40 gives 1, and so does an arranged size of 0, where nothing has been
    // arranged to compare with.
    EXPECT_FLOAT_EQ(staff->SizeRatio(18), 25.0f / 14.0f);
    EXPECT_FLOAT_EQ(staff->SizeRatio(40), 1.0f);
    staff->layout.arrangedSize = 0;
    EXPECT_FLOAT_EQ(staff->SizeRatio(18), 1.0f);
}

TEST_F(SystemsAndPagesTest, PrintPageSizes) {
    staff->layout.layoutFlags = StaffLayout::kPrint;
    staff->layout.viewWidth = 2480;
    staff->layout.viewHeight = 3508;
    // The fifth argument comes back as equalMeasuresPerLine, 3 here. The sixth switches the print
    // range split off, as the range test below shows.
    staff->SetPrintLayout(0, 0, 1, 0, 3, 1);
    ASSERT_EQ(staff->LayoutPages(6, 0, 0, 0), 1);
    EXPECT_EQ(staff->layout.currentSize, 18);
    EXPECT_EQ(staff->layout.noteFontSize, 278);
    EXPECT_EQ(staff->layout.topMargin, 280);
    EXPECT_EQ(staff->layout.leftMargin, 98);
    EXPECT_EQ(staff->layout.bottomMargin, 110);
    EXPECT_EQ(staff->layout.spacingMode, 1);
    EXPECT_EQ(staff->layout.equalMeasuresPerLine, 3);
    EXPECT_GE(staff->layout.coursesPerPage, 1);
}

TEST_F(SystemsAndPagesTest, AutomaticCoursesAreFewCourses) {
    scope.view.autoCourses = true;
    // With automatic courses on and neither fit chosen, the few-courses flag is set and the
    // many-courses flag must stay clear.
    scope.view.courseFit[0] = scope.view.courseFit[1] = false;
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    EXPECT_TRUE(staff->layout.layoutFlags & StaffLayout::kFewCourses);
    EXPECT_FALSE(staff->layout.layoutFlags & StaffLayout::kManyCourses);
}

TEST_F(SystemsAndPagesTest, ViewHeightZeroGivesLineSpaceZero) {
    staff->layout.viewWidth = 1262;
    staff->layout.viewHeight = 0;
    staff->LayoutPages(6, 0, 0, 0);
    EXPECT_EQ(staff->layout.currentSize, 0);
}

TEST_F(SystemsAndPagesTest, TinyViewsTerminate) {
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {1262, 1}, {1, 695}, {0, 0}, {1262, 2000000000}};
    for (const auto& size : sizes) {
        staff->layout.viewWidth = size.width;
        staff->layout.viewHeight = size.height;
        // Coming back at all is part of the check: LayoutPages must end even for a view in which
        // nothing fits, and still report at least one course.
        staff->LayoutPages(6, 0, 0, 0);
        EXPECT_GE(staff->layout.coursesPerPage, 1);
    }
}

TEST_F(SystemsAndPagesTest, HugeHostSizesStayBounded) {
    // The value still fits a 32-bit int, but doubling it would not, so sums and products of the
    // height are put under strain. The line space has to stay between 0 and 1000.
    staff->layout.maxHeight = 2000000000;
    staff->layout.viewWidth = 1262;
    staff->layout.viewHeight = 2000000000;
    staff->LayoutPages(6, 0, 0, 0);
    EXPECT_LE(staff->layout.currentSize, 1000);
    EXPECT_GE(staff->layout.currentSize, 0);
}

TEST_F(SystemsAndPagesTest, ZeroSystemHeightGivesOneCourse) {
    // Without shown tracks a system has no height, so the course count cannot come from dividing
    // the view by it and falls back to 1.
    staff->SetVisibleTracks(nullptr, 0);
    scope.view.autoCourses = true;
    staff->layout.viewWidth = 1262;
    staff->layout.viewHeight = 695;
    staff->LayoutPages(2, 0, 0, 0);
    EXPECT_EQ(staff->layout.systemHeight, 0);
    EXPECT_EQ(staff->layout.coursesPerPage, 1);
}

TEST_F(SystemsAndPagesTest, RelayoutArrangesTheMeasures) {
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    const StaffLayout& layout = staff->layout;
    EXPECT_GT(layout.currentSize, 0);
    EXPECT_EQ(layout.visiblePartCount, 12);
    EXPECT_EQ(layout.systemCount, static_cast<int>(track->systemStarts.size()));
    // At five measures per line twelve measures need at least three systems.
    EXPECT_GE(layout.systemCount, 3);
    EXPECT_EQ(layout.totalWidth, layout.leftMargin + layout.rightMargin + layout.systemWidth);
    for (int k = 0; k < kFontSlotCount; ++k) EXPECT_NE(layout.fontIds[k], 0);
    const int usable = layout.systemWidth - layout.systemIndent;
    for (int s = 0; s < layout.systemCount; ++s) {
        int first = 0, next = 0;
        track->GetSystemPartRange(s, &first, &next);
        // The range runs from first up to but not including next. Whatever the rounding, the
        // widths of a system must add up to the usable width exactly.
        EXPECT_EQ(track->GetPartsWidth(first, next - first), usable) << "system " << s;
    }
}

TEST_F(SystemsAndPagesTest, TrailingSleepPartsAreDropped) {
    for (int p = 9; p < 12; ++p) {
        CKScorePart* part = track->parts[p].get();
        for (int k = 0; k < part->lineCount[0]; ++k) {
            CKScoreNoteLine* line = track->GetNoteLine(part->firstLine[0] + k, 0);
            // A measure counts as resting when its lines are marked like this; the measures keep
            // their lines and their length.
            line->kind = CKScoreNoteLine::kRest | CKScoreNoteLine::kMeasureRest;
        }
    }
    scope.view.lastSleepPartDelete = true;
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    // Measures 9 to 11 leave the visible list, 12 - 3 = 9, but stay in parts, where the last one
    // can still be looked up.
    EXPECT_EQ(track->visibleParts.size(), 9u);
    EXPECT_EQ(staff->layout.visiblePartCount, 9);
    EXPECT_EQ(track->parts[11]->barFlags, 0x2000000u);
}

TEST_F(SystemsAndPagesTest, PrintDropsLeadingAndTrailingSleepParts) {
    // Measures rest at both ends, and printing trims both without lastSleepPartDelete being set
    // here. Measures 2 to 10 remain.
    for (int p : {0, 1, 11}) {
        CKScorePart* part = track->parts[p].get();
        for (int k = 0; k < part->lineCount[0]; ++k)
            track->GetNoteLine(part->firstLine[0] + k, 0)->kind = CKScoreNoteLine::kRest | CKScoreNoteLine::kMeasureRest;
    }
    staff->layout.layoutFlags = StaffLayout::kPrint;
    staff->SetPrintLayout(0, 0, 1, 0, 3, 1);
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 2480, 3508), 1);
    EXPECT_EQ(track->visibleParts, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Measures 0, 1, 10 and 11 rest in the first voice; notes of the second voice keep a measure.
TEST_F(SystemsAndPagesTest, PrintCleanUpKeepsMeasuresWithSecondVoiceNotes) {
    // Trimming works inwards from each end and stops at the first measure with notes. A note in
    // measure 0 therefore also keeps the resting measure 1 behind it, while a note in measure 1
    // still lets measure 0 go.
    const struct {
        const char* what;
        int part;  // gets a half note in the second voice
        std::vector<int32_t> shown;
    } cases[] = {
        {"rests of both voices go at both ends", -1, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"the first measure stays", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"the second measure stays", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"the last measure stays", 11, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the staff and the track, since the rests and trimmed lists of the case before
        // would carry over.
        SetUp();
        for (int p : {0, 1, 10, 11}) {
            CKScorePart* part = track->parts[p].get();
            for (int k = 0; k < part->lineCount[0]; ++k)
                track->GetNoteLine(part->firstLine[0] + k, 0)->kind =
                    CKScoreNoteLine::kRest | CKScoreNoteLine::kMeasureRest;
        }
        // Voice index 1 is the second voice. The first voice of the measure goes on resting, so a
        // check of that voice alone would drop it.
        if (c.part >= 0) testsupport::AddLines(*track, c.part, 1, {{0, 480, 9}});
        staff->layout.layoutFlags = StaffLayout::kPrint;
        staff->SetPrintLayout(0, 0, 1, 0, 3, 1);
        ASSERT_EQ(notarix::RelayoutStaff(*staff, 2480, 3508), 1);
        EXPECT_EQ(track->visibleParts, c.shown);
    }
}

// 12 measures of 2000 ms; a measure prints when it meets the print range.
TEST_F(SystemsAndPagesTest, PrintRangeSplitShowsTheMeasuresOfTheRange) {
    // Measure n covers 2000n to 2000n + 2000 ms. The range 4000 to 10000 shows 2, 3 and 4, and
    // measure 5, which begins right at 10000, stays out; 4500 to 9000 cuts into 2 and 4 and shows
    // the same three. An end of -1 means up to the end of the song, and 30000 lies behind its
    // 24000 ms.
    const struct {
        int start;
        int end;
        int splitOff;  // printStyle entry 3
        std::vector<int32_t> parts;
    } cases[] = {
        {0, -1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {4000, 10000, 0, {2, 3, 4}},
        {4500, 9000, 0, {2, 3, 4}},
        {21000, -1, 0, {10, 11}},
        {30000, 40000, 0, {}},
        {4000, 10000, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        staff->layout.layoutFlags = StaffLayout::kPrint;
        staff->SetPrintLayout(0, 0, 1, 0, 3, c.splitOff);
        staff->printRangeStart = c.start;
        staff->printRangeEnd = c.end;
        notarix::RelayoutStaff(*staff, 2480, 3508);
        EXPECT_EQ(track->visibleParts, c.parts) << c.start << ".." << c.end;
        // No measure is left, so there is no first one to look at. Instead the pages are computed
        // and drawn, which must work with an empty visible list.
        if (c.parts.empty()) {
            NoteItemList page;
            scope.Use(page);
            for (const notarix::PrintPage& p : notarix::ComputePrintPages(*staff)) {
                const ItemBox rect{0, p.start - staff->layout.topMargin, 2480, p.start + p.height};
                staff->DrawPrintPage(&page, &page, 0, &rect);
            }
            continue;
        }
        EXPECT_EQ(staff->layout.visiblePartCount, static_cast<int>(c.parts.size()));
        EXPECT_EQ(track->GetVisiblePart(0)->index, c.parts.front());
    }
}

// The grade view keeps the measures that carry an asked bar-mark group on every shown track.
TEST_F(SystemsAndPagesTest, GradeViewSelectsMarkedMeasures) {
    CKScoreTrack* second = testsupport::AddTrackLike(*staff, *track);
    testsupport::FillAllParts(*second, {{0, 480, 6}});
    testsupport::ShowAll(*staff);
    // Group A is met in measure 2 by different bits on the two tracks, 0x40 and 0x1000, so the
    // bits need not be equal, just belong to the same group. A mask of 0 asks for nothing in
    // particular and keeps all measures.
    const struct {
        uint32_t groups;
        std::vector<int32_t> parts;
    } cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {0x1, {2}},          // group A; measure 5 lacks it on the second track
        {0x8, {7}},          // group D
        {0x1 | 0x8, {2, 7}},
        {0x10, {}},
    };
    for (const auto& c : cases) {
        // The case before has shortened the lists, so both are rebuilt in full. The flags set
        // below are the same in every round, and setting them again changes nothing.
        for (CKScoreTrack* t : {track, second}) t->BuildVisiblePartList(false);
        track->parts[2]->barFlags |= 0x40;
        second->parts[2]->barFlags |= 0x1000;
        track->parts[5]->barFlags |= 0x200;
        track->parts[7]->barFlags |= 0x80000;
        second->parts[7]->barFlags |= 0x10000;
        staff->gradeMarkGroups = c.groups;
        CKRelayoutPass pass(staff.get());
        pass.SelectGradeParts();
        for (CKScoreTrack* t : {track, second}) {
            EXPECT_EQ(t->visibleParts, c.parts) << c.groups;
            // The back reference from measure to position must match the shortened list on both
            // tracks; a measure left out holds -1.
            for (size_t v = 0; v < c.parts.size(); ++v) EXPECT_EQ(t->parts[c.parts[v]]->visibleIndex, int(v));
        }
        EXPECT_EQ(track->parts[1]->visibleIndex, c.groups == 0 ? 1 : -1);
    }
}

TEST_F(SystemsAndPagesTest, UkuleleTabSpreadsItsLines) {
    // The first entry names std::pair because bare braces would give the loop no element type to
    // deduce. At line space 10 a ukulele tab spreads its lines to 18, while the guitar tab keeps
    // 10.
    for (const auto& [flags, space] : {std::pair{0u, 10}, {CKBaseTrack::kGuitarTab, 10}, {CKBaseTrack::kUkuleleTab, 18}}) {
        track->flags = CKBaseTrack::kInitialFlags | flags;
        staff->ComputeTrackHeights(10);
        EXPECT_EQ(track->lineSpace, space) << flags;
    }
}

TEST_F(SystemsAndPagesTest, ManyShownTracksKeepALineSpace) {
    // Five tracks in a view of 800 by 600: the page gives up further courses, but the line space
    // must not shrink to 0.
    for (int k = 0; k < 4; ++k) testsupport::AddTrackLike(*staff, *track);
    testsupport::ShowAll(*staff);
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 800, 600), 1);
    EXPECT_GT(staff->layout.currentSize, 0);
    EXPECT_EQ(staff->layout.coursesPerPage, 1);
}

TEST_F(SystemsAndPagesTest, ManyCoursesOnScreen) {
    staff->layout.viewWidth = 1262;
    staff->layout.viewHeight = 695;
    staff->LayoutPages(6, 0, 0, 0);
    EXPECT_TRUE(staff->IsLargeCourseLayout());
    staff->LayoutPages(3, 0, 0, 0);
    EXPECT_FALSE(staff->IsLargeCourseLayout());
}

TEST_F(SystemsAndPagesTest, PrintReflowMeasuresDifferingRepeatsTogether) {
    // The relayout resets merged measures, so the merge is set up between the two halves.
    auto layOut = [&](uint32_t flags, int width, int height) {
        staff->layout.layoutFlags = flags;
        staff->layout.viewWidth = width;
        staff->layout.viewHeight = height;
        staff->layout.arrangedSize = 0;
        staff->LayoutPages(6, 0, 0, 0);
        notarix::CreateLayoutFonts(staff->layout);
    };
    staff->SetPrintLayout(0, 0, 0, 1, 3, 1);
    layOut(StaffLayout::kPrint, 2480, 3508);
    CKScorePart* part = track->parts[2].get();
    // Despite its name repeatCount holds the index of the second pass, so measure 2 also stands
    // for measure 6. With sameNotes at 0 the two passes differ, which is the case that needs more
    // room.
    part->repeatCount = 6;
    part->sameNotes = 0;
    part->barFlags |= 0x40 | 0x100;
    ASSERT_EQ(staff->ArrangeMeasures(nullptr), 1);
    EXPECT_EQ(staff->layout.keepPrintWidths, 1);
    EXPECT_EQ(part->printWidened, 1);
    // The widened measure gets at least 4 plus two line spaces of lead-in.
    EXPECT_GE(part->extraLeadIn, 4 + 2 * track->GetLineSpace());
    layOut(StaffLayout::kScreen, 1262, 695);
    ASSERT_EQ(staff->ArrangeMeasures(nullptr), 1);
    // The print widths must not outlive the print layout: arranging for the screen clears the mark
    // again.
    EXPECT_EQ(staff->layout.keepPrintWidths, 0);
}

TEST_F(SystemsAndPagesTest, RecordTracksTakeTheScoreWidths) {
    CKScoreTrack* record = testsupport::AddTrackLike(*staff, *track);
    // A single long note per measure differs from the half notes of the score, so equal widths can
    // only have been taken over.
    testsupport::FillAllParts(*record, {{0, 480, 11}});
    testsupport::ShowAll(*staff);
    staff->recordTrackCount = 1;
    ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    ASSERT_EQ(staff->partLen->ArrangeRecordTracks(), 1);
    for (int v = 0; v < 12; ++v) {
        EXPECT_EQ(record->GetVisiblePart(v)->width, track->GetVisiblePart(v)->width);
        // The record track folds the clef-change room of the score into its own lead-in.
        EXPECT_EQ(record->GetVisiblePart(v)->extraLeadIn,
                  track->GetVisiblePart(v)->extraLeadIn + track->GetVisiblePart(v)->clefChangeWidth);
    }
}

TEST_F(SystemsAndPagesTest, ArrangeNeedsTheFonts) {
    staff->layout.viewWidth = 1262;
    staff->layout.viewHeight = 695;
    staff->LayoutPages(6, 0, 0, 0);
    // LayoutPages sets sizes but makes no fonts, and no CreateLayoutFonts call follows here, so
    // arranging is refused with 0.
    EXPECT_EQ(staff->ArrangeMeasures(nullptr), 0);
}

class RepeatRunTest : public ::testing::Test {
protected:
    // Forty measures with the same single note and a lyric on every line, so any two of them match
    // until Spoil changes one.
    void SetUp() override {
        testsupport::SmallSongOptions options;
        options.measures = 40;
        staff = testsupport::MakeSmallSong(options);
        scope.Use(*staff);
        track = FirstTrack(*staff);
        testsupport::FillAllParts(*track, {{0, 480, 11}});
        for (auto& line : track->noteLines[0]) line->hasLyric = 1;
        testsupport::ShowAll(*staff);
    }
    // Makes the line of part p differ from every other.
    void Spoil(int p) { track->GetNoteLine(track->parts[p]->firstLine[0], 0)->duration = 479; }
    // Lists n consecutive measure indices: Range(10, 3) is {10, 11, 12}.
    static std::vector<int32_t> Range(int from, int n) {
        std::vector<int32_t> list;
        for (int k = 0; k < n; ++k) list.push_back(from + k);
        return list;
    }
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
};

TEST_F(RepeatRunTest, RunsNeedMoreThanThreePairs) {
    CKRelayoutPass pass(staff.get());
    pass.RecordRepeatRun(Range(0, 3), Range(10, 3));
    // Three pairs are too few, and the list of runs is not even created; it comes into being with
    // the first run that is kept.
    EXPECT_FALSE(pass.repeatRuns);
    pass.RecordRepeatRun(Range(0, 4), Range(10, 4));
    ASSERT_TRUE(pass.repeatRuns);
    ASSERT_EQ(pass.repeatRuns->size(), 1u);
    EXPECT_EQ((*pass.repeatRuns)[0]->partCount, 4);
    EXPECT_EQ((*pass.repeatRuns)[0]->secondStart, 10);
    EXPECT_EQ(pass.lastRunLength, 4);
}

TEST_F(RepeatRunTest, LongerRunReplacesTheTrailingOne) {
    CKRelayoutPass pass(staff.get());
    pass.RecordRepeatRun(Range(0, 5), Range(20, 5));
    // Seven pairs beat the five recorded last, so the entry is replaced, not added to.
    pass.RecordRepeatRun(Range(2, 7), Range(22, 7));
    ASSERT_EQ(pass.repeatRuns->size(), 1u);
    EXPECT_EQ((*pass.repeatRuns)[0]->firstStart, 2);
    EXPECT_EQ((*pass.repeatRuns)[0]->partCount, 7);
    // Set back by hand so that the length of the last run does not turn the next ones away. The
    // six pairs from 2 and 22 lie within the recorded seven and leave one entry; the run from 1 is
    // new and ends up before it.
    pass.lastRunLength = 3;
    pass.RecordRepeatRun(Range(2, 6), Range(22, 6));
    EXPECT_EQ(pass.repeatRuns->size(), 1u);
    pass.RecordRepeatRun(Range(1, 4), Range(21, 4));
    ASSERT_EQ(pass.repeatRuns->size(), 2u);
    EXPECT_EQ((*pass.repeatRuns)[0]->firstStart, 1);
    pass.ClearRepeatRuns();
    EXPECT_FALSE(pass.repeatRuns);
}

TEST_F(RepeatRunTest, FindRepeatInVerseNeedsSixPairs) {
    // The spoilt measures differ only in a line length, which the line-shape test sees.
    {
        CKRelayoutPass pass(staff.get());
        // The comparison of two measures is pluggable; the pass needs one before it searches.
        pass.canJoin = SameMeasureContent;
        // Measure 13 is the partner of measure 5, so the pairs 0/8 to 4/12 match and the run stops
        // at five, which is enough here.
        Spoil(8 + 5);
        EXPECT_EQ(pass.FindRepeatInVerse(0, 8), 1);
        ASSERT_TRUE(pass.repeatRuns);
        EXPECT_EQ((*pass.repeatRuns)[0]->partCount, 5);
        EXPECT_EQ((*pass.repeatRuns)[0]->secondStart, 8);
    }
    {
        CKRelayoutPass pass(staff.get());
        pass.canJoin = SameMeasureContent;
        // Measure 32 is the partner of 24. Just the four pairs 20/28 to 23/31 match, so nothing is
        // found and no list is created.
        Spoil(20 + 8 + 4);
        EXPECT_EQ(pass.FindRepeatInVerse(20, 8), 0);
        EXPECT_FALSE(pass.repeatRuns);
    }
}

TEST_F(RepeatRunTest, ExtendDropsAFirstPairWithoutLyric) {
    track->GetNoteLine(track->parts[0]->firstLine[0], 0)->hasLyric = 0;
    CKRelayoutPass pass(staff.get());
    std::vector<int32_t> first, second;
    // The ranges 0 to 9 and 20 to 29 would give ten pairs. Measure 0 has no lyric, so its pair
    // goes and nine remain, starting with 1 and 21.
    pass.ExtendRepeatRun(&first, 0, 10, &second, 20, 30, 1, 1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), 1);
    EXPECT_EQ(second.front(), 21);
    EXPECT_EQ(first.size(), 9u);
}

TEST_F(RepeatRunTest, JoinedRunsPrintOnce) {
    CKRelayoutPass pass(staff.get());
    pass.RecordRepeatRun(Range(0, 4), Range(4, 4));
    pass.JoinRepeatRuns();
    EXPECT_EQ(track->visibleParts.size(), 36u);
    // The first pass stays visible and notes the index of its partner, 4. The four second passes
    // are hidden, 40 - 4 = 36, so measure 8 moves up to position 4.
    EXPECT_EQ(track->parts[0]->repeatCount, 4);
    EXPECT_EQ(track->parts[4]->visibleIndex, -1);
    EXPECT_EQ(track->parts[8]->visibleIndex, 4);
}

// After joining, the grade selection keeps only the measures that carry an asked group.
TEST_F(RepeatRunTest, JoinedRunsKeepTheGradeSelection) {
    const struct {
        uint32_t groups;
        std::vector<int32_t> parts;
    } cases[] = {{0x1, {0, 1, 2, 3, 10}}, {0x8, {}}};  // the joined passes carry group A
    for (const auto& c : cases) {
        // Brings back the measures that the previous case has hidden.
        track->BuildVisiblePartList(false);
        track->parts[10]->barFlags |= 0x40;  // group A
        track->parts[5]->barFlags |= 0x40;   // group A, but the second pass of measure 1
        staff->gradeMarkGroups = c.groups;
        // The slots are reset before the join, so the last check of the loop shows that track 0 is
        // current again afterwards.
        staff->ResetCurrentTracks();
        CKRelayoutPass pass(staff.get());
        pass.RecordRepeatRun(Range(0, 4), Range(4, 4));
        pass.JoinRepeatRuns();
        EXPECT_EQ(track->visibleParts, c.parts) << c.groups;
        // Position 4 follows the four joined measures. Measure 5 carries a mark as well but does
        // not appear, since measure 1 stands for it.
        EXPECT_EQ(track->parts[10]->visibleIndex, c.parts.empty() ? -1 : 4) << c.groups;
        EXPECT_EQ(track->parts[0]->repeatCount, 4) << c.groups;
        EXPECT_EQ(staff->CurrentTrack(0), track) << c.groups;
    }
}

// A run inside a block already joined leaves the block as it is: each measure keeps the
// second pass it stands for.
TEST_F(RepeatRunTest, ARunInsideAJoinedBlockJoinsNothing) {
    track->BuildVisiblePartList(false);
    CKRelayoutPass pass(staff.get());
    pass.RecordRepeatRun(Range(0, 8), Range(8, 8));
    // Lets the shorter run be recorded beside the longer one; the next check makes sure that there
    // really are two.
    pass.lastRunLength = 3;
    pass.RecordRepeatRun(Range(1, 4), Range(5, 4));
    ASSERT_EQ(pass.repeatRuns->size(), 2u);
    pass.JoinRepeatRuns();
    // The second run would have tied measure 1 to 5 instead of 9. Measures 0 to 7 must keep their
    // partners 8 to 15.
    for (int p = 0; p < 8; ++p) EXPECT_EQ(track->parts[p]->repeatCount, p + 8) << p;
    std::vector<int32_t> shown = Range(0, 8);
    for (int p = 16; p < 40; ++p) shown.push_back(p);
    EXPECT_EQ(track->visibleParts, shown);
}

// A run from a second pass already joined leaves it hidden under its block, and the measures
// after it shown.
TEST_F(RepeatRunTest, ARunFromAJoinedSecondPassJoinsNothing) {
    track->BuildVisiblePartList(false);
    CKRelayoutPass pass(staff.get());
    pass.RecordRepeatRun(Range(0, 8), Range(8, 8));
    pass.lastRunLength = 3;
    pass.RecordRepeatRun(Range(8, 8), Range(16, 8));
    ASSERT_EQ(pass.repeatRuns->size(), 2u);
    pass.JoinRepeatRuns();
    // A value of -1 means no partner. Measure 8 is hidden under measure 0, so it may not become a
    // first pass itself, and measures 16 to 23 would vanish if it did.
    EXPECT_EQ(track->parts[8]->repeatCount, -1);
    std::vector<int32_t> shown = Range(0, 8);
    for (int p = 16; p < 40; ++p) shown.push_back(p);
    EXPECT_EQ(track->visibleParts, shown);
}

// A second pass outside the printed range is not printed, so nothing is joined to it.
TEST_F(RepeatRunTest, APassOutsideTheShownMeasuresIsNotJoined) {
    track->BuildVisiblePartList(false);
    track->visibleParts = Range(0, 6);
    // Keeps both sides in step: a measure that is not in visibleParts holds the position -1.
    for (int p = 6; p < 40; ++p) track->parts[p]->visibleIndex = -1;
    CKRelayoutPass pass(staff.get());
    pass.RecordRepeatRun(Range(0, 4), Range(4, 4));
    pass.JoinRepeatRuns();
    EXPECT_EQ(track->visibleParts, Range(0, 6));
    // Measure 4 is shown, but 6 and 7 of the same second pass are not. The run is turned down as a
    // whole, so even the pair 0/4 stays apart.
    EXPECT_EQ(track->parts[0]->repeatCount, -1);
}

TEST(SleepPartTest, RestOnlyMeasuresAreSleepParts) {
    testsupport::LayoutTestScope scope;
    auto staff = testsupport::MakeSmallSong();
    scope.Use(*staff);
    CKScoreTrack* track = FirstTrack(*staff);
    testsupport::AddLines(*track, 0, 0, {{0, 480, 11, CKScoreNoteLine::kRest | CKScoreNoteLine::kMeasureRest}});
    testsupport::AddLines(*track, 1, 0, {{0, 480, 11}});
    EXPECT_TRUE(IsSleepPart(track->parts[0].get()));
    EXPECT_FALSE(IsSleepPart(track->parts[1].get()));
    // A bar mark makes the measure worth showing although it still holds nothing but a rest.
    track->parts[0]->barFlags |= 0x200;
    EXPECT_FALSE(IsSleepPart(track->parts[0].get()));
}

// On a piano score the repeat lines of the upper staff reach the lower staff of their own system,
// the first system printed and the later ones alike.
TEST_F(SystemsAndPagesTest, PianoScoreRepeatLinesReachTheLowerStaffOfTheirSystem) {
    CKScoreTrack* lower = testsupport::AddTrackLike(*staff, *track);
    testsupport::FillAllParts(*lower, {{0, 480, 6}});
    testsupport::ShowAll(*staff);
    scope.view.pianoScore = true;
    staff->layout.layoutFlags = StaffLayout::kPrint;
    staff->SetPrintLayout(0, 0, 1, 0, 3, 0);
    notarix::RelayoutStaff(*staff, 2480, 3508);
    // Both conditions are needed for the checks below to mean anything: two staves in a system and
    // more than one system.
    ASSERT_GT(staff->layout.tracksPerSystem, 1);
    ASSERT_GT(track->systemStarts.size(), 1u);
    constexpr uint64_t kStartRepeat = 0x80 | 0x40;
    // Set after the relayout, so the flags cannot influence the widths. The first measure is left
    // without them.
    for (size_t v = 1; v < track->visibleParts.size(); ++v) track->GetVisiblePart(static_cast<int>(v))->barFlags |= kStartRepeat;

    NoteItemList page;
    scope.Use(page);
    const notarix::PrintPage first = notarix::ComputePrintPages(*staff).front();
    const ItemBox rect{0, first.start - staff->layout.topMargin, 2480, first.start + first.height};
    staff->DrawPrintPage(&page, &page, 0, &rect);
    const auto lines = Records(page, kNoteItemLine);
    const StaffLayout& layout = staff->layout;
    const int ox = layout.viewOrigin[0];
    const int oy = layout.viewOrigin[1];
    int checked = 0;
    for (int s : staff->courses) {
        // Where each staff of the system lies once both are placed for it.
        track->curSystem = lower->curSystem = s;
        const int top = track->SystemStaffTop(&layout, s) - oy;
        // Five staff lines have four gaps, so the bottom line lies four line spaces below the top
        // of the staff, with one more unit to cover it.
        const int bottom = lower->SystemStaffTop(&layout, s) + 4 * lower->GetLineSpace() + 1 - oy;
        // Skips measure 0, which got no repeat flags.
        for (int v = std::max(track->GetSystemStart(s), 1); v < track->GetSystemStart(s + 1); ++v) {
            const CKScorePart* measure = track->GetVisiblePart(v);
            // The repeat line stands behind the key signature, not at the left edge of the
            // measure.
            const int x = measure->x + measure->keySigWidth - ox;
            const bool found = std::any_of(lines.begin(), lines.end(), [&](const Rec& r) {
                return r.x[0] == x && r.x[1] == x && r.y[0] == top && r.y[1] == bottom;
            });
            EXPECT_TRUE(found) << "system " << s << " measure " << v;
            ++checked;
        }
    }
    // Guards against loops that find no measure and would pass without checking anything.
    EXPECT_GT(checked, 1);
}

}  // namespace
