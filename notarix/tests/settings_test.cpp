#include <gtest/gtest.h>

#include <string>

#include "engine/settings.h"
#include "midi/debug_trace.h"
#include "notarix.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { notarix::ResetSettings(); }
    void TearDown() override {
        SetDebugTraceHook(nullptr, nullptr);
        notarix::ResetSettings();
    }
};

void CollectLine(const char* line, void* user) { static_cast<std::string*>(user)->append(line); }

TEST_F(SettingsTest, StartValues) {
    const notarix::EngineSettings& s = notarix::Settings();
    EXPECT_TRUE(s.zoomMode);
    EXPECT_EQ(s.maxMeasuresPerLine, 5);
    EXPECT_TRUE(s.courseFit[0] && s.courseFit[1]);
    EXPECT_EQ(s.chordLetterSpacing, 1.0);
    EXPECT_EQ(s.lyricFontFace, "\xED\x83\x9C \xEB\x82\x98\xEB\xAC\xB4");
    EXPECT_EQ(s.chordFontFace, "Times New Roman");
    EXPECT_FALSE(s.fontPathSet);
}

TEST_F(SettingsTest, FontPathRejectsEmptyAndKeepsEarlierFolder) {
    std::string trace;
    SetDebugTraceHook(&CollectLine, &trace);
    EXPECT_EQ(NX_SetFontPath(u"/opt/fonts"), 0);
    EXPECT_EQ(trace, "--------------------------font path : /opt/fonts\r\n");
    EXPECT_EQ(NX_SetFontPath(nullptr), -1);
    EXPECT_EQ(NX_SetFontPath(u""), -1);
    EXPECT_EQ(notarix::Settings().fontPath, "/opt/fonts");
    EXPECT_TRUE(notarix::Settings().fontPathSet);
}

TEST_F(SettingsTest, FontPathKeepsLongFolderWhole) {
    std::u16string dir = u"/";
    for (int i = 0; i < 40; ++i) dir += u"folder-name/";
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
    EXPECT_EQ(slot.size(), 258u);
    notarix::StoreFaceName(slot, "Arial");
    EXPECT_EQ(slot, "Arial");
}

}  // namespace
