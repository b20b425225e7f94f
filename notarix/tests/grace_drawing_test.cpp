/*
 * Checks the display-list records made for grace notes: heads, stems, flags, beams, slurs,
 * accidentals and ledger lines. The fixture appends grace notes to the track's list and gives the
 * main note a start index and a count into it; drawing the main note then produces the records.
 * Expected positions are worked out from the main note's x, the line spacing and the current size,
 * so they follow the layout. Smaller y is higher on the page, and a higher staff position gives a
 * smaller y.
 */
#include "layout/glyph_index.h"
#include "layout/track_draw_state.h"
#include "notarix/tests/mark_drawing_fixture.h"

namespace {

using markdrawing::Glyphs;
using markdrawing::MarkDrawingTest;
using markdrawing::Records;

constexpr int kGlyphWidth = 10;  // the fake measurer's glyph width

char16_t NoteGlyph(int row, int column) { return static_cast<char16_t>(NoteGlyphTable[row][column]); }

class GraceDrawingTest : public MarkDrawingTest {
protected:
    struct Grace {
        int position;
        int valueIndex;
        uint8_t accidental = 0;
    };
    // Line 2 (measure 1) holds the main note at position 4; its grace notes come first.
    CKScoreNote* MainWithGraces(std::initializer_list<Grace> graces, int stemDir = 1) {
        // The comma keeps the order: the line must have its notes before the main note can be
        // fetched.
        CKScoreNote* note = (SetNotes(2, {4}), NoteOf(2));
        // Taken before anything is appended, so the index points at the first new grace note and
        // the group stays contiguous.
        note->firstGrace = static_cast<int>(track->graceNotes.size());
        note->graceCount = static_cast<int>(graces.size());
        for (const Grace& g : graces) {
            auto grace = std::make_unique<CKGraceNote>();
            grace->position = static_cast<int16_t>(g.position);
            grace->valueIndex = static_cast<int16_t>(g.valueIndex);
            grace->accidental = g.accidental;
            // Carries the stem direction: 1 draws the stems up and 2 draws them down.
            grace->reserved3 = static_cast<uint16_t>(stemDir);
            // The track takes ownership here.
            track->graceNotes.push_back(std::move(grace));
        }
        return note;
    }
    void Draw(CKScoreNote* note) {
        track->DrawGraceNotes(&list, layout, track->GetVisiblePart(1), note, Line(2));
    }
    // The distance from one grace note to the next, cut to a whole number.
    int SpacingW() const { return static_cast<int>(1.5 * layout->currentSize); }
};

TEST_F(GraceDrawingTest, SingleGraceEighthGetsAFlagAndNoBeam) {
    CKScoreNote* note = MainWithGraces({{6, 3}});
    Draw(note);
    const int xm = TickX(1, 2);
    // A group of n grace notes starts n spacings, plus a quarter line space, left of the main
    // note; here n is 1.
    const int x1 = xm - SpacingW() - ls / 4;
    const int stemLength = track->GetLedgerLineWidth();
    const auto heads = Glyphs(list, NoteGlyph(3, 8));
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].x[0], x1);
    // The record holds the glyph's top, so adding half brings back the height of the staff
    // position.
    EXPECT_EQ(heads[0].y[0] + half, Y(1, 6));
    EXPECT_EQ(heads[0].value, 0);
    const auto flags = Glyphs(list, NoteGlyph(6, 9));
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0].x[0], x1 + kGlyphWidth);
    // The same height as the stem's far end, so the flag hangs from its tip.
    EXPECT_EQ(flags[0].y[0] + half, Y(1, 6) - ls / 2 - stemLength);
    EXPECT_TRUE(Records(list, kNoteItemBeam).empty());
    const auto stems = Records(list, kNoteItemLine);
    ASSERT_EQ(stems.size(), 1u);
    EXPECT_EQ(stems[0].x[0], x1 + kGlyphWidth);
    EXPECT_EQ(stems[0].y[1], Y(1, 6) - stemLength - ls / 2);
    EXPECT_EQ(Records(list, kNoteItemCurve).size(), 2u);
}

TEST_F(GraceDrawingTest, SlurRunsBelowUpStemmedGraceNotesToTheMainNote) {
    CKScoreNote* note = MainWithGraces({{6, 3}});
    Draw(note);
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    const int e = ls / 2;
    const int xm = TickX(1, 2);
    const int x1 = xm - SpacingW() - ls / 4;
    EXPECT_EQ(curves[0].x[0], x1 + e);
    EXPECT_EQ(curves[0].y[0], Y(1, 6) + e);
    EXPECT_EQ(curves[0].x[3], xm + e);
    EXPECT_EQ(curves[0].y[3], Y(1, 4) + 3 * ls / 4);
    // The larger y is the lower head, so the curve bends below both notes.
    EXPECT_EQ(curves[0].y[1], std::max(Y(1, 6), Y(1, 4)) + 2 * e);
    // The first control point lies a sixth of the way along: from 100 to 160 it would be at 110.
    EXPECT_EQ(curves[0].x[1], x1 + e + (xm - (x1 + e)) / 6);
    EXPECT_EQ(curves[0].colour, layout->stemColour);
}

// Value index 0 gives two beams, while 1 and 3 give one. Index 3 has a flag when alone but loses
// it in a group, since the beam replaces it.
TEST_F(GraceDrawingTest, BeamsOfAGroupByValue) {
    const struct {
        int valueIndex;
        size_t beams;
        size_t flags;
    } cases[] = {{1, 1, 0}, {0, 2, 0}, {3, 1, 0}};
    for (const auto& c : cases) {
        SetUp();
        list.Clear();
        CKScoreNote* note = MainWithGraces({{6, c.valueIndex}, {7, c.valueIndex}});
        Draw(note);
        const auto beams = Records(list, kNoteItemBeam);
        ASSERT_EQ(beams.size(), c.beams) << c.valueIndex;
        EXPECT_EQ(Glyphs(list, NoteGlyph(6, 9)).size(), c.flags);
        // With stems up, the beam's height is measured from the highest head, at position 7; the
        // lower note's stem has to be longer to reach it.
        const int y = Y(1, 7) - track->GetLedgerLineWidth();
        EXPECT_EQ(beams[0].y[0], y);
        EXPECT_EQ(beams[0].x[1] - beams[0].x[0], SpacingW());
        EXPECT_GT(beams[0].lineWidth, 0);
        EXPECT_EQ(Records(list, kNoteItemLine).size(), 2u);
    }
}

// Mirror of the stems-up case: the beam is measured from the lowest head, at position 6, and the
// sign of its thickness flips.
TEST_F(GraceDrawingTest, DownStemGroupBeamsBelowWithNegativeThickness) {
    CKScoreNote* note = MainWithGraces({{6, 1}, {7, 1}}, 2);
    Draw(note);
    const auto beams = Records(list, kNoteItemBeam);
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0].y[0], Y(1, 6) + track->GetLedgerLineWidth());
    EXPECT_LT(beams[0].lineWidth, 0);
}

// The second sharp repeats what the memory holds for that position and is skipped. The third
// accidental differs, so it is drawn and replaces the stored value, leaving 1. Position 6 is kept
// at index 26.
TEST_F(GraceDrawingTest, AccidentalAtOnePositionIsDrawnOncePerMeasure) {
    CKScoreNote* note = MainWithGraces({{6, 1, 2}, {6, 1, 2}, {6, 1, 1}});
    Draw(note);
    const char16_t sharp = static_cast<char16_t>(SymbolGlyphTable[5][5]);
    const auto sharps = Glyphs(list, sharp);
    ASSERT_EQ(sharps.size(), 1u);
    EXPECT_EQ(sharps[0].x[0], TickX(1, 2) - 3 * SpacingW() - ls / 4 - kGlyphWidth);
    EXPECT_EQ(Glyphs(list, static_cast<char16_t>(SymbolGlyphTable[5][7])).size(), 1u);
    EXPECT_EQ(DrawStateOf(*track)->accidentalMemory[26], 1);
}

// Lines sit on even positions from 12 up and from 0 down, so 13 needs just the line at 12, and 11
// needs none. They are recorded from the lowest position to the highest.
TEST_F(GraceDrawingTest, LedgerLinesOfHighAndLowGraceNotes) {
    const struct {
        int position;
        std::vector<int> lines;
    } cases[] = {{14, {12, 14}}, {13, {12}}, {11, {}}, {-2, {-2, 0}}, {-1, {0}}};
    for (const auto& c : cases) {
        SetUp();
        list.Clear();
        auto grace = std::make_unique<CKGraceNote>();
        grace->position = static_cast<int16_t>(c.position);
        track->DrawGraceLedgerLines(&list, layout, track->GetVisiblePart(1), grace.get(), 100);
        const auto lines = Records(list, kNoteItemLine);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.position;
        for (size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(lines[k].y[0], Y(1, c.lines[k]));
            // With a glyph width of 10 and x at 100, whole-number division gives a line from 98 to
            // 112, a little past the head on both sides.
            EXPECT_EQ(lines[k].x[0], 100 - kGlyphWidth / 4);
            EXPECT_EQ(lines[k].x[1], 100 + 5 * kGlyphWidth / 4);
            EXPECT_EQ(lines[k].colour, static_cast<uint32_t>(layout->ledgerColour));
        }
    }
}

TEST_F(GraceDrawingTest, TablatureTracksDrawNoGraceNotes) {
    CKScoreNote* note = MainWithGraces({{6, 3}});
    track->flags |= CKBaseTrack::kGuitarTab;
    Draw(note);
    EXPECT_EQ(list.Count(), 0u);
}

// A count of 1000 is cut to the two grace notes in the list. A start of -5 with count 3 ends
// before index 0, and starts of 2 and 1000 lie past the end, so those draw no heads.
TEST_F(GraceDrawingTest, GraceIndicesOutsideTheListAreCut) {
    CKScoreNote* note = MainWithGraces({{6, 1}, {7, 1}});
    note->graceCount = 1000;
    Draw(note);
    EXPECT_EQ(Glyphs(list, NoteGlyph(1, 8)).size(), 2u);
    list.Clear();
    for (const int first : {-5, 2, 1000}) {
        note->firstGrace = first;
        note->graceCount = 3;
        Draw(note);
    }
    // The list is not cleared between the three draws, so this covers them together.
    EXPECT_EQ(Glyphs(list, NoteGlyph(1, 8)).size(), 0u);
}

}  // namespace
