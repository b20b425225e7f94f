/*
 * Checks the settings that decide how the score is shown: font sizes, view modes, highlight bands,
 * styles, stored options and the grade strip. A test loads a song of three parts, changes a
 * setting through the interface and then looks at the staff, its layout or the process-wide
 * settings. Whether a change caused a new layout is read from NX_UpdateTime, which reports a page
 * to be drawn once and then stays at 0 until something changes; tests that expect no relayout
 * therefore draw the page first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine/settings.h"
#include "engine_fixture.h"
#include "score/score_track.h"
#include "tests/support/fake_measurer.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

// Three note tracks on channels 0, 1 and 2, eight 4/4 measures at 480 ticks per quarter.
std::string ThreeTracks() {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(15360);
    // The parts lie an octave apart, starting at 60, 48 and 36, and each rises a semitone a
    // measure.
    for (int channel = 0; channel < 3; ++channel) {
        auto& t = b.Track().Name("Part" + std::to_string(channel));
        for (int m = 0; m < 8; ++m) t.NoteOn(0, channel, 60 - 12 * channel + m, 100).NoteOff(1920, channel, 60 - 12 * channel + m);
    }
    return b.WriteTempFile("three_tracks");
}

class EngineViewSettingsTest : public StartedEngineTest {
protected:
    void Load() { ASSERT_EQ(NX_SetMidiFile(U16(ThreeTracks()).c_str(), 3, false, -1), 1); }
    static CKMidiEditor& Staff() { return *notarix::Engine()->Staff(); }
    // Font size of a slot (1-based) as the layout holds it.
    static int SlotSize(int slot) {
        const LOGFONTA* font = Staff().layout.fonts[slot - 1].Font();
        if (font == nullptr) return -1;
        // A negative height is the Windows way of giving the character height, so the sign is
        // dropped.
        return font->height < 0 ? -font->height : font->height;
    }
    // Whether the page must be rendered again: true after a relayout or rearrangement.
    static bool PageDirtyAfter() { return NX_UpdateTime(0, nullptr, nullptr) != 0; }

    testsupport::FakeMeasurer measurer_;
};

TEST_F(EngineViewSettingsTest, DynamicsIncrementSizesSlotsNineAndTen) {
    Load();
    // Each step adds a tenth of the base size, and slot 10 stays two steps behind slot 9.
    const struct {
        int steps;
        int slot9Steps;
        int slot10Steps;
    } cases[] = {{0, 0, -2}, {2, 2, 0}, {5, 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        NX_SetIncreaseDynMark(c.steps);
        NX_ResizeStaff(1024, 720);
        const FontInfo info = [] {
            FontInfo f{};
            NX_GetFontInfo(&f);
            return f;
        }();
        // Worked through for a textSize of 15: s is 18, and five steps give 18 + 90 / 10 = 27. For
        // a notationSize of 40 and no steps, slot 10 gets 40 - 80 / 10 = 32.
        const int s = static_cast<int>(info.textSize * 1.2);
        const int n = info.notationSize;
        EXPECT_EQ(SlotSize(9), s + c.slot9Steps * s / 10);
        EXPECT_EQ(SlotSize(10), n + c.slot10Steps * n / 10);
    }
}

TEST_F(EngineViewSettingsTest, FingerAndInfoIncrementsAndTheFaceTable) {
    Load();
    NX_SetIncreaseFinger(3);
    NX_SetIncreaseInfo(4);
    NX_ResizeStaff(1024, 720);
    FontInfo info{};
    NX_GetFontInfo(&info);
    // Whole-number division drops the rest: a textSize of 15 gives 15 + 45 / 10 = 19.
    EXPECT_EQ(SlotSize(11), info.textSize + 3 * info.textSize / 10);
    EXPECT_EQ(SlotSize(14), info.infoSize + 4 * info.infoSize / 10);
    EXPECT_EQ(SlotSize(1), info.notationSize);
    EXPECT_EQ(SlotSize(12), info.chordSize);
    EXPECT_EQ(SlotSize(3), info.lyricSize);
    const struct {
        int slot;
        const char* face;
        int weight;
        int italic;
    } faces[] = {{5, "MS Gothic", 700, 0}, {6, "MS Gothic,BoldItalic", 700, 0}, {9, "Times New Roman", 400, 2},
                 {11, "Times New Roman", 400, 0}, {12, "Times New Roman", 700, 0}, {13, "Batang", 700, 0}};
    for (const auto& f : faces) {
        const LOGFONTA* font = Staff().layout.fonts[f.slot - 1].Font();
        ASSERT_NE(font, nullptr) << f.slot;
        EXPECT_STREQ(font->faceName, f.face) << f.slot;
        EXPECT_EQ(font->weight, f.weight) << f.slot;
        EXPECT_EQ(font->italic, f.italic) << f.slot;
        // SlotSize hides the sign, so it is checked here: sizes are character heights, not cell
        // heights.
        EXPECT_LT(font->height, 0) << f.slot;
    }
}

TEST_F(EngineViewSettingsTest, RepeatedRelayoutsAddNoFontCacheEntries) {
    Load();
    NX_ResizeStaff(1024, 720);
    // The baseline is taken after one relayout has filled the cache; the hundred that follow must
    // find their fonts there.
    const size_t cached = notarix::Engine()->FontCacheSize();
    EXPECT_GT(cached, 0u);
    for (int i = 0; i < 100; ++i) NX_ResizeStaff(1024, 720);
    EXPECT_EQ(notarix::Engine()->FontCacheSize(), cached);
}

TEST_F(EngineViewSettingsTest, StaffViewModeSetter) {
    Load();
    EXPECT_FALSE(NX_SetStaffViewMode(3, true));  // the current mode
    // A fret other than 0, so that clearing it on the change of mode can be seen.
    Staff().guitarTabFret = 4;
    EXPECT_TRUE(NX_SetStaffViewMode(19, true));
    // Every track but the piano's left hand, which joins two of them.
    const auto merged = std::count_if(Staff().tracks.begin(), Staff().tracks.end(), [](const auto& t) { return t->mergedHand; });
    EXPECT_EQ(merged, 1);
    EXPECT_EQ(NX_GetVisibleTrackCnt(), static_cast<int>(Staff().tracks.size() - merged));
    EXPECT_EQ(Staff().guitarTabFret, 0);
    EXPECT_TRUE(NX_SetStaffViewMode(1, false));
    EXPECT_EQ(NX_GetVisibleTrackCnt(), 1);
    EXPECT_EQ(Staff().staffViewMode, 1);
}

TEST_F(EngineViewSettingsTest, AppliedViewModesResetThePagePositionWhenAsked) {
    Load();
    const struct {
        bool reset;
        int x, y;
    } cases[] = {{true, 0, 0}, {false, 40, 70}};
    // The second pass applies mode 19 again, and ApplyStaffViewMode still answers 1 where
    // NX_SetStaffViewMode refuses the current mode.
    for (const auto& c : cases) {
        Staff().layout.viewOrigin[0] = 40;
        Staff().layout.viewOrigin[1] = 70;
        ASSERT_EQ(notarix::Engine()->ApplyStaffViewMode(19, c.reset), 1);
        EXPECT_EQ(Staff().layout.viewOrigin[0], c.x) << c.reset;
        EXPECT_EQ(Staff().layout.viewOrigin[1], c.y) << c.reset;
    }
    Staff().layout.viewOrigin[1] = 70;
    // The interface call moves the page back to the top by itself.
    ASSERT_TRUE(NX_SetStaffViewMode(1, false));
    EXPECT_EQ(Staff().layout.viewOrigin[1], 0);
}

TEST_F(EngineViewSettingsTest, VisiblePartCountStopsAtTheFirstDerivedCopy) {
    Load();
    ASSERT_TRUE(NX_SetStaffViewMode(19, true));
    ASSERT_EQ(NX_GetVisiblePartCount(), 8);
    CKScoreTrack* second = Staff().VisibleTrack(1);
    CKScoreTrack* third = Staff().VisibleTrack(2);
    ASSERT_NE(third, nullptr);
    // The count is the largest among the shown tracks, 12 here against 8, but the scan ends at the
    // first track that has a source: once the second is marked, the 12 of the third is no longer
    // seen.
    third->visibleParts.resize(12, 0);
    EXPECT_EQ(NX_GetVisiblePartCount(), 12);
    second->sourceTrack = Staff().VisibleTrack(0);
    EXPECT_EQ(NX_GetVisiblePartCount(), 8);
    second->sourceTrack = nullptr;
    third->visibleParts.resize(8);
}

TEST_F(EngineViewSettingsTest, EachShownTrackGetsItsOwnHighlightBand) {
    Load();
    ASSERT_TRUE(NX_SetStaffViewMode(19, true));
    NX_UpdateTime(0, nullptr, nullptr);
    int count = 0;
    const WipeAreaTable* table = NX_GetCurWipeArea(500, &count, nullptr, nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(count, NX_GetVisibleTrackCnt());
    for (int i = 1; i < count; ++i) EXPECT_GE(table->top[i], table->bottom[i - 1]) << i;
}

TEST_F(EngineViewSettingsTest, SoundingTabNotesAreAppendedWithinTheCallersBlock) {
    Load();
    ASSERT_TRUE(NX_SetStaffViewMode(19, true));
    NX_UpdateTime(0, nullptr, nullptr);
    // start is the number of entries the caller says are already filled. From 0 and 5 new notes
    // are appended behind them; with a full block, a negative count or one far past the end,
    // nothing is added.
    const struct {
        int start;
        bool grows;
    } cases[] = {{0, true}, {5, true}, {NX_PLAY_NOTES, false}, {-1, false}, {1000, false}};
    for (const auto& c : cases) {
        PlayNoteInfo notes;
        std::memset(&notes, 0x7F, sizeof notes);
        int noteCount = c.start;
        int count = 0;
        ASSERT_NE(NX_GetCurWipeArea(500, &count, &noteCount, &notes), nullptr);
        EXPECT_EQ(noteCount > c.start, c.grows) << c.start;
        for (int i = std::max(c.start, 0); i < noteCount && i < NX_PLAY_NOTES; ++i) {
            EXPECT_GE(notes.fret[i], 0);
            EXPECT_GE(notes.string[i], 1);
            EXPECT_NE(notes.noteName[i][0], 0);
        }
        EXPECT_LE(noteCount, std::max(c.start, NX_PLAY_NOTES));
    }
}

TEST_F(EngineViewSettingsTest, OctaveSignsAndHymnLayoutReachTheStaff) {
    Load();
    NX_UpdateTime(0, nullptr, nullptr);
    NX_Set8vaShow(true);  // unchanged
    EXPECT_FALSE(PageDirtyAfter());
    NX_Set8vaShow(false);
    EXPECT_EQ(Staff().show8va, 0);
    EXPECT_EQ(Staff().layout.show8vaCopy, 0);
    EXPECT_TRUE(PageDirtyAfter());
    NX_SetHymnInfo(1, 0, 2);
    EXPECT_TRUE(Staff().IsHymnLayout());
    EXPECT_TRUE(PageDirtyAfter());
    NX_SetHymnInfo(1, 0, 2);
    EXPECT_FALSE(PageDirtyAfter());
}

TEST_F(EngineViewSettingsTest, TabFretGoesToTheSlotItsHighBitsName) {
    // The high hex digit picks the slot, 0 for guitar and 1 or 2 for ukulele, and the low digit is
    // the fret: 0x25 sets the ukulele to 5. Nothing is reset between rows, so each also shows the
    // fret left by the earlier ones.
    const struct {
        int value;
        int guitar;
        int ukulele;
    } cases[] = {{0x13, 0, 3}, {3, 3, 3}, {0x25, 3, 5}, {0x07, 7, 5}};
    for (const auto& c : cases) {
        NX_SetTabFret(c.value);
        EXPECT_EQ(Staff().guitarTabFret, c.guitar) << c.value;
        EXPECT_EQ(Staff().ukuleleTabFret, c.ukulele) << c.value;
    }
}

TEST_F(EngineViewSettingsTest, UnchangedStyleSettersDoNotRelayout) {
    Load();
    NX_UpdateTime(0, nullptr, nullptr);
    EXPECT_FALSE(PageDirtyAfter());
    // These values are already in force. The drawing above used up the mark, so a relayout caused
    // by one of the four calls would show.
    NX_SetViewStyle(0);
    NX_SetStaffStyle(1, 0);
    NX_SetNoteScaleType(1);
    NX_SetBallanceNote(false);
    EXPECT_FALSE(PageDirtyAfter());
    NX_SetViewStyle(1);
    EXPECT_TRUE(PageDirtyAfter());
    EXPECT_EQ(Staff().styleOptions[StyleOption::ViewStyle], 1);
    NX_SetNoteScaleType(2);
    EXPECT_TRUE(PageDirtyAfter());
    EXPECT_EQ(Staff().styleOptions[StyleOption::NoteScale], 2);
}

TEST_F(EngineViewSettingsTest, StoredValuesReachTheStaffAndTheProcess) {
    NX_SetRegion(1);
    EXPECT_EQ(Staff().languageId, 0x409);
    // A region without a language of its own leaves the one set before.
    NX_SetRegion(7);
    EXPECT_EQ(Staff().languageId, 0x409);
    NX_SetColor(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(Staff().displayColour1, 1u);
    EXPECT_EQ(Staff().displayColour6, 6u);
    NX_ShowAllPartNo(1);
    EXPECT_EQ(NX_IsAllPartNoVisible(), 1);
    NX_SetAutoCourseCnt(true);
    EXPECT_TRUE(notarix::Settings().autoCourses);
    EXPECT_FALSE(notarix::Settings().courseFit[0]);
    NX_SetAutoCourseCnt(false);
    NX_SetPianoMode(0);
    EXPECT_FALSE(notarix::Settings().pianoMode);
    EXPECT_TRUE(notarix::Settings().pianoScore);
    EXPECT_EQ(notarix::Settings().pianoTopMargin, 25);
    EXPECT_DOUBLE_EQ(notarix::Settings().chordLetterSpacing, 1.2);
    // Set before the load, so that the score built by it takes the value over; 0 ends up as 32.
    NX_SetStaffBaseDenom(0);
    Load();
    EXPECT_EQ(Staff().scoreData->baseDenominator, 32);
}

TEST_F(EngineViewSettingsTest, AFixedLineCountBelowOneLaysOutOneLine) {
    Load();
    EXPECT_EQ(NX_SetFixedCourseCntMode(1, 0), 0);
    EXPECT_GT(NX_ResizeStaff(1024, 720), 0);
    EXPECT_GE(Staff().layout.coursesPerPage, 1);
}

TEST_F(EngineViewSettingsTest, SizeRatesRelayoutWithTheirNewSizes) {
    Load();
    NX_ResizeStaff(1024, 720);
    FontInfo before{};
    NX_GetFontInfo(&before);
    // No NX_ResizeStaff follows, so the setter has to lay out again by itself for the new size to
    // show.
    NX_SetLyricSizeRate(2.0f);
    FontInfo after{};
    NX_GetFontInfo(&after);
    EXPECT_GT(after.lyricSize, before.lyricSize);
}

TEST_F(EngineViewSettingsTest, GradeViewRestoresTheScreenLayout) {
    Load();
    int width = -1;
    EXPECT_GE(NX_SetGradeViewMode(&width, 0, nullptr, 10), 0);
    EXPECT_GT(width, 0);
    // The grade view lasts only as long as the call: on return the layout is the screen's again,
    // and the page has to be drawn anew.
    EXPECT_FALSE(Staff().layout.IsGradeView());
    EXPECT_EQ(Staff().layout.gradeViewMode, 0);
    // -7 marks an entry that was not written.
    int measures[4] = {-7, -7, -7, -7};
    int values[4] = {-7, -7, -7, -7};
    NX_GetGradePartInfos(measures, values, 0);
    EXPECT_EQ(measures[0], -7);
    EXPECT_GT(NX_UpdateTime(0, nullptr, nullptr), 0);
}

TEST_F(EngineViewSettingsTest, GradeSectionsAreCopiedUpToTheCallersRoom) {
    Load();
    CKScoreTrack* first = Staff().VisibleTrack(0);
    ASSERT_NE(first, nullptr);
    std::vector<int32_t> grades(first->notes.size(), 0);
    ASSERT_GE(grades.size(), 3u);
    grades[0] = grades[1] = grades[2] = 80;  // the notes of measures 0, 1 and 2
    // The grades go to the track directly; the call below passes none and so uses these held ones.
    // Three graded notes, one a measure, make three sections.
    first->BuildGradeLists(grades.data(), static_cast<int>(grades.size()));
    int width = 0;
    ASSERT_EQ(NX_SetGradeViewMode(&width, 0, nullptr, 0), 3);
    const struct {
        int max;
        int copied;
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {6, 3}};
    for (const auto& c : cases) {
        // Six entries for three sections: a write past max or past the last section would replace
        // a -7.
        std::vector<int> measures(6, -7), values(6, -7);
        NX_GetGradePartInfos(measures.data(), values.data(), c.max);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(measures[i] != -7, i < c.copied) << c.max << " " << i;
            EXPECT_EQ(values[i] != -7, i < c.copied) << c.max << " " << i;
        }
        if (c.copied > 0) {
            EXPECT_EQ(measures[0], 1);  // 1-based measure numbers
        }
    }
    std::vector<int> measures(3, -7);
    // With one of the two arrays missing, the other is not written either.
    NX_GetGradePartInfos(measures.data(), nullptr, 3);
    EXPECT_EQ(measures[0], -7);
    // A count below one hands no grades: the held ones stay.
    const int ungraded[1] = {0};
    EXPECT_EQ(NX_SetGradeViewMode(&width, INT32_MIN, ungraded, 10), 3);
    EXPECT_EQ(NX_SetGradeViewMode(&width, 0, ungraded, 10), 3);
}

TEST_F(EngineViewSettingsTest, GradesGivenThroughTheInterfaceMakeSectionsOnTheStrip) {
    Load();
    const int notes = static_cast<int>(Staff().VisibleTrack(0)->notes.size());
    ASSERT_GE(notes, 6);
    // Notes left at 0 make no section, and neither does -100, so 90 and 60 give the two expected
    // below.
    std::vector<int32_t> grades(notes, 0);
    grades[1] = 90;
    grades[4] = 60;
    grades[5] = -100;  // not graded
    int width = 0;
    ASSERT_EQ(NX_SetGradeViewMode(&width, notes, grades.data(), 12), 2);
    int measures[2] = {0, 0};
    int values[2] = {0, 0};
    NX_GetGradePartInfos(measures, values, 2);
    // Notes 1 and 4 lie in measures 1 and 4 counted from 0, which are numbers 2 and 5 here.
    EXPECT_EQ(measures[0], 2);
    EXPECT_EQ(measures[1], 5);
    EXPECT_LT(values[0], values[1]);
    EXPECT_LT(values[1], width);
    // The held grades serve the next strip; fewer grades than notes grade the first ones.
    EXPECT_EQ(NX_SetGradeViewMode(&width, 0, nullptr, 12), 2);
    // Just the first two grades are used, 0 and 90, so the section of measure 5 is gone.
    EXPECT_EQ(NX_SetGradeViewMode(&width, 2, grades.data(), 12), 1);
}

// The strip holds the first shown track alone; the shown tracks come back afterwards.
TEST_F(EngineViewSettingsTest, GradeStripShowsTheFirstTrackAlone) {
    Load();
    ASSERT_TRUE(NX_SetStaffViewMode(19, true));  // every track
    ASSERT_GE(Staff().VisibleTrackCount(false), 2);
    const std::vector<int> shown = Staff().auxList;
    CKScoreTrack* second = Staff().VisibleTrack(1);
    // More grades than the eight notes of a part; the surplus must not spill over into the second
    // track.
    std::vector<int> grades(64, 70);
    ASSERT_GE(second->notes.size(), 1u);
    int width = 0;
    EXPECT_GT(NX_SetGradeViewMode(&width, static_cast<int>(grades.size()), grades.data(), 10), 0);
    EXPECT_EQ(Staff().auxList, shown);
    EXPECT_FALSE(Staff().VisibleTrack(0)->gradeNotes.empty());
    EXPECT_TRUE(second->gradeNotes.empty());
    EXPECT_TRUE(second->gradeParts.empty());
    EXPECT_GT(NX_UpdateTime(0, nullptr, nullptr), 0);
}

TEST_F(EngineViewSettingsTest, GradeSpacingIsTheStripsLineSpace) {
    Load();
    for (int spacing : {8, 12, 16}) {
        int width = 0;
        NX_SetGradeViewMode(&width, 0, nullptr, spacing);
        EXPECT_EQ(Staff().layout.currentSize, spacing);
    }
}

}  // namespace
