/*
 * Checks the marks drawn around a note: accents, dots, dynamics, pedal signs, trills, arpeggios,
 * hairpins, slurs, clef hints and tremolo strokes. A test puts a quarter note on a line of the
 * prepared song, attaches flag words to it, draws that note's marks, and picks records from the
 * item list by kind or glyph code. The expected places are rebuilt from the line space, the staff
 * top and the note's own x and y. Marks that span two notes are tested from both ends, since which
 * end draws them depends on where the systems break.
 */
#include "engine/settings.h"
#include "layout/glyph_index.h"
#include "notarix/tests/mark_drawing_fixture.h"

namespace {

using markdrawing::Glyphs;
using markdrawing::MarkDrawingTest;
using markdrawing::Records;

constexpr int kGlyphWidth = 10;  // the fake measurer's glyph width

// Looks codes up in the table the drawing uses, so a test names a symbol by its cell and does not
// repeat the code.
char16_t Symbol(int row, int column) { return static_cast<char16_t>(SymbolGlyphTable[row][column]); }

class NoteMarksTest : public MarkDrawingTest {
protected:
    // A quarter with one note at position 4 on line 0, stem up.
    CKScoreNote* Quarter(int line = 0, int stemDir = 1, int position = 4) {
        CKScoreNoteLine* l = SetNotes(line, {position}, stemDir);
        l->valueCode = 6;
        return NoteOf(line);
    }
    // Without a measure argument the note is drawn in the measure that holds its line. Passing
    // another one imitates a repeat pass drawn elsewhere.
    void Draw(int line, CKScoreNote* note, int drawnVisible = -1) {
        CKScorePart* drawn = track->GetVisiblePart(drawnVisible >= 0 ? drawnVisible : track->FindPartOfNoteLine(0, line, false));
        track->DrawNoteMarks(&list, layout, drawn, Line(line), note, 0, 0, true);
    }
    // Half the font height of the ornament glyphs: their y is the glyph's centre.
    int OrnamentHalf() const { return static_cast<int>(layout->fonts[9].Font()->height / 2.0 + 0.5); }
    // The y all marks above or below the staff are measured from: the track's staff top plus the
    // shift of the measure's system.
    int StaffTop(int visible) { return track->GetStaffTopY(layout) + track->GetVisiblePart(visible)->yShift; }
    std::vector<std::u16string> Texts() const {
        std::vector<std::u16string> out;
        for (size_t i = 0; i < list.Count(); ++i)
            if (list.Item(i).kind == kNoteItemText) out.emplace_back(list.Item(i).text);
        return out;
    }
};

// The accent sits a line space beyond the head on the side away from the stem; a staccato dot
// goes on that side too.
TEST_F(NoteMarksTest, AccentAndStaccatoOnTheSideAwayFromTheStem) {
    const struct {
        const char* name;
        int stemDir;
        uint32_t flags;
        int accentOffset;  // from the head's line, in line spaces
        size_t dots;
    } cases[] = {
        {"staccato and accent below an up stem", 1, 0x40 | 0x80, 1, 1},
        {"accent above a down stem", 2, 0x80, -1, 0},
    };
    // The case number is also the line number, so each case gets a fresh note and the marks of the
    // first do not add to the second.
    for (int k = 0; k < 2; ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.name);
        list.Clear();
        CKScoreNote* note = Quarter(k, c.stemDir);
        Mark(note, c.flags);
        Draw(k, note);
        const int L = Y(0, 4);
        const int x = TickX(0, k);
        const auto accents = Glyphs(list, Symbol(2, 5));
        ASSERT_EQ(accents.size(), 1u);
        EXPECT_EQ(accents[0].y[0], L + c.accentOffset * ls - half);
        const auto dots = Records(list, kNoteItemEllipse);
        ASSERT_EQ(dots.size(), c.dots);
        // The second case has no dot, and the checks below read the first dot, so it must leave
        // the loop here.
        if (c.dots == 0) continue;
        EXPECT_EQ(accents[0].x[0], x);
        EXPECT_EQ(accents[0].colour, layout->noteColour);
        // The dot's radius is a fifth of the line space, rounded to the nearest integer by adding
        // 0.5 before the cast. The ellipse is stored by its corners, which lie this far on each
        // side of the centre.
        const int d = static_cast<int>(ls / 5.0 + 0.5);
        EXPECT_EQ(dots[0].x[0], x + kGlyphWidth / 2 - d);
        EXPECT_EQ(dots[0].y[0], L + static_cast<int>(0.8 * ls) - d);
        EXPECT_EQ(dots[0].y[1], L + static_cast<int>(0.8 * ls) + d);
    }
}

// Of the mark texts above the staff one is drawn: a tempo before vibrato, the last technique.
TEST_F(NoteMarksTest, OneMarkTextWins) {
    const struct {
        const char* name;
        uint32_t a, b;
        std::u16string text;
        bool checkPlace;
    } cases[] = {
        {"a tempo wins over vibrato", 0x400 | 0x1000, 0, u"a tempo", true},
        {"last technique text wins", 0x8000000 | 0x20000000, 0x2, u"S", false},
    };
    for (int k = 0; k < 2; ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.name);
        list.Clear();
        CKScoreNote* note = Quarter(k);
        Mark(note, c.a, c.b);
        Draw(k, note);
        EXPECT_EQ(Texts(), std::vector<std::u16string>{c.text});
        if (!c.checkPlace) continue;
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].value, 3);
        EXPECT_EQ(texts[0].y[0], StaffTop(0) - 3 * ls);
    }
}

TEST_F(NoteMarksTest, RepeatPassMarksAreGrey) {
    CKScoreNote* note = Quarter();
    Mark(note, 0x80);
    Draw(0, note, 1);
    const auto accents = Glyphs(list, Symbol(2, 5));
    ASSERT_EQ(accents.size(), 1u);
    EXPECT_EQ(accents[0].colour, 0x585858u);
    EXPECT_EQ(accents[0].x[0], TickX(1, 2));
}

// When several dynamics are set only one glyph is drawn, chosen by the order of the table and not
// by the order of the bits. The flags may come from any of the three words.
TEST_F(NoteMarksTest, FirstDynamicInTableOrderIsDrawn) {
    const struct {
        uint32_t a, b, c;
        char16_t code;
    } cases[] = {
        {0x8000 | 0x4000, 0, 0, Symbol(2, 9)},  // p wins over pp
        {0x4000, 0, 0, Symbol(4, 8)},
        {0x80000, 0x800, 0, Symbol(5, 1)},
        {0, 0x4000, 0x200000, Symbol(11, 5)},
        {0, 0, 0x400000, Symbol(10, 5)},
        {0x100000, 0, 0, Symbol(5, 3)},
    };
    for (const auto& c : cases) {
        // Builds the song afresh for each row, because marks stay attached to the track and an
        // earlier dynamic would otherwise win again.
        SetUp();
        list.Clear();
        CKScoreNote* note = Quarter();
        Mark(note, c.a, c.b, c.c);
        Draw(0, note);
        const auto glyphs = Records(list, kNoteItemGlyph);
        ASSERT_EQ(glyphs.size(), 1u) << std::hex << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(glyphs[0].code, c.code);
        EXPECT_EQ(glyphs[0].value, 3);
        // Some glyph codes are raised by the list writer itself; p is not.
        const int B = std::max(StaffTop(0) + 6 * ls, Y(0, 4));
        if (&c == &cases[0]) {
            EXPECT_EQ(glyphs[0].y[0], static_cast<int>(B + 1.5 * ls) - half);
        }
    }
}

// The note carries marks drawn before and after the pedal sign. With the pedal display off,
// drawing ends at the pedal: the staccato dot, which comes earlier, is still there, while the
// arpeggio, the curves and the beam strokes are not. A change in the order of drawing would
// therefore change what is shown.
TEST_F(NoteMarksTest, PedalWithTheDisplayOffSuppressesLaterMarks) {
    for (const int shown : {1, 0}) {
        SetUp();
        list.Clear();
        staff->showSustainPedal = shown;
        CKScoreNote* note = Quarter();
        note->firstGrace = 0;
        note->graceCount = 1;
        auto grace = std::make_unique<CKGraceNote>();
        grace->position = 6;
        grace->valueIndex = 3;
        track->graceNotes.push_back(std::move(grace));
        Mark(note, 0x40 | 0x100000 | 0x400000, 0x40, 0x1);
        Draw(0, note);
        EXPECT_EQ(Records(list, kNoteItemEllipse).size(), 1u) << shown;
        EXPECT_EQ(Glyphs(list, Symbol(5, 3)).size(), shown ? 1u : 0u);
        EXPECT_EQ(Glyphs(list, Symbol(10, 2)).empty(), shown == 0);
        EXPECT_EQ(Records(list, kNoteItemCurve).empty(), shown == 0);
        EXPECT_EQ(Records(list, kNoteItemBeam).empty(), shown == 0);
    }
}

// The release sign has its own flag, 0x200000, and the low bass track flag alone is enough to
// leave it out.
TEST_F(NoteMarksTest, PedalReleaseIsNotDrawnOnLowBassTracks) {
    track->flags |= CKBaseTrack::kLowBass;
    CKScoreNote* note = Quarter();
    Mark(note, 0x200000);
    Draw(0, note);
    EXPECT_TRUE(Glyphs(list, Symbol(5, 4)).empty());
}

// A line that ends a tie repeats a note already marked, so its accent and dot are not drawn a
// second time.
TEST_F(NoteMarksTest, TieContinuationAndHiddenLinesDrawNoMarks) {
    CKScoreNote* note = Quarter();
    Mark(note, 0x80 | 0x40);
    Line(0)->flags |= CKScoreNoteLine::kTied | CKScoreNoteLine::kTieEnd;
    Draw(0, note);
    EXPECT_EQ(list.Count(), 0u);
    // Removes the tie flags again, so that the second check depends on the visible field alone.
    Line(0)->flags = 0;
    Line(0)->visible = 0;
    Draw(0, note);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(NoteMarksTest, TrillSignAccidentalAndWaveUpToTheLineEnd) {
    CKScoreNote* note = Quarter();
    Line(0)->trill = 1;
    Line(0)->trillAccidental = 2;
    Mark(note, 0x800000);
    Draw(0, note);
    const int x = TickX(0, 0);
    // The sign goes above whichever is higher, the end of the up stem or the staff; y grows
    // downwards, so the smaller value wins.
    const int y = std::min(Y(0, 4) - ls / 2 - track->GetStemLength() - 2 * ls, StaffTop(0) - ls);
    const auto signs = Glyphs(list, Symbol(1, 7));
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0].y[0] + OrnamentHalf(), y);
    const auto sharps = Glyphs(list, Symbol(4, 5));
    ASSERT_EQ(sharps.size(), 1u);
    EXPECT_EQ(sharps[0].x[0], x + kGlyphWidth / 2);
    const auto waves = Glyphs(list, Symbol(1, 3));
    const int endX = track->GetTickX(track->GetVisiblePart(0), Line(0)->tick + Line(0)->duration);
    ASSERT_FALSE(waves.empty());
    EXPECT_EQ(waves.front().x[0], x + kGlyphWidth);
    // The last piece of the wave starts before the end of the note and reaches or passes it, so
    // the wave has neither a gap at the end nor a piece too many.
    EXPECT_LT(waves.back().x[0], endX);
    EXPECT_GE(waves.back().x[0] + kGlyphWidth, endX);
}

// The wave is a row of glyphs, so an unchecked duration of two thousand million ticks would add
// them almost without end. The measure's own end must limit it.
TEST_F(NoteMarksTest, TrillWaveOfAnOverlongLineStopsAtItsMeasureEnd) {
    CKScoreNote* note = Quarter();
    Line(0)->trill = 1;
    Line(0)->duration = 2000000000;
    Mark(note, 0x800000);
    Draw(0, note);
    const CKScorePart* measure = track->GetVisiblePart(0);
    const auto waves = Glyphs(list, Symbol(1, 3));
    ASSERT_FALSE(waves.empty());
    EXPECT_LT(waves.back().x[0], track->GetTickX(measure, measure->startTick + measure->length));
}

// Three signs, one line space apart, cover the chord. They stand a line space to the left and
// begin half a space above the highest head, at position 6.
TEST_F(NoteMarksTest, ArpeggioCoversTheChordAndStaysBounded) {
    CKScoreNoteLine* line = SetNotes(0, {2, 4, 6});
    line->valueCode = 6;
    Mark(NoteOf(0), 0, 0, 0x1);
    Draw(0, NoteOf(0));
    auto arpeggio = Glyphs(list, Symbol(10, 2));
    ASSERT_EQ(arpeggio.size(), 3u);
    EXPECT_EQ(arpeggio[0].x[0], TickX(0, 0) - ls);
    EXPECT_EQ(arpeggio[0].y[0] + OrnamentHalf(), Y(0, 6) - ls / 2);
    EXPECT_EQ(arpeggio[1].y[0] - arpeggio[0].y[0], ls);

    list.Clear();
    line->flags |= CKScoreNoteLine::kTupletA;
    // Puts the tuplet beam at an absurd height, which would stretch the arpeggio the same way if
    // the number of signs were not limited by the staff area.
    DrawStateOf(*track)->tupletBeamY[line] = 1000000000;
    Draw(0, NoteOf(0));
    arpeggio = Glyphs(list, Symbol(10, 2));
    EXPECT_LE(static_cast<int>(arpeggio.size()), 3 + track->GetStaffAreaHeight(track->GetVisiblePart(0)) / ls);
}

// The note with the start flag draws both lines of the hairpin, from its own x to the end tick of
// the note with the end flag. They open to three quarters of a line space on each side of H.
TEST_F(NoteMarksTest, CrescendoInOneSystem) {
    Mark(Quarter(0), 0x1);
    Mark(Quarter(1), 0x2);
    Draw(0, NoteOf(0));
    const auto lines = Records(list, kNoteItemBeam);
    ASSERT_EQ(lines.size(), 2u);
    const int H = StaffTop(0) + 7 * ls;
    const int endX = track->GetTickX(track->GetVisiblePart(0), Line(1)->tick + Line(1)->duration);
    EXPECT_EQ(lines[0].x[0], TickX(0, 0));
    EXPECT_EQ(lines[0].y[0], H);
    EXPECT_EQ(lines[0].x[1], endX);
    EXPECT_EQ(lines[0].y[1], H - 3 * ls / 4);
    EXPECT_EQ(lines[1].y[1], H + 3 * ls / 4);
    list.Clear();
    // Drawing the end note adds nothing, or the hairpin would appear twice.
    Draw(1, NoteOf(1));
    EXPECT_TRUE(Records(list, kNoteItemBeam).empty());
}

TEST_F(NoteMarksTest, CrescendoIntoAMeasureNotYetPlaced) {
    Mark(Quarter(0), 0x1);
    Mark(Quarter(3), 0x2);
    CKScorePart* next = track->GetVisiblePart(1);
    // Taken before the measure is moved. The hairpin must end here although the stored x of the
    // next measure is now 5000 too large, so the drawing must not rely on that value.
    const int endX = track->GetTickX(next, Line(3)->tick + Line(3)->duration);
    next->x += 5000;
    Draw(0, NoteOf(0));
    const auto lines = Records(list, kNoteItemBeam);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x[1], endX);
}

// The first half runs to the right edge of the last measure and narrows from three quarters to
// half a line space. The second half belongs to the end note, starts at the left edge of the next
// system and closes to a quarter.
TEST_F(NoteMarksTest, DecrescendoAcrossSystemsIsDrawnInTwoParts) {
    Mark(Quarter(9), 0x4);
    Mark(Quarter(10), 0x8);
    Draw(9, NoteOf(9));
    auto lines = Records(list, kNoteItemBeam);
    ASSERT_EQ(lines.size(), 2u);
    const CKScorePart* last = track->GetVisiblePart(4);
    const int H0 = StaffTop(4) + 7 * ls;
    EXPECT_EQ(lines[0].y[0], H0 - 3 * ls / 4);
    EXPECT_EQ(lines[0].x[1], last->x + last->width);
    EXPECT_EQ(lines[0].y[1], H0 - ls / 2);

    list.Clear();
    Draw(10, NoteOf(10));
    lines = Records(list, kNoteItemBeam);
    ASSERT_EQ(lines.size(), 2u);
    const int H1 = StaffTop(5) + 7 * ls;
    EXPECT_EQ(lines[0].x[0], track->GetVisiblePart(5)->x);
    EXPECT_EQ(lines[0].y[0], H1 - 3 * ls / 4);
    EXPECT_EQ(lines[1].y[1], H1 + ls / 4);
}

// Within one system the slur is drawn by its end note only. Across a break each note draws its own
// half: the first to the right end of the system, the second from behind the key signature of the
// new one. Each drawing gives two curve records.
TEST_F(NoteMarksTest, SlurMarksDrawTheSlurOnceOrInHalves) {
    Mark(Quarter(0), 0x10);
    Mark(Quarter(3), 0x20);
    Draw(0, NoteOf(0));
    EXPECT_TRUE(Records(list, kNoteItemCurve).empty());
    Draw(3, NoteOf(3));
    EXPECT_EQ(Records(list, kNoteItemCurve).size(), 2u);

    list.Clear();
    Mark(Quarter(8), 0x10);
    Mark(Quarter(11), 0x20);
    Draw(8, NoteOf(8));
    auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].x[3], layout->leftMargin + layout->systemWidth);
    list.Clear();
    Draw(11, NoteOf(11));
    curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].x[0], track->GetVisiblePart(5)->x + track->GetVisiblePart(5)->keySigWidth);
}

// The word is placed at the end tick of the mark, 120 ticks after the note, and not at the note
// itself.
TEST_F(NoteMarksTest, ExpressionWordAtItsMarkEnd) {
    CKScoreNote* note = Quarter();
    Mark(note, 0, 0, 0x10)->endTick = note->tick + 120;
    Draw(0, note);
    const auto texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(Texts()[0], u"cresc.");
    EXPECT_EQ(texts[0].x[0], track->GetTickX(track->GetVisiblePart(0), note->tick + 120));
    EXPECT_EQ(texts[0].y[0], std::max(StaffTop(0) + 6 * ls, Y(0, 4) + ls));
}

// The two flags draw the same bracket in opposite directions, 20 down from the head or 20 up. The
// upright is made of two lines side by side, which matches the bar's width of 2.
TEST_F(NoteMarksTest, StringLinesLeftOfTheHead) {
    const struct {
        uint32_t b;
        int top;
        int bottom;
    } cases[] = {{0x40, 0, 20}, {0x80, 1, 1 - 20}};
    for (const auto& c : cases) {
        list.Clear();
        CKScoreNote* note = Quarter();
        Mark(note, 0, c.b);
        Draw(0, note);
        const int x = TickX(0, 0) - kGlyphWidth;
        const int y = Y(0, 4);
        const auto bars = Records(list, kNoteItemBeam);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].x[0], x);
        EXPECT_EQ(bars[0].x[1], x + kGlyphWidth / 2);
        EXPECT_EQ(bars[0].lineWidth, 2);
        const auto lines = Records(list, kNoteItemLine);
        ASSERT_EQ(lines.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(lines[k].x[0], x + k);
            EXPECT_EQ(lines[k].y[0], y + c.top);
            EXPECT_EQ(lines[k].y[1], y + c.bottom);
        }
        track->marks.clear();
        track->notes.clear();
        for (auto& line : track->noteLines[0]) line->ClearEntries();
    }
}

// On the first note of the measure the hint takes the place of the clef at the measure's start; on
// a later note it stands one glyph width before the head.
TEST_F(NoteMarksTest, ClefHintsAtTheMeasureClefOrBeforeTheNote) {
    const char16_t treble = Symbol(10, 0);
    const char16_t bass = Symbol(10, 1);
    Mark(Quarter(0), 0, 0, 0x800000);
    Mark(Quarter(1), 0, 0, 0x1000000);
    Draw(0, NoteOf(0));
    Draw(1, NoteOf(1));
    const auto trebles = Glyphs(list, treble);
    const auto basses = Glyphs(list, bass);
    ASSERT_EQ(trebles.size(), 1u);
    ASSERT_EQ(basses.size(), 1u);
    EXPECT_EQ(trebles[0].x[0], track->GetVisiblePart(0)->x + layout->staffSizeCopy1);
    EXPECT_EQ(trebles[0].y[0] + OrnamentHalf(), StaffTop(0) + 3 * ls);
    EXPECT_EQ(basses[0].x[0], TickX(0, 1) - kGlyphWidth);
    EXPECT_EQ(basses[0].y[0] + OrnamentHalf(), StaffTop(0) + ls);
}

// Each stroke is centred on the stem, half a glyph width to either side, and rises to the right by
// twice a quarter of the line space.
TEST_F(NoteMarksTest, TremoloStrokesCrossTheStem) {
    CKScoreNote* note = Quarter();
    Line(0)->tremolo = 1;
    Line(0)->tremoloStrokes = 3;
    Mark(note, 0x2000000);
    Draw(0, note);
    const auto strokes = Records(list, kNoteItemBeam);
    ASSERT_EQ(strokes.size(), 3u);
    const int stemX = TickX(0, 0) + kGlyphWidth;
    for (size_t k = 0; k < strokes.size(); ++k) {
        EXPECT_EQ(strokes[k].x[0], stemX - kGlyphWidth / 2);
        EXPECT_EQ(strokes[k].x[1], stemX + kGlyphWidth / 2);
        EXPECT_EQ(strokes[k].y[0] - strokes[k].y[1], 2 * (ls / 4));
        // Multiplying before dividing keeps rounding from adding up: with a line space of 10 the
        // strokes would be at 0, 7 and 15, not 0, 7 and 14.
        EXPECT_EQ(strokes[k].y[0] - strokes[0].y[0], static_cast<int>(k) * 3 * ls / 4);
    }
}

// The result is the end tick of a mark, or -1. Searching backward returns the latest mark that
// starts at or after the first tick and before the second, so 100 to 120 finds the mark at 100 and
// not the one at 120. Searching forward skips a mark at the first tick itself and ignores the
// second. Group 1 looks in flagsA and group 2 in flagsC, so mask 0x10 finds nothing in group 1.
TEST_F(NoteMarksTest, FindFlaggedEntrySearchesBothWays) {
    const auto add = [&](int start, int end, uint32_t a, uint32_t c) {
        auto mark = std::make_unique<ScoreMark>();
        mark->startTick = start;
        mark->endTick = end;
        mark->flagsA = a;
        mark->flagsC = c;
        track->marks.push_back(std::move(mark));
    };
    add(0, 10, 0x1, 0);
    add(100, 150, 0x1, 0x10);
    add(120, 170, 0, 0x10);
    add(300, 330, 0x1, 0);
    const struct {
        int from, to;
        uint32_t mask;
        bool backward;
        int group;
        int expected;
    } cases[] = {
        {100, 200, 0x10, true, 2, 170}, {100, 120, 0x10, true, 2, 150}, {0, 100, 0x10, true, 2, -1},
        {0, 0, 0x1, false, 1, 150},     {100, 0, 0x1, false, 1, 330},   {300, 0, 0x1, false, 1, -1},
        {0, 400, 0x1, true, 1, 330},    {0, 400, 0x10, true, 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(track->FindFlaggedEntry(c.from, c.to, c.mask, 0, c.backward, c.group), c.expected)
            << c.from << " " << c.to << " " << c.mask << " " << c.backward;
}

// Head 15 followed by head 14 is joined by a curve that ends at the second note and bows upwards.
// The first note draws it, so the second adds only its own sign. The sign's centre lies a further
// stem length beyond the stem's end.
TEST_F(NoteMarksTest, DrumHeadMarksJoinedByACurve) {
    CKScoreNote* circle = Quarter(0);
    CKScoreNote* plus = Quarter(1);
    circle->drumHead = 15;
    plus->drumHead = 14;
    CKScorePart* measure = track->GetVisiblePart(0);
    const int stemEnd = Y(0, 4) - track->GetStemLength();
    track->DrawDrumHeadMark(&list, layout, measure, Line(0), circle, 0, TickX(0, 0), stemEnd);
    const auto marks = Records(list, kNoteItemGlyph);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].code, static_cast<char16_t>(NoteGlyphTable[10][7]));
    EXPECT_EQ(marks[0].x[0], TickX(0, 0) - kGlyphWidth / 2);
    EXPECT_EQ(marks[0].y[0] + half, stemEnd - track->GetStemLength());
    const auto curves = Records(list, kNoteItemCurve);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].x[3], TickX(0, 1));
    EXPECT_LT(curves[0].y[1], curves[0].y[0]);
    list.Clear();
    track->DrawDrumHeadMark(&list, layout, measure, Line(1), plus, 0, TickX(0, 1), stemEnd);
    EXPECT_EQ(Glyphs(list, static_cast<char16_t>(NoteGlyphTable[11][7])).size(), 1u);
    EXPECT_TRUE(Records(list, kNoteItemCurve).empty());
}

}  // namespace
