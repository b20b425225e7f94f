#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "page_records.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 600;
constexpr int kStaffLineValue = 5;
// The both-hands practice mode: every score track is paired with a record track.
constexpr int kPracticeEditMode = 7;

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
    // Opens the demo song the way a practice run does: edit mode and overwrite state first.
    void OpenForPractice(int overwriteState, int editMode) {
        NX_ResizeStaff(kViewWidth, viewHeight_);
        NX_SetRtEditMode(editMode);
        NX_SetRtOverWritePlayState(overwriteState);
        const std::string path = testsupport::TestDataDir() + "/demo.mid";
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, editMode != 0, -1), 1);
    }
    void OpenForPractice(int overwriteState) {
        OpenForPractice(overwriteState, overwriteState != 0 ? kPracticeEditMode : 0);
    }
    static const CKMidiEditor& Staff() { return *notarix::Engine()->Staff(); }

    int viewHeight_ = kViewHeight;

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

TEST_F(PracticePageLayoutTest, HiddenRecordStaffKeepsItsRoom) {
    // State 1 lays out as state 2 does, so the score does not move when the record staff appears.
    ASSERT_NO_FATAL_FAILURE(OpenForPractice(2));
    const int pairedSpace = Staff().layout.currentSize;
    const int pairedHeight = Staff().layout.systemHeight;
    ASSERT_NO_FATAL_FAILURE(OpenForPractice(1));
    EXPECT_EQ(Staff().layout.currentSize, pairedSpace);
    EXPECT_EQ(Staff().layout.systemHeight, pairedHeight);
}

TEST_F(PracticePageLayoutTest, PairedRecordStavesKeepTheLineSpaceOfShownOnes) {
    // A score staff paired with its record staff (shown, or hidden and keeping its room) is as
    // large as when both staves are shown unpaired: one system holds both either way. At these
    // heights counting the pair as two courses would make the staves smaller.
    NX_SetMaxHeight(278);
    for (int height : {720, 900}) {
        SCOPED_TRACE(height);
        viewHeight_ = height;
        ASSERT_NO_FATAL_FAILURE(OpenForPractice(0, kPracticeEditMode));
        ASSERT_EQ(Staff().VisibleTrackCount(false), 4);
        const int unpairedSpace = Staff().layout.currentSize;
        const int unpairedFont = Staff().layout.noteFontSize;
        const int unpairedCourses = Staff().layout.coursesPerPage;
        for (int state : {1, 2}) {
            SCOPED_TRACE(state);
            ASSERT_NO_FATAL_FAILURE(OpenForPractice(state));
            ASSERT_EQ(Staff().VisibleTrackCount(false), 4);
            EXPECT_EQ(Staff().layout.currentSize, unpairedSpace);
            EXPECT_EQ(Staff().layout.noteFontSize, unpairedFont);
            EXPECT_EQ(Staff().layout.coursesPerPage, unpairedCourses);
            ExpectPageInView();
        }
    }
}

}  // namespace
