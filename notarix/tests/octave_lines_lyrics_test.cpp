#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/midi_staff.h"
#include "layout/text_measure.h"
#include "page_records.h"
#include "score/score_track.h"
#include "tests/support/demo_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

constexpr uint32_t kOctaveColour = 0x3355AA;
constexpr int kLyricLineTag = 2;
constexpr int kGlyphWidth = 10;
constexpr int kGlyphHeight = 20;
constexpr int kUnitWidth = 10;

// Glyphs 10 x 20; texts 10 a unit wide and as tall as their size, as the program's measurer
// answers them.
int MeasureAsTheProgram(const char16_t* text, int size, int fontId, int, int* width, int* height) {
    const int units = text != nullptr ? static_cast<int>(std::u16string(text).size()) : 0;
    *width = fontId == 0 ? kGlyphWidth : kUnitWidth * units;
    *height = fontId == 0 ? kGlyphHeight : size;
    return 1;
}

struct Box {
    int left, top, right, bottom;
};

bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

struct PageBoxes {
    std::vector<Box> octave;  // each dash and hook, with a label's height above it
    std::vector<Box> lyrics;
    int octaveLabels = 0;
};

// The demo song, whose melody carries the lyrics: shifted down a minor seventh or more, its
// lowest notes are written an octave up under an octave-below sign.
class OctaveLinesLyricsTest : public StartedEngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartedEngineTest::SetUp());
        NX_SetCallback(&MeasureAsTheProgram);
        ClearGlyphSizeCache();
    }
    void TearDown() override {
        ClearGlyphSizeCache();
        StartedEngineTest::TearDown();
    }
    void Load() {
        const std::string path = testsupport::TempPath("octave_lyrics") + ".mid";
        ASSERT_TRUE(testsupport::WriteFile(path, testsupport::BuildDemoSong()));
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        notarix::Engine()->Staff()->scaledFlag = kOctaveColour;
    }
    static int LineSpace() { return notarix::Engine()->Staff()->VisibleTrack(0)->GetLineSpace(); }

    // A label is at most two staff spaces tall and stands on its line.
    static PageBoxes BoxesOf(const std::vector<NoteItem>& items) {
        const int label = std::min(kGlyphHeight, 2 * LineSpace());
        PageBoxes boxes;
        for (const NoteItem& item : items) {
            // The records are packed: their fields are read by value.
            const int x0 = item.x[0], x1 = item.x[1], y0 = item.y[0], y1 = item.y[1];
            if (item.colour == kOctaveColour && item.kind == kNoteItemGlyph) {
                ++boxes.octaveLabels;
                // Painted with its baseline half its font size below the record.
                const int baseline = y0 + item.size / 2;
                boxes.octave.push_back({x0, baseline - label, x0 + kGlyphWidth, baseline + 1});
            }
            if (item.colour == kOctaveColour && item.kind == kNoteItemLine)
                boxes.octave.push_back(
                    {std::min(x0, x1), std::min(y0, y1) - label, std::max(x0, x1) + 1, std::max(y0, y1) + 1});
            if (item.kind == kNoteItemText && item.lineTag == kLyricLineTag && item.id1 >= 0) {
                const int units = static_cast<int>(std::u16string(item.text).size());
                boxes.lyrics.push_back({x0, y0, x0 + units * kUnitWidth, y0 + item.size});
            }
        }
        return boxes;
    }
    static void ExpectClear(const PageBoxes& boxes) {
        EXPECT_GT(boxes.octaveLabels, 0) << "an octave-below sign under the melody";
        ExpectNoneCrossed(boxes);
    }
    static void ExpectNoneCrossed(const PageBoxes& boxes) {
        EXPECT_FALSE(boxes.lyrics.empty());
        for (const Box& line : boxes.octave)
            for (const Box& lyric : boxes.lyrics)
                EXPECT_FALSE(Overlap(line, lyric)) << "octave line " << line.left << "," << line.top << ".."
                                                   << line.right << "," << line.bottom << " over the lyric at "
                                                   << lyric.left << "," << lyric.top;
    }
    static std::vector<NoteItem> FirstPrintPage() {
        EXPECT_GE(NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1), 1);
        const int count = NX_UpdatePrintPage(1);
        std::vector<NoteItem> items(std::max(count, 0));
        for (int i = 0; i < count; ++i) NX_GetNoteItem(i, &items[i], 0);
        NX_EndPrinting();
        return items;
    }
};

// Lyric sizes: plain (centred in the band), the program's default and its largest (standing on
// the band's bottom, the largest taller than the band).
TEST_F(OctaveLinesLyricsTest, LyricsStayBelowTheOctaveLineOnScreen) {
    const struct {
        int width, height;
    } views[] = {{800, 400}, {1262, 695}, {1600, 420}};
    for (int lyricSize : {0, 5, 10}) {
        for (int shift : {-10, -11, -12}) {
            for (const auto& view : views) {
                SCOPED_TRACE(testing::Message() << "lyric size " << lyricSize << " shift " << shift << " view "
                                                << view.width << "x" << view.height);
                ASSERT_NO_FATAL_FAILURE(Load());
                NX_SetIncreaseFont(0, lyricSize, 0);
                NX_ResizeStaff(view.width, view.height);
                NX_SetTransposeTone(shift);
                ExpectClear(BoxesOf(pagerecords::FirstPageItems()));
            }
        }
    }
}

TEST_F(OctaveLinesLyricsTest, LyricsStayBelowTheOctaveLineInPrint) {
    for (int shift : {-10, -11, -12}) {
        SCOPED_TRACE(shift);
        ASSERT_NO_FATAL_FAILURE(Load());
        NX_SetTransposeTone(shift);
        ExpectClear(BoxesOf(FirstPrintPage()));
    }
}

// At every key the control offers, no octave label or line of any staff crosses a syllable:
// neither one under the melody nor one over the accompaniment, below the melody's lyrics.
TEST_F(OctaveLinesLyricsTest, NoOctaveLineCrossesALyricAtAnyKey) {
    const struct {
        int width, height;
    } views[] = {{800, 400}, {1262, 695}};
    int labels = 0;
    for (int shift = -12; shift <= 12; ++shift) {
        for (const auto& view : views) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << " view " << view.width << "x" << view.height);
            ASSERT_NO_FATAL_FAILURE(Load());
            NX_ResizeStaff(view.width, view.height);
            NX_SetTransposeTone(shift);
            const PageBoxes boxes = BoxesOf(pagerecords::FirstPageItems());
            labels += boxes.octaveLabels;
            ExpectNoneCrossed(boxes);
        }
        SCOPED_TRACE(testing::Message() << "shift " << shift << " in print");
        ASSERT_NO_FATAL_FAILURE(Load());
        NX_SetTransposeTone(shift);
        const PageBoxes printed = BoxesOf(FirstPrintPage());
        labels += printed.octaveLabels;
        ExpectNoneCrossed(printed);
    }
    EXPECT_GT(labels, 0);
}

// Past the room every staff of the page gets from the view (the accompaniment's share shows it),
// the syllables stand half a staff space below the melody's lowest octave line.
TEST_F(OctaveLinesLyricsTest, TheSyllablesKeepHalfASpaceBelowTheLine) {
    for (int lyricSize : {0, 5, 10}) {
        SCOPED_TRACE(lyricSize);
        ASSERT_NO_FATAL_FAILURE(Load());
        NX_SetIncreaseFont(0, lyricSize, 0);
        NX_ResizeStaff(800, 400);
        NX_SetTransposeTone(-12);
        const PageBoxes boxes = BoxesOf(pagerecords::FirstPageItems());
        int top = INT_MAX;
        for (const Box& lyric : boxes.lyrics) top = std::min(top, lyric.top);
        int line = INT_MIN;
        for (const Box& piece : boxes.octave) line = std::max(line, piece.bottom - 1);
        ASSERT_NE(line, INT_MIN);
        const CKScoreTrack* accompaniment = notarix::Engine()->Staff()->VisibleTrack(1);
        ASSERT_NE(accompaniment, nullptr);
        const int share = accompaniment->height - accompaniment->textSize * LineSpace();
        EXPECT_EQ(top - line, LineSpace() / 2 + share);
    }
}

// Shifted back to where no octave line reaches the lyrics, the page has no room kept for them:
// it is the page a relayout at that shift gives.
TEST_F(OctaveLinesLyricsTest, ShiftedBackThePageKeepsNoRoomForOctaveLines) {
    for (int shift : {-2, 0, 3}) {
        SCOPED_TRACE(shift);
        ASSERT_NO_FATAL_FAILURE(Load());
        NX_ResizeStaff(800, 400);
        NX_SetTransposeTone(-12);
        NX_SetTransposeTone(shift);
        const auto back = pagerecords::FirstPageRecords();
        NX_ResizeStaff(800, 400);
        const auto relaid = pagerecords::FirstPageRecords();
        ASSERT_EQ(back.size(), relaid.size());
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].y[0], relaid[i].y[0]) << i;
            EXPECT_EQ(back[i].x[0], relaid[i].x[0]) << i;
        }
    }
}

}  // namespace
