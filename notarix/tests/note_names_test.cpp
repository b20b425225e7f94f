/*
 * Checks the syllables and scale-degree digits drawn beneath notes. A shared fixture lays out a
 * small voice once, and each test then changes fields of the layout, measure, line or note and
 * draws again, without a new layout pass. The draw calls append records to a list, and the tests
 * filter those by kind and compare text, position, colour and the list state stored with them.
 * Expected positions count from the bottom of the measure's staff area, with text taken as 10 wide
 * per character and 20 high.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/glyph_index.h"
#include "drawing_test_fixture.h"

namespace {

using drawingtest::Records;
using drawingtest::Rec;

class NoteNamesTest : public drawingtest::DrawingTest {
protected:
    void SetUp() override {
        line = builder.NoteLine(0, 0, 60, 240, 6);
        builder.NoteLine(0, 240, 62, 240, 6);
        Layout();
        layout->noteTextSize2 = 30;
        note = track->GetNote(line->GetNoteIndex(0));
    }
    // Clears the list first, so the counts a test reads belong to this one draw even inside a loop
    // over cases.
    void DrawNames(int pass = 0) {
        list.Clear();
        track->DrawNoteNames(&list, layout, Measure(0), Measure(0), 0, 0, 0, pass);
    }
    void DrawDigits() {
        list.Clear();
        track->DrawNumberedNotes(&list, layout, Measure(0), Measure(0), 0, 0, 0, 0);
    }
    // Needs Layout() to have run, since the measure's yShift is read here.
    int RowBottom() { return Measure(0)->yShift + track->GetStaffAreaHeight(Measure(0)); }

    CKScoreNoteLine* line = nullptr;
    CKScoreNote* note = nullptr;
};

// Key 61 is a lowered 레 with one flat but a raised 도 with one sharp. With doMode 2 and two sharps,
// key 62 is the tonic and so reads 도, while doMode 0 leaves it 레. A sharp is part of the text,
// whereas a flat is a separate glyph record.
TEST_F(NoteNamesTest, SyllableBySpellingAndMovableDo) {
    const struct {
        int keySig;
        int doMode;
        int key;
        std::u16string text;
        bool flatGlyph;
    } cases[] = {
        {-1, 0, 61, u"레", true},  {1, 0, 61, u"도#", false}, {2, 2, 62, u"도", false},
        {0, 0, 60, u"도", false},  {-3, 0, 70, u"시", true},  {-3, 0, 71, u"시", false},
        {3, 0, 66, u"파#", false}, {2, 0, 62, u"레", false},
    };
    layout->noteNameMode = 1;
    for (const auto& c : cases) {
        Measure(0)->keySig = static_cast<int16_t>(c.keySig);
        layout->doMode = c.doMode;
        note->key = static_cast<uint8_t>(c.key);
        DrawNames();
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(texts.size(), 1u) << c.key;
        EXPECT_EQ(texts[0].text, c.text) << c.key << " in " << c.keySig;
        EXPECT_EQ(texts[0].x[0], LineX(0, line));
        EXPECT_EQ(texts[0].y[0], RowBottom() - 20) << "hangs from the staff area's bottom";
        EXPECT_EQ(texts[0].colour, layout->nameColour);
        EXPECT_EQ(texts[0].listValue, 1);
        EXPECT_EQ(texts[0].lineTag, 2);
        const auto glyphs = Records(list, kNoteItemGlyph);
        ASSERT_EQ(glyphs.size(), c.flatGlyph ? 1u : 0u) << c.key;
        if (c.flatGlyph) {
            EXPECT_EQ(glyphs[0].text[0], GlyphAt(SymbolGlyphTable, SymbolGlyph::Flat));
            // The flat follows the syllable: one character puts it 10 to the right of the line's
            // x.
            EXPECT_EQ(glyphs[0].x[0], LineX(0, line) + 10 * static_cast<int>(c.text.size()));
            EXPECT_EQ(glyphs[0].y[0], RowBottom() - 15 + 30 / 6 - glyphHalf);
        }
    }
    // The names were recorded with value 1 and tag 2, so drawing must put the list's own 0 and 1
    // back for whatever is drawn next.
    EXPECT_EQ(list.curValue, 0);
    EXPECT_EQ(list.curLineTag, 1);
}

TEST_F(NoteNamesTest, NamesWithoutLyricsTakeTheLyricBand) {
    track->printLyrics = 1;
    track->lyricFactor = 2;
    const int band = track->GetLyricBandHeight(Measure(0));
    // With an empty band both modes would expect the same y, and the loop below could not tell
    // them apart.
    ASSERT_GT(band, 0);
    for (int mode : {1, 2}) {
        layout->noteNameMode = mode;
        DrawNames();
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(texts.size(), 1u);
        // Mode 2 puts the name below the lyric band; mode 1 leaves the band out and the name moves
        // up into its place.
        EXPECT_EQ(texts[0].y[0], RowBottom() + (mode == 2 ? band : 0) - 20) << mode;
    }
}

TEST_F(NoteNamesTest, PrintNamesUseThePrintColourAndRecordState) {
    layout->noteNameMode = 1;
    layout->layoutFlags = StaffLayout::kPrint;
    layout->printNameColour = 0x123456;
    DrawNames();
    const auto texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colour, 0x123456u);
    // Unlike the screen case, printed names keep the list's resting value 0 and tag 1.
    EXPECT_EQ(texts[0].listValue, 0);
    EXPECT_EQ(texts[0].lineTag, 1);
}

TEST_F(NoteNamesTest, LinesAndModesWithoutNames) {
    // From "pass 1" down, each row differs in one field from a setup that does draw a name, so
    // that field alone accounts for the empty list.
    const struct {
        const char* what;
        int mode;
        int pass;
        uint32_t kind;
        uint32_t flags;
        int fixed;
    } cases[] = {
        {"mode 0", 0, 0, CKScoreNoteLine::kNotes, 0, 0},
        {"numbered mode 3", 3, 0, CKScoreNoteLine::kNotes, 0, 0},
        {"numbered mode 4", 4, 0, CKScoreNoteLine::kNotes, 0, 0},
        {"pass 1", 1, 1, CKScoreNoteLine::kNotes, 0, 0},
        {"rest", 1, 0, CKScoreNoteLine::kRest, 0, 0},
        {"whole-measure rest", 1, 0, CKScoreNoteLine::kMeasureRest, 0, 0},
        {"continued tie", 1, 0, CKScoreNoteLine::kNotes, CKScoreNoteLine::kTieEnd, 0},
        {"fixed position", 1, 0, CKScoreNoteLine::kNotes, 0, 1},
    };
    for (const auto& c : cases) {
        layout->noteNameMode = c.mode;
        line->kind = c.kind;
        line->flags = c.flags;
        note->fixedPosition = c.fixed;
        DrawNames(c.pass);
        EXPECT_EQ(list.Count(), 0u) << c.what;
    }
}

TEST_F(NoteNamesTest, SecondVoiceLineUnderAFirstVoiceLineGetsNoName) {
    layout->noteNameMode = 2;
    CKScoreNoteLine* lower = track->noteLines[0][0].get();
    track->noteLines[1].push_back(std::make_unique<CKScoreNoteLine>());
    CKScoreNoteLine* second = track->noteLines[1].back().get();
    second->CopyFrom(lower);
    second->crossIndex = 0;
    // Layout ran before this line was added, so the measure's range for the second voice is filled
    // in by hand.
    Measure(0)->firstLine[1] = 0;
    Measure(0)->lineCount[1] = 1;
    track->DrawNoteNames(&list, layout, Measure(0), Measure(0), 1, 0, 0, 0);
    EXPECT_EQ(list.Count(), 0u);
    // The same line without its link to a first-voice line does get a name, which shows that
    // crossIndex caused the empty result above.
    second->crossIndex = -1;
    track->DrawNoteNames(&list, layout, Measure(0), Measure(0), 1, 0, 0, 0);
    EXPECT_EQ(Records(list, kNoteItemText).size(), 1u);
}

// The octave is (position - 4) / 7 rounded down, as G at position 4 is the tonic: 18 gives 2, 3
// gives -1 and -10 gives -2. Its size is the number of dots and its sign the side they stand on.
TEST_F(NoteNamesTest, DigitsAndOctaveDotsInGMajor) {
    const struct {
        int position;
        int key;
        std::u16string digit;
        int octave;
    } cases[] = {
        {4, 67, u"1", 0}, {11, 79, u"1", 1}, {18, 91, u"1", 2}, {3, 66, u"7", -1},
        {-3, 55, u"1", -1}, {-10, 43, u"1", -2}, {6, 71, u"3", 0}, {5, 70, u"2#", 0},
    };
    layout->noteNameMode = 3;
    Measure(0)->keySig = 1;
    const int ls = track->GetLineSpace();
    const int d = static_cast<int>(ls / 5.0 + 0.5);
    for (const auto& c : cases) {
        note->position = static_cast<int16_t>(c.position);
        note->key = static_cast<uint8_t>(c.key);
        DrawDigits();
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.digit) << c.key;
        EXPECT_EQ(texts[0].listValue, 0);
        const int textTop = texts[0].y[0];
        const int rowTop = RowBottom() - track->GetNoteNameTextY(layout);
        // The digit is centred in its row: a row 30 high would leave 5 above the 20 of text.
        EXPECT_EQ(textTop, rowTop + (track->GetNoteNameTextY(layout) - 20) / 2);
        const auto dots = Records(list, kNoteItemEllipse);
        ASSERT_EQ(dots.size(), static_cast<size_t>(std::abs(c.octave))) << c.position;
        const int cx = texts[0].x[0] + 10 * static_cast<int>(c.digit.size()) / 2;
        for (const Rec& dot : dots) {
            // Dots for higher octaves end where the text begins; those for lower octaves start at
            // its bottom edge.
            EXPECT_EQ(dot.y[0], c.octave > 0 ? textTop - 2 * d : textTop + 20) << c.position;
            EXPECT_EQ(dot.y[1] - dot.y[0], 2 * d);
            EXPECT_EQ(dot.x[1] - dot.x[0], 2 * d);
            EXPECT_EQ(dot.colour, layout->nameColour);
        }
        if (dots.size() == 1) {
            EXPECT_EQ(dots[0].x[0], cx - d);
        } else if (dots.size() == 2) {
            // Two dots of width 2d span cx - 3d to cx - d and cx + d to cx + 3d, leaving a gap of
            // 2d centred on the digit.
            EXPECT_EQ(dots[0].x[0], cx - 3 * d);
            EXPECT_EQ(dots[1].x[0], cx + d);
        }
    }
}

TEST_F(NoteNamesTest, DigitsSkipEveryTieContinuation) {
    layout->noteNameMode = 4;
    for (uint32_t flags : {CKScoreNoteLine::kTieMiddle, CKScoreNoteLine::kTieEnd}) {
        line->flags = flags;
        DrawDigits();
        EXPECT_EQ(list.Count(), 0u) << flags;
    }
}

}  // namespace
