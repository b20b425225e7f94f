/*
 * Checks which glyph records the drawing of a tablature fret number leaves in a display list, and
 * where they land. The fixture lays out one note line and keeps its note; each case rewrites that
 * note's string, fret and hand position and draws it again into a cleared list. Expected codes
 * come from the shared glyph tables, and expected heights from the track's own staff top and line
 * spacing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "drawing_test_fixture.h"
#include "layout/glyph_index.h"

namespace {

using drawingtest::Records;

class FretNumbersTest : public drawingtest::DrawingTest {
protected:
    void SetUp() override {
        line = builder.NoteLine(0, 0, 60, 240, 6);
        Layout();
        note = track->GetNote(line->GetNoteIndex(0));
        list.curColour = 0x000000;
    }
    // Assigns the flags instead of adding to them, so a case never inherits the tablature kind of
    // the one before. fixedPosition is not reset here.
    void Draw(uint32_t trackFlags, int string, int fret, int handPosition = 0) {
        list.Clear();
        track->flags = trackFlags;
        note->tabString = string;
        note->tabFret = fret;
        note->tabHandPosition = handPosition;
        track->DrawFretNumber(&list, layout, Measure(0), line, note, 200);
    }
    int StaffTop() { return track->GetStaffTopY(layout) + Measure(0)->yShift; }
    int BoxX() { return 200 + (track->GetNoteLineHeadWidth(nullptr, line, nullptr) - 10) / 2; }

    CKScoreNoteLine* line = nullptr;
    CKScoreNote* note = nullptr;
};

// The tens pick the row and the units the column: fret 19 gives row 9 + 1 = 10 and column 9, so a
// two-digit fret is still one glyph.
TEST_F(FretNumbersTest, GuitarFretsRunAcrossThreeRows) {
    const struct {
        int fret;
        int row;
        int column;
    } cases[] = {{0, 9, 0}, {9, 9, 9}, {10, 10, 0}, {12, 10, 2}, {19, 10, 9}, {20, 11, 0}, {24, 11, 4}};
    for (const auto& c : cases) {
        Draw(CKBaseTrack::kGuitarTab, 3, c.fret);
        const auto glyphs = Records(list, kNoteItemGlyph);
        ASSERT_EQ(glyphs.size(), 1u) << c.fret;
        EXPECT_EQ(glyphs[0].text[0], TextGlyphTable[c.row][c.column]) << c.fret;
        EXPECT_EQ(glyphs[0].x[0], BoxX());
        EXPECT_EQ(glyphs[0].y[0], StaffTop() + 2 * track->GetLineSpace() - glyphHalf);
        EXPECT_EQ(glyphs[0].colour, 0u);
    }
}

TEST_F(FretNumbersTest, NoFretDrawsNothingAndTheSlashReplacesTheNumber) {
    Draw(CKBaseTrack::kGuitarTab, 1, -1);
    EXPECT_EQ(list.Count(), 0u);
    Draw(CKBaseTrack::kGuitarTab, 1, 25);
    EXPECT_EQ(list.Count(), 0u);
    // Set last, because Draw would carry it into later cases.
    note->fixedPosition = 1;
    Draw(CKBaseTrack::kGuitarTab, 1, 5);
    const auto glyphs = Records(list, kNoteItemGlyph);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].text[0], GlyphAt(SymbolGlyphTable, SymbolGlyph::Slash));
}

// A note on string 4, fret 0 is shown on string 2 as fret 3, with its own fret as the alternative.
// On string 1, frets 0 and 1 get the alternative fret + 2. Hand position 1 drops the alternative
// but keeps the move to string 2.
TEST_F(FretNumbersTest, UkuleleAlternativesOnTheFourthString) {
    const struct {
        int string;
        int fret;
        int hand;
        int shownString;
        int shownFret;
        int alternative;  // -1: none
    } cases[] = {
        {4, 0, 0, 2, 3, 0}, {1, 0, 0, 1, 0, 2}, {1, 1, 0, 1, 1, 3},
        {2, 0, 0, 2, 0, -1}, {1, 2, 0, 1, 2, -1}, {4, 0, 1, 2, 3, -1},
    };
    const int ls = track->GetLineSpace();
    for (const auto& c : cases) {
        Draw(CKBaseTrack::kUkuleleTab, c.string, c.fret, c.hand);
        const auto glyphs = Records(list, kNoteItemGlyph);
        ASSERT_EQ(glyphs.size(), c.alternative < 0 ? 1u : 2u) << c.string << "/" << c.fret;
        EXPECT_EQ(glyphs[0].text[0], TextGlyphTable[9][c.shownFret]);
        EXPECT_EQ(glyphs[0].y[0], StaffTop() + (c.shownString - 1) * ls - glyphHalf);
        EXPECT_EQ(glyphs[0].colour, 0u);
        if (c.alternative < 0) continue;
        EXPECT_EQ(glyphs[1].text[0], TextGlyphTable[9][c.alternative]);
        EXPECT_EQ(glyphs[1].y[0], StaffTop() + 3 * ls - glyphHalf);
        EXPECT_EQ(glyphs[1].colour, 0x0000FFu);
        EXPECT_EQ(glyphs[1].listValue, 0);
        EXPECT_EQ(glyphs[1].lineTag, 1);
        // The alternative's colour must not leak into whatever is drawn next.
        EXPECT_EQ(list.curColour, 0u);
    }
}

}  // namespace
