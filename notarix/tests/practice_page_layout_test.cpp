#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "page_records.h"
#include "score/score_track.h"
#include "tests/support/piano_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 600;
constexpr int kStaffLineValue = 5;
// The both-hands practice mode: every score track is paired with a record track.
constexpr int kPracticeEditMode = 7;
// The piano song's measures: 4/4 at 120 beats a minute.
constexpr int kMeasureMs = 2000;
constexpr int kLongMeasures = 30;
// A 3/4 measure at 120 beats a minute.
constexpr int kDottedMeasureMs = 1500;

// Texts as high as their size and half as wide per unit, as a screen font measures them.
int SizedMeasure(const char16_t* text, int size, int, int, int* width, int* height) {
    int units = 0;
    while (text != nullptr && text[units] != 0) ++units;
    if (width != nullptr) *width = units * size / 2;
    if (height != nullptr) *height = size;
    return 1;
}

class PracticePageLayoutTest : public StartedEngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartedEngineTest::SetUp());
        NX_SetCallback(&SizedMeasure);
    }
    // Opens the song the way a practice run does: edit mode and overwrite state first.
    void OpenForPractice(int overwriteState, int editMode) {
        NX_ResizeStaff(viewWidth_, viewHeight_);
        NX_SetRtEditMode(editMode);
        NX_SetRtOverWritePlayState(overwriteState);
        ASSERT_EQ(NX_SetMidiFile(U16(song_).c_str(), 3, editMode != 0, -1), 1);
    }
    // Opens the song as the song view does after practice.
    void OpenSongView() {
        NX_SetStaffViewMode(3, false);
        ASSERT_NO_FATAL_FAILURE(OpenForPractice(0, 0));
    }
    void OpenForPractice(int overwriteState) {
        OpenForPractice(overwriteState, overwriteState != 0 ? kPracticeEditMode : 0);
    }
    static const CKMidiEditor& Staff() { return *notarix::Engine()->Staff(); }

    int viewWidth_ = kViewWidth;
    int viewHeight_ = kViewHeight;
    std::string song_ = testsupport::TestDataDir() + "/demo.mid";

    // The page's systems fit the view and every text and staff line of the first page lies in it.
    void ExpectPageInView() const {
        const StaffLayout& layout = Staff().layout;
        EXPECT_GE(Staff().centreOffset, 0);
        EXPECT_LE(layout.coursesPerPage * layout.systemHeight + layout.topMargin + layout.bottomMargin,
                  viewHeight_);
        int staffLines = 0;
        for (const pagerecords::Record& r : pagerecords::FirstPageRecords()) {
            if (r.kind == kNoteItemText) {
                EXPECT_GE(r.y[0], 0) << "text above the view";
            }
            if (r.kind != kNoteItemBeam || r.value != kStaffLineValue) continue;
            ++staffLines;
            EXPECT_GE(r.y[0], 0);
            EXPECT_LT(r.y[0], viewHeight_);
        }
        EXPECT_GT(staffLines, 0);
    }
};

TEST_F(PracticePageLayoutTest, PageStaysInViewWithPairedRecordTracks) {
    // Note sizes as the host's size control sends them: its smallest, its default and its largest.
    const int maxHeights[] = {105, 278, 695};
    for (int state : {0, 1, 2}) {
        SCOPED_TRACE(state);
        ASSERT_NO_FATAL_FAILURE(OpenForPractice(state));
        {
            SCOPED_TRACE("opened");
            ExpectPageInView();
        }
        for (int maxHeight : maxHeights) {
            SCOPED_TRACE(maxHeight);
            NX_SetMaxHeight(maxHeight);
            NX_ResizeStaff(kViewWidth, viewHeight_);
            ExpectPageInView();
        }
        NX_SetIncreaseFont(3, 3, 3);
        NX_ResizeStaff(kViewWidth, viewHeight_);
        SCOPED_TRACE("larger text");
        ExpectPageInView();
        NX_SetIncreaseFont(0, 0, 0);
    }
}

TEST_F(PracticePageLayoutTest, PracticeStavesAreAsLargeAsTheSongView) {
    // Views of the program's score at 1600x900 and 1366x768, with the keyboard shown and hidden.
    const std::pair<int, int> views[] = {{1427, 662}, {1353, 549}, {1427, 790}, {1353, 658}};
    // The note sizes of the host's default and largest size setting.
    const int maxHeights[] = {278, 695};
    song_ = testsupport::TestDataDir() + "/../fixtures/hands/hands_dotted_34.mid";
    struct Run {
        const char* name;
        int overwriteState;
        int editMode;
    };
    const Run runs[] = {{"both hands", 1, kPracticeEditMode}, {"both hands result", 2, kPracticeEditMode},
                        {"right hand", 0, 1}};
    for (const auto& [width, height] : views) {
        for (int maxHeight : maxHeights) {
            SCOPED_TRACE(testing::Message() << width << "x" << height << " max " << maxHeight);
            viewWidth_ = width;
            viewHeight_ = height;
            NX_SetMaxHeight(maxHeight);
            ASSERT_NO_FATAL_FAILURE(OpenSongView());
            ASSERT_EQ(Staff().VisibleTrackCount(false), 2);
            const StaffLayout song = Staff().layout;
            for (const Run& run : runs) {
                SCOPED_TRACE(run.name);
                ASSERT_NO_FATAL_FAILURE(OpenForPractice(run.overwriteState, run.editMode));
                EXPECT_GE(Staff().layout.currentSize, song.currentSize);
                EXPECT_GE(Staff().layout.noteFontSize, song.noteFontSize);
                ExpectPageInView();
            }
            // While a run plays the record staves are hidden: they take no room on the page.
            ASSERT_NO_FATAL_FAILURE(OpenForPractice(1));
            ASSERT_EQ(Staff().VisibleTrackCount(false), 4);
            EXPECT_EQ(Staff().layout.systemHeight, song.systemHeight);
            EXPECT_EQ(Staff().layout.coursesPerPage, song.coursesPerPage);
        }
    }
}

TEST_F(PracticePageLayoutTest, RecordStavesTakeTheirRoomWhenTheyShow) {
    // A run stopped before it played anything shows its record staves without a new opening.
    song_ = testsupport::TestDataDir() + "/../fixtures/hands/hands_dotted_34.mid";
    ASSERT_NO_FATAL_FAILURE(OpenForPractice(2));
    const StaffLayout shown = Staff().layout;
    ASSERT_NO_FATAL_FAILURE(OpenForPractice(1));
    ASSERT_LT(Staff().layout.systemHeight, shown.systemHeight);
    NX_SetRtOverWritePlayState(2);
    EXPECT_EQ(Staff().layout.currentSize, shown.currentSize);
    EXPECT_EQ(Staff().layout.systemHeight, shown.systemHeight);
    EXPECT_EQ(Staff().layout.coursesPerPage, shown.coursesPerPage);
    ExpectPageInView();
}

TEST_F(PracticePageLayoutTest, PairedRecordStavesKeepTheLineSpaceOfShownOnes) {
    // A score staff paired with its record staff (shown, or hidden and taking no room) is no
    // smaller than when both staves are shown unpaired: one system holds both. At these heights
    // counting the pair as two courses would make the staves smaller.
    NX_SetMaxHeight(278);
    for (int height : {720, 900}) {
        SCOPED_TRACE(height);
        viewHeight_ = height;
        ASSERT_NO_FATAL_FAILURE(OpenForPractice(0, kPracticeEditMode));
        ASSERT_EQ(Staff().VisibleTrackCount(false), 4);
        const int unpairedSpace = Staff().layout.currentSize;
        const int unpairedFont = Staff().layout.noteFontSize;
        for (int state : {1, 2}) {
            SCOPED_TRACE(state);
            ASSERT_NO_FATAL_FAILURE(OpenForPractice(state));
            ASSERT_EQ(Staff().VisibleTrackCount(false), 4);
            EXPECT_GE(Staff().layout.currentSize, unpairedSpace);
            EXPECT_GE(Staff().layout.noteFontSize, unpairedFont);
            ExpectPageInView();
        }
    }
}

TEST_F(PracticePageLayoutTest, PagesFollowTheCursorToTheLastMeasure) {
    const std::string path = testing::TempDir() + "/three_pages.mid";
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoSong(kLongMeasures)));
    song_ = path;
    // Every measure's start as "Next Bar" goes, the last moment, then back to the start and a
    // seek to the end.
    std::vector<int> times;
    for (int m = 0; m < kLongMeasures; ++m) times.push_back(m * kMeasureMs);
    times.insert(times.end(), {kLongMeasures * kMeasureMs - 1, 0, kLongMeasures * kMeasureMs});
    for (const bool result : {false, true}) {
        SCOPED_TRACE(result ? "result view" : "song view");
        if (result) {
            ASSERT_NO_FATAL_FAILURE(OpenForPractice(2));
        } else {
            ASSERT_NO_FATAL_FAILURE(OpenSongView());
        }
        const CKScoreTrack* first = Staff().VisibleTrack(0);
        ASSERT_NE(first, nullptr);
        const int perPage = Staff().layout.coursesPerPage;
        // At this size the result view shows one course of paired staves a page.
        if (result) {
            ASSERT_EQ(perPage, 1);
        }
        ASSERT_GE(static_cast<int>(first->systemStarts.size()), 3 * perPage);
        for (int time : times) {
            const int measure = std::min(time / kMeasureMs, kLongMeasures - 1);
            SCOPED_TRACE(testing::Message() << "measure " << measure + 1 << " at " << time << " ms");
            int x = 0, y = 0;
            NX_UpdateTime(time, &x, &y);
            // The cursor is drawn in the slot of its system: that slot shows the system.
            const int system = first->GetSystemOfPart(measure);
            const std::vector<int>& courses = Staff().courses;
            const size_t slot = static_cast<size_t>(system % perPage);
            EXPECT_EQ(slot < courses.size() ? courses[slot] : -1, system);
            // And the page handed out holds the notes of the cursor's measure.
            bool measureShown = false;
            for (int i = 0; i < NX_GetScorePage() && !measureShown; ++i) {
                NoteItem item;
                NX_GetNoteItem(i, &item, 0);
                measureShown = item.kind == kNoteItemGlyph && item.id1 >= measure * kMeasureMs &&
                               item.id1 < (measure + 1) * kMeasureMs;
            }
            EXPECT_TRUE(measureShown);
        }
    }
}

// The page records as placed drawings, in an order that does not depend on the drawing order.
std::vector<std::array<int, 7>> SortedPageRecords() {
    std::vector<std::array<int, 7>> out;
    for (int i = 0; i < NX_GetScorePage(); ++i) {
        NoteItem item;
        NX_GetNoteItem(i, &item, 0);
        out.push_back({item.kind, item.text[0], item.x[0], item.y[0], item.x[1], item.y[1],
                       static_cast<int>(item.colour)});
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(PracticePageLayoutTest, ARunRedrawsTheRecordStaffAsThePageDrawsIt) {
    // Right hand in G major and 3/4: while nothing is played the record staff keeps its key and
    // time signatures, rests and bar lines, as a whole page draws them.
    song_ = testsupport::TestDataDir() + "/../fixtures/hands/hands_dotted_34.mid";
    ASSERT_NO_FATAL_FAILURE(OpenForPractice(0, 1));
    CNotarix& engine = *notarix::Engine();
    int x = 0, y = 0;
    NX_UpdateTime(0, &x, &y);
    ASSERT_EQ(engine.StartRecording(true, 0, false), 1);
    // The recorder's cycles, with the page following the time as the host asks for it, through
    // the first system of two measures: the first one's notes are missed.
    ASSERT_EQ(Staff().VisibleTrack(0)->GetSystemOfPart(1), 0);
    const int end = 2 * kDottedMeasureMs - 100;
    for (int time = 0; time <= end; time += 100) {
        engine.SetSongTime(time);
        engine.RunRecorderCycle();
        NX_UpdateTime(time, &x, &y);
    }
    const auto redrawn = SortedPageRecords();
    engine.RenderPage(end);
    EXPECT_EQ(redrawn, SortedPageRecords());
}

}  // namespace
