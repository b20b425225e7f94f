// Where a piano's pedal signs stand under the left hand's staff: clear of its octave-below lines,
// and each sign of one note clear of the one before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/text_measure.h"
#include "page_records.h"
#include "score/score_track.h"
#include "tests/support/performed_piano.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::PedalChange;
using testsupport::PianoNote;

constexpr int kDivision = 480;
constexpr int kUsPerQuarter = 500000;
constexpr uint32_t kOctaveColour = 0x3355AA;
constexpr int kGlyphWidth = 10;
constexpr int kGlyphHeight = 20;

// Glyphs 10 x 20, texts 10 a unit wide and as tall as their size.
int MeasureGlyphs(const char16_t* text, int size, int fontId, int, int* width, int* height) {
    const int units = text != nullptr ? static_cast<int>(std::u16string(text).size()) : 0;
    *width = fontId == 0 ? kGlyphWidth : 10 * units;
    *height = fontId == 0 ? kGlyphHeight : size;
    return 1;
}

struct Box {
    int left, top, right, bottom;
};

bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Describe(const Box& b) {
    return std::to_string(b.left) + "," + std::to_string(b.top) + ".." + std::to_string(b.right) + "," + std::to_string(b.bottom);
}

struct Sign {
    Box box;
    bool press;
};

// The pedal signs and the octave lines' labels, dashes and hooks of a page, each as the box it
// inks: a glyph stands on the baseline half its font size below its record, at most two staff
// spaces tall; a dash or hook carries a label's height above it.
struct PageMarks {
    std::vector<Sign> signs;  // in drawing order
    std::vector<Box> octave;
    int octaveLabels = 0;
};

PageMarks MarksOf(const std::vector<NoteItem>& items, int lineSpace) {
    const char16_t press = SymbolGlyphTable[5][3], release = SymbolGlyphTable[5][4];
    const int tall = std::min(kGlyphHeight, 2 * lineSpace);
    PageMarks marks;
    for (const NoteItem& item : items) {
        // The records are packed: their fields are read by value.
        const int x0 = item.x[0], x1 = item.x[1], y0 = item.y[0], y1 = item.y[1];
        const char16_t code = item.text[0];
        if (item.kind == kNoteItemGlyph && item.value == 3 && (code == press || code == release)) {
            const int baseline = y0 + item.size / 2;
            marks.signs.push_back({{x0, baseline - tall, x0 + kGlyphWidth, baseline + 1}, code == press});
        } else if (item.colour == kOctaveColour && item.kind == kNoteItemGlyph) {
            ++marks.octaveLabels;
            const int baseline = y0 + item.size / 2;
            marks.octave.push_back({x0, baseline - tall, x0 + kGlyphWidth, baseline + 1});
        } else if (item.colour == kOctaveColour && item.kind == kNoteItemLine) {
            marks.octave.push_back({std::min(x0, x1), std::min(y0, y1) - tall, std::max(x0, x1) + 1, std::max(y0, y1) + 1});
        }
    }
    return marks;
}

std::vector<std::vector<NoteItem>> PrintPages() {
    std::vector<std::vector<NoteItem>> pages;
    const int count = NX_BeginPrinting(-1, 0, 1, 1, 3, 1, 1);
    for (int page = 1; page <= count; ++page) {
        const int items = NX_UpdatePrintPage(page);
        std::vector<NoteItem>& records = pages.emplace_back(std::max(items, 0));
        for (int i = 0; i < items; ++i) NX_GetNoteItem(i, &records[i], 0);
    }
    NX_EndPrinting();
    return pages;
}

class PedalSignPlacementTest : public StartedEngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartedEngineTest::SetUp());
        NX_SetCallback(&MeasureGlyphs);
        ClearGlyphSizeCache();
    }
    void TearDown() override {
        ClearGlyphSizeCache();
        StartedEngineTest::TearDown();
    }
    // "Piano RH" and "Piano LH" tracks, the pedal on the left hand's.
    void Load(const std::vector<PianoNote>& notes, const std::vector<PedalChange>& pedal) {
        const std::string path = testsupport::TempPath("pedal_signs") + ".mid";
        ASSERT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoHands(notes, 4, kDivision, kUsPerQuarter, pedal, true)));
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        notarix::Engine()->Staff()->scaledFlag = kOctaveColour;
    }
    static int LineSpace() { return notarix::Engine()->Staff()->VisibleTrack(1)->GetLineSpace(); }
};

// A tune over a left hand in whole notes, every other bar's deep enough for an octave-below line,
// pedalled anew at every half: on screen and in print, no press or release touches an octave
// label, dash or hook; the signs over an octave line stand below it.
TEST_F(PedalSignPlacementTest, PedalSignsStandClearOfOctaveLines) {
    constexpr int kBars = 8;
    const int bar = 4 * kDivision;
    std::vector<PianoNote> notes;
    std::vector<PianoNote> halves;
    for (int b = 0; b < kBars; ++b) {
        notes.push_back({b * bar, bar, b % 2 == 0 ? 28 + b : 48, true});
        for (int beat = 0; beat < 4; ++beat) notes.push_back({b * bar + beat * kDivision, kDivision, 72 + beat, false});
        for (int half = 0; half < 2; ++half) halves.push_back({b * bar + half * 2 * kDivision, 2 * kDivision, 0, true});
    }
    for (const int value : {127, 64}) {
        std::vector<PedalChange> pedal = testsupport::LegatoPedal(halves, -40, 60, kDivision, kUsPerQuarter);
        for (PedalChange& change : pedal) change.value = value;
        ASSERT_NO_FATAL_FAILURE(Load(notes, pedal));
        std::vector<std::vector<NoteItem>> pages = PrintPages();
        pages.push_back(pagerecords::FirstPageItems());
        int labels = 0, over = 0, signs = 0;
        for (size_t page = 0; page < pages.size(); ++page) {
            SCOPED_TRACE(std::string(page + 1 < pages.size() ? "print page " + std::to_string(page + 1) : "screen page") +
                         ", pedal value " + std::to_string(value));
            const PageMarks marks = MarksOf(pages[page], LineSpace());
            labels += marks.octaveLabels;
            signs += static_cast<int>(marks.signs.size());
            for (const Sign& sign : marks.signs)
                for (const Box& octave : marks.octave) {
                    EXPECT_FALSE(Overlap(sign.box, octave)) << (sign.press ? "Ped." : "*") << " at " << Describe(sign.box)
                                                            << " over the octave line's " << Describe(octave);
                    if (sign.box.left < octave.right && octave.left < sign.box.right) {
                        ++over;
                        EXPECT_GE(sign.box.top, octave.bottom) << Describe(sign.box) << " above " << Describe(octave);
                    }
                }
        }
        EXPECT_GT(labels, 0);
        EXPECT_GT(over, 0) << "no sign under an octave line";
        // Every press and release on each page drawn: on screen the first page's share.
        EXPECT_GE(signs, static_cast<int>(2 * halves.size()));
    }
}

// A whole note in the left hand held through quick pedal changes (pressed, let go and pressed
// again within a few ticks): the signs all belong to that note and stand in turn from left to
// right, each clear of the one before it.
TEST_F(PedalSignPlacementTest, ANotesPedalSignsStandApartInTurn) {
    const int bar = 4 * kDivision;
    std::vector<PianoNote> notes = {{0, bar, 48, true}, {bar, bar, 48, true}};
    for (int beat = 0; beat < 8; ++beat) notes.push_back({beat * kDivision, kDivision, 72, false});
    const struct {
        const char* what;
        std::vector<PedalChange> pedal;
    } cases[] = {
        {"pressed, let go and pressed again 20 ticks apart", {{bar + 10, true}, {bar + 30, false}, {bar + 50, true}, {2 * bar - 10, false}}},
        {"let go and pressed again 5 ticks apart, twice", {{10, true}, {bar + 5, false}, {bar + 10, true}, {bar + 15, false}, {bar + 20, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Load(notes, c.pedal));
        const std::vector<std::vector<NoteItem>> pages = PrintPages();
        ASSERT_FALSE(pages.empty());
        const PageMarks marks = MarksOf(pages.front(), LineSpace());
        ASSERT_EQ(marks.signs.size(), c.pedal.size());
        for (size_t i = 0; i < marks.signs.size(); ++i) {
            EXPECT_EQ(marks.signs[i].press, c.pedal[i].down) << "sign " << i;
            if (i == 0) continue;
            EXPECT_GE(marks.signs[i].box.left, marks.signs[i - 1].box.right) << "sign " << i << " at " << Describe(marks.signs[i].box)
                                                                           << " over " << Describe(marks.signs[i - 1].box);
        }
    }
}

}  // namespace
