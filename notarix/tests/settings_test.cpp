/*
 * Drives the process-wide settings through the public setters and reads them back from the
 * settings object the engine uses. That object outlives a test, so the fixture resets it before
 * and after each one. The zoom test goes one step further: it hands the same object to a staff, so
 * a later setter call changes the layout without another handover.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "midi/debug_trace.h"
#include "notarix.h"
#include "score/score_track.h"
#include "tests/support/song_fixture.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { notarix::ResetSettings(); }
    void TearDown() override {
        // The hook may still point at a string local to the finished test body, so it is cleared
        // before anything else can trace.
        SetDebugTraceHook(nullptr, nullptr);
        notarix::ResetSettings();
    }
};

void CollectLine(const char* line, void* user) { static_cast<std::string*>(user)->append(line); }

// Zoom is on from the start: a screen of many courses lifts a staff with large text by a line
// space until the host turns zoom off.
TEST_F(SettingsTest, ZoomStartsOnAndLiftsLargeTextStavesOfManyCourses) {
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong();
    staff->UseViewSettings(&notarix::Settings());  // as the engine does
    CKScoreTrack* track = testsupport::FirstTrack(*staff);
    track->textSize = 18;
    track->topFactor = 6;
    StaffLayout& layout = staff->layout;
    layout.layoutFlags = StaffLayout::kScreen | StaffLayout::kManyCourses;
    const int zoomed = track->GetStaffTopY(&layout);
    NX_SetZoomMode(false);
    EXPECT_EQ(track->GetStaffTopY(&layout), zoomed + track->GetLineSpace());
    // With a line space of 0 the equality above would hold even if zoom did nothing.
    EXPECT_GT(track->GetLineSpace(), 0);
}

TEST_F(SettingsTest, FontPathRejectsEmptyAndKeepsEarlierFolder) {
    std::string trace;
    SetDebugTraceHook(&CollectLine, &trace);
    EXPECT_EQ(NX_SetFontPath(u"/opt/fonts"), 0);
    EXPECT_EQ(trace, "--------------------------font path : /opt/fonts\r\n");
    EXPECT_EQ(NX_SetFontPath(nullptr), -1);
    EXPECT_EQ(NX_SetFontPath(u""), -1);
    // Both refused calls return -1 and leave the earlier folder and its flag as they were.
    EXPECT_EQ(notarix::Settings().fontPath, "/opt/fonts");
    EXPECT_TRUE(notarix::Settings().fontPathSet);
}

TEST_F(SettingsTest, FontPathKeepsLongFolderWhole) {
    std::u16string dir = u"/";
    for (int i = 0; i < 40; ++i) dir += u"folder-name/";
    // The path is 1 + 40 * 12 = 481 ASCII characters, so its UTF-16 and stored lengths can be
    // compared directly.
    ASSERT_EQ(NX_SetFontPath(dir.c_str()), 0);
    EXPECT_EQ(notarix::Settings().fontPath.size(), dir.size());
}

TEST_F(SettingsTest, SettersIgnoreOutOfRangeValues) {
    struct Case {
        int maxParts;
        int expectedMax;
        int lang;
        int expectedLang;
    } cases[] = {{0, 5, 5, 0}, {7, 7, 4, 4}, {-3, 5, -1, 0}, {1, 1, 2, 2}};
    for (const Case& c : cases) {
        // Each row starts from the reset state, so a refused value is not compared with what the
        // row before it stored.
        notarix::ResetSettings();
        NX_SetMaxPartCnt(c.maxParts);
        NX_SetLyricLang(c.lang);
        EXPECT_EQ(notarix::Settings().maxMeasuresPerLine, c.expectedMax) << c.maxParts;
        EXPECT_EQ(notarix::Settings().lyricLang, c.expectedLang) << c.lang;
    }
    NX_SetZoomMode(false);
    EXPECT_FALSE(notarix::Settings().zoomMode);
}

TEST_F(SettingsTest, FaceNameCutAtCharacterBoundary) {
    std::string face;
    for (int i = 0; i < 100; ++i) face += "\xED\x95\x9C";  // 300 bytes of three-byte characters
    std::string slot;
    notarix::StoreFaceName(slot, face);
    // 258 is 86 whole characters of three bytes; a cut at 259 or 260 would leave part of a
    // character at the end.
    EXPECT_EQ(slot.size(), 258u);
    notarix::StoreFaceName(slot, "Arial");
    EXPECT_EQ(slot, "Arial");
}

}  // namespace
