/*
 * Draws chord symbols into a record list and checks their text, glyphs, places and colours. A
 * symbol becomes one record per character, with accidentals as glyphs, closed by an empty text
 * record that marks where it ends. That end is carried in the track's draw state as lastChordEndX
 * and pushes the next chord to the right, so tests set it to 0 where they need a chord at its own
 * place. Some tests call the single-symbol drawing directly; others go through the measure or
 * system drawing, which decide what to skip and when to forget the carried end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing_test_fixture.h"
#include "engine/settings.h"
#include "layout/glyph_index.h"
#include "layout/track_draw_state.h"
#include "midi/mng_code.h"
#include "midi/score_data.h"

namespace {

using drawingtest::Rec;
using drawingtest::Records;

// The layout is made before any chord exists, so the tests assign chords to measures by hand. The
// two colours differ because equal ones switch off the collision colour.
class ChordSymbolDrawingTest : public drawingtest::DrawingTest {
protected:
    void SetUp() override {
        first = builder.NoteLine(0, 0, 60, 240, 6);
        builder.NoteLine(0, 240, 62, 240, 6);
        staff->scoreData->chords = std::make_unique<CKMngCode>(staff->scoreData.get());
        Layout();
        layout->scaledColours[0] = 0x007D3F;
        layout->scaledColours[1] = 0x0000FF;
    }
    // Gives the entire chord list to measure 0. Ticks must differ between calls: a marker at a
    // tick already taken adds no entry, and back() would then return an older one.
    CodeEntry* AddChord(int tick, const char* text) {
        CKMngCode& chords = *staff->scoreData->chords;
        chords.AddMarker(tick, text);
        CodeEntry* entry = chords.entries.back().get();
        CKScorePart* measure = Measure(0);
        measure->firstChord = 0;
        measure->chordCount = static_cast<int>(chords.entries.size());
        return entry;
    }
    DrawnChord Draw(int entry) { return track->DrawChordSymbol(&list, layout, Measure(0), entry); }
    // Chord records: list value 1 and line tag 0.
    std::vector<Rec> ChordRecords() const {
        std::vector<Rec> out;
        for (const Rec& r : Records(list))
            if (r.lineTag == 0 && r.listValue == 1) out.push_back(r);
        return out;
    }
    int ChordY() { return Measure(0)->yShift + track->GetScaledLineSpace() - layout->scaledBase2; }
    // Half the glyph height, rounded to the nearest whole number: a height of 21 gives 11.
    int AccidentalHalf() { return static_cast<int>(layout->fonts[1].Font()->height / 2.0 + 0.5); }

    CKScoreNoteLine* first = nullptr;
};

TEST_F(ChordSymbolDrawingTest, LettersAsTextAndAccidentalsAsGlyphs) {
    AddChord(120, "Bb7");
    DrawStateOf(*track)->lastChordEndX = 0;
    const DrawnChord drawn = Draw(0);
    const auto records = ChordRecords();
    ASSERT_EQ(records.size(), 4u);
    // The symbol is placed from one tick after its own, 121 for a chord at 120. Letters here
    // advance by 10, so the four records stand at x, x + 10, x + 20 and x + 30.
    const int x = track->GetTickX(Measure(0), 121) + layout->scaledBase1;
    EXPECT_EQ(records[0].kind, kNoteItemText);
    EXPECT_EQ(records[0].text, u"B");
    EXPECT_EQ(records[0].x[0], x);
    EXPECT_EQ(records[0].y[0], ChordY());
    EXPECT_EQ(records[1].kind, kNoteItemGlyph);
    EXPECT_EQ(records[1].text[0], GlyphAt(SymbolGlyphTable, SymbolGlyph::ChordFlat));
    EXPECT_EQ(records[1].x[0], x + 10);
    EXPECT_EQ(records[1].y[0], ChordY() + layout->chordTextSize / 3 + 1 - AccidentalHalf());
    EXPECT_EQ(records[2].text, u"7");
    EXPECT_EQ(records[2].x[0], x + 20);
    EXPECT_EQ(records[3].kind, kNoteItemText);
    EXPECT_EQ(records[3].text, u"");
    EXPECT_EQ(records[3].x[0], x + 30);
    for (const Rec& r : records) EXPECT_EQ(r.colour, 0x007D3Fu);
    // The carried end already includes one line space of clearance, while the returned width is
    // only the 30 of the text.
    EXPECT_EQ(DrawStateOf(*track)->lastChordEndX, x + 30 + track->GetLineSpace());
    EXPECT_EQ(drawn.width, 30);
    // The list's current value and line tag are back at their usual settings, so later records are
    // not taken for chord records.
    EXPECT_EQ(list.curValue, 0);
    EXPECT_EQ(list.curLineTag, 1);
}

TEST_F(ChordSymbolDrawingTest, SharpAndSlashBass) {
    AddChord(0, "F#m/C#");
    Draw(0);
    // In the expected row 1 is a text record and 0 a glyph record.
    std::vector<int> kinds;
    for (const Rec& r : ChordRecords()) kinds.push_back(r.kind);
    // F # m / C # and the closing empty text.
    EXPECT_EQ(kinds, (std::vector<int>{1, 0, 1, 1, 1, 0, 1}));
    EXPECT_EQ(ChordRecords()[1].text[0], GlyphAt(SymbolGlyphTable, SymbolGlyph::ChordSharp));
}

TEST_F(ChordSymbolDrawingTest, ACloseSecondChordStartsOneLineSpaceAfterTheFirst) {
    AddChord(0, "Cmaj7");
    AddChord(1, "G");
    DrawStateOf(*track)->lastChordEndX = 0;
    Draw(0);
    const int end = ChordRecords().back().x[0];
    // Empties the records only; the chord end lives in the draw state and still acts on the next
    // draw.
    list.Clear();
    Draw(1);
    ASSERT_FALSE(ChordRecords().empty());
    EXPECT_EQ(ChordRecords()[0].x[0], end + track->GetLineSpace());
}

TEST_F(ChordSymbolDrawingTest, EmptyShownRootDrawsNothingAndDoesNotAdvance) {
    CodeEntry* entry = AddChord(0, "C");
    entry->shownRoot[0] = '\0';
    // An arbitrary non-zero end, so that a reset would show as well as an advance.
    DrawStateOf(*track)->lastChordEndX = 77;
    Draw(0);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(DrawStateOf(*track)->lastChordEndX, 77);
}

TEST_F(ChordSymbolDrawingTest, NothingInPrintWithoutPrintChordsOrInRhythmMeasures) {
    AddChord(0, "C");
    layout->layoutFlags = StaffLayout::kPrint;
    layout->printFontReserved = 0;
    Draw(0);
    EXPECT_EQ(list.Count(), 0u);
    // Each condition is undone before the next is tried, so that only one at a time can be what
    // suppresses the chord.
    layout->layoutFlags = StaffLayout::kScreen;
    Measure(0)->noAccidentals = 1;
    Draw(0);
    EXPECT_EQ(list.Count(), 0u);
    Measure(0)->noAccidentals = 0;
    track->trackSlot = 1;
    Draw(0);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(ChordSymbolDrawingTest, ANoteReachingTheChordTurnsItRed) {
    AddChord(0, "C");
    CKScoreNote* note = track->GetNote(first->GetNoteIndex(0));
    note->position = 40;
    Draw(0);
    for (const Rec& r : ChordRecords()) EXPECT_EQ(r.colour, 0xFF0000u);
    list.Clear();
    // The red warning is used only while the two colours differ, so the same collision now keeps
    // the chord colour.
    layout->scaledColours[1] = layout->scaledColours[0];
    Draw(0);
    for (const Rec& r : ChordRecords()) EXPECT_EQ(r.colour, 0x007D3Fu) << "chord colour equals the second one";
    list.Clear();
    layout->scaledColours[1] = 0x0000FF;
    note->position = 4;
    Draw(0);
    for (const Rec& r : ChordRecords()) EXPECT_EQ(r.colour, 0x007D3Fu);
    list.Clear();
    // A low note's stem reaches up from a stem end below the staff, a negative position.
    note->position = -6;
    first->stemDir2 = 1;
    // Stored unsigned, -6 becomes 65530. The drawing has to read it back as a signed value, or the
    // stem would seem to reach far above the chord and turn it red.
    first->stemTop = static_cast<uint16_t>(-6);
    Draw(0);
    for (const Rec& r : ChordRecords()) EXPECT_EQ(r.colour, 0x007D3Fu) << "stem end below the staff";
}

TEST_F(ChordSymbolDrawingTest, TransposedRootsAreSpelledForTheKey) {
    AddChord(0, "C/E");
    // Set directly rather than through Transpose, so the stored shown root is still C and the
    // drawing itself must work out the new spelling. With two flats in the key, C and E one
    // semitone up become Db and F.
    staff->scoreData->chords->transposeShift = 1;
    Measure(0)->keySig = -2;
    staff->scoreData->keyMap->entries.clear();
    Draw(0);
    std::u16string letters;
    // Any glyph is written as b here; a root spelled C# would still fail, because its letter would
    // be C.
    for (const Rec& r : ChordRecords()) letters += r.kind == kNoteItemGlyph ? u"b" : r.text;
    EXPECT_EQ(letters, u"Db/F");
}

TEST_F(ChordSymbolDrawingTest, ScreenSpacingFactorWidensTheLetters) {
    AddChord(0, "Am");
    // The letter advance of 10 becomes 10 * 1.2 = 12 on screen, and the print part below stays at
    // 10.
    scope.view.chordLetterSpacing = 1.2;
    Draw(0);
    const auto records = ChordRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].x[0] - records[0].x[0], 12);
    list.Clear();
    layout->layoutFlags = StaffLayout::kPrint;
    layout->printFontReserved = 1;
    DrawStateOf(*track)->lastChordEndX = 0;
    Draw(0);
    const auto print = ChordRecords();
    ASSERT_EQ(print.size(), 3u);
    EXPECT_EQ(print[1].x[0] - print[0].x[0], 10);
}

// The measure drawing skips a chord under the drawn text of the one before, and only that one.
TEST_F(ChordSymbolDrawingTest, MeasureSkipsOnlyChordsUnderTheDrawnText) {
    AddChord(1, "Cmaj7sus4add9");
    DrawStateOf(*track)->lastChordEndX = 0;
    const int span = Draw(0).span;
    ASSERT_GT(span, 0);
    // Keeps the chord placed at 1 + span inside the 480-tick measure.
    ASSERT_LT(span, 400);
    // D falls on the last tick under the first chord's text and must vanish; E falls on the first
    // free tick and must show.
    AddChord(1 + span - 1, "D");
    AddChord(1 + span, "E");
    list.Clear();
    track->DrawMeasure(&list, layout, 0, 0, 0, false);
    std::u16string firsts;
    for (const Rec& r : ChordRecords())
        if (r.kind == kNoteItemText && !r.text.empty() && (r.text == u"C" || r.text == u"D" || r.text == u"E"))
            firsts += r.text;
    EXPECT_EQ(firsts, u"CE");
}

TEST_F(ChordSymbolDrawingTest, ALaterShortChordDoesNotHideTheNextOne) {
    AddChord(1, "C");
    AddChord(240, "G");
    AddChord(360, "F");
    track->DrawMeasure(&list, layout, 0, 0, 0, false);
    std::u16string letters;
    for (const Rec& r : ChordRecords())
        if (r.kind == kNoteItemText) letters += r.text;
    EXPECT_EQ(letters, u"CGF");
    // The span the measure drawing skips by, as it drew the middle chord after the first.
    DrawStateOf(*track)->lastChordEndX = 0;
    Draw(0);
    // G and F are 120 ticks apart, so a span of 120 or more for G would hide F.
    EXPECT_LT(Draw(1).span, 120);
}

TEST_F(ChordSymbolDrawingTest, AChordOverTheBarLinePushesTheNextMeasuresChord) {
    // Tick 479 is the last of measure 0, so nearly the entire text lies beyond the bar line.
    AddChord(479, "F#m7b5add9");
    track->DrawMeasure(&list, layout, 0, 0, 0, false);
    const int end = ChordRecords().back().x[0];
    ASSERT_GT(end, Measure(1)->x) << "the text runs over the bar line";
    CKMngCode& chords = *staff->scoreData->chords;
    // Added to the list directly, because AddChord would hand this chord to measure 0 as well.
    chords.AddMarker(480, "C");
    Measure(1)->firstChord = 1;
    Measure(1)->chordCount = 1;
    list.Clear();
    track->DrawMeasure(&list, layout, 0, 0, 1, false);
    const auto records = ChordRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].x[0], end + track->GetLineSpace());
    list.Clear();
    // Measure 1 now opens a system of its own, where the end carried over from measure 0 must no
    // longer push its chord.
    track->systemStarts = {0, 1};
    track->DrawMeasure(&list, layout, 1, 1, 0, false);
    ASSERT_FALSE(ChordRecords().empty());
    EXPECT_LT(ChordRecords()[0].x[0], end) << "a new system starts afresh";
}

TEST_F(ChordSymbolDrawingTest, ADrawFromTheMiddleOfASystemTakesNoChordEndFromAnEarlierDraw) {
    AddChord(479, "F#m7b5add9");
    staff->scoreData->chords->AddMarker(480, "C");
    Measure(1)->firstChord = 1;
    Measure(1)->chordCount = 1;
    // Both measures must share a system; otherwise a new system alone would explain the fresh
    // start.
    ASSERT_EQ(track->GetSystemOfPart(0), track->GetSystemOfPart(1));
    track->DrawSystem(&list, layout, 0, 1, 1, false);
    const auto alone = ChordRecords();
    ASSERT_FALSE(alone.empty());
    list.Clear();
    // This draw passes the long chord of measure 0 and leaves its end behind. The next draw begins
    // at measure 1 and must give the same places as the first one did.
    track->DrawSystem(&list, layout, 0, 0, 2, false);
    list.Clear();
    track->DrawSystem(&list, layout, 0, 1, 1, false);
    const auto again = ChordRecords();
    ASSERT_EQ(again.size(), alone.size());
    for (size_t k = 0; k < alone.size(); ++k) EXPECT_EQ(again[k].x[0], alone[k].x[0]) << k;
}

}  // namespace
