/*
 * Checks what the drawing code writes into the item list for note heads and what goes with them:
 * ledger lines, accidentals, dots, colours and ids. Some tests draw the whole measure, which
 * matters where one note affects the next; others call DrawNote or DrawLedgerLines for a single
 * note, changing its fields between calls without a new layout. Drawing adds to the list, so a
 * test that draws repeatedly clears it in between. Accidentals already shown live in the track's
 * draw state, which clearing the list does not touch.
 */
#include "note_drawing_fixture.h"

#include "engine/settings.h"
#include "layout/track_draw_state.h"

namespace {

using notetest::Glyphs;
using notetest::Rec;
using notetest::Records;

// The fake measurer's glyphs are 10 wide; a measured head glyph counts one less.
constexpr int kHeadW = 9;

class NoteHeadDrawingTest : public notetest::NoteDrawingTest {};

TEST_F(NoteHeadDrawingTest, LedgerLinesByPosition) {
    CKScoreNoteLine* line = AddLine(0, 0, {4});
    Layout();
    layout->ledgerColour = 0x123456;
    CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
    // Even positions are lines, and the staff's own run from 2 to 10. Ledger lines therefore start
    // at 12 above and 0 below, and a note in a space gets them only up to the line before it: 13
    // needs just 12, while 14 needs 12 and 14. They are expected in rising order of position, so
    // -2 comes before 0.
    const struct {
        int position;
        std::vector<int> lines;
    } cases[] = {{13, {12}}, {14, {12, 14}}, {-1, {0}}, {-2, {-2, 0}}, {11, {}}, {1, {}}, {0, {0}}, {12, {12}}};
    for (const auto& c : cases) {
        list.Clear();
        note->position = static_cast<int16_t>(c.position);
        track->DrawLedgerLines(&list, layout, measure, measure, line, note, true, false);
        const auto recs = Records(list, kNoteItemLine);
        ASSERT_EQ(recs.size(), c.lines.size()) << c.position;
        for (size_t k = 0; k < recs.size(); ++k) {
            EXPECT_EQ(recs[k].y[0], Y(c.lines[k])) << c.position;
            EXPECT_EQ(recs[k].y[1], recs[k].y[0]);
            // The line sticks out a quarter of a head on both sides. With a head of 9, integer
            // division gives X - 2 to X + 11.
            EXPECT_EQ(recs[k].x[0], X(line) - kHeadW / 4);
            EXPECT_EQ(recs[k].x[1], X(line) + 5 * kHeadW / 4);
            EXPECT_EQ(recs[k].colour, 0x123456u);
            EXPECT_EQ(recs[k].id1, -1);
        }
    }
}

// A sign is drawn only where it changes what the measure already has at that position. The second
// sharp repeats the first and is left out, the natural cancels it, and the last sharp has to be
// drawn again.
TEST_F(NoteHeadDrawingTest, AccidentalMemoryOfTheMeasure) {
    // Sharp, sharp, natural, sharp at one position, then a tied-over sharp elsewhere.
    const int codes[4] = {2, 2, 1, 2};
    std::vector<CKScoreNoteLine*> lines;
    for (int k = 0; k < 4; ++k) {
        // Ticks 0 to 300, and 400 for the tied note, all fall inside the first measure of 480, so
        // one accidental memory serves them all.
        lines.push_back(AddLine(0, k * 100, {3}));
        track->GetNote(lines.back()->GetNoteIndex(0))->accidental = static_cast<uint8_t>(codes[k]);
    }
    CKScoreNoteLine* tied = AddLine(0, 400, {5});
    track->GetNote(tied->GetNoteIndex(0))->accidental = 2;
    // This sharp is the first at position 5 and would otherwise be drawn; the end of a tie
    // suppresses it, which is why only three signs are expected.
    tied->flags |= CKScoreNoteLine::kTied | CKScoreNoteLine::kTieEnd;
    Layout();
    DrawMeasure();
    const char16_t sharp = GlyphAt(SymbolGlyphTable, SymbolGlyph::Sharp);
    const char16_t natural = GlyphAt(SymbolGlyphTable, SymbolGlyph::Natural);
    std::vector<int> xs;
    std::vector<char16_t> order;
    for (const Rec& r : Records(list, kNoteItemGlyph))
        if (r.code == sharp || r.code == natural) {
            order.push_back(r.code);
            xs.push_back(r.x[0]);
        }
    ASSERT_EQ(order, (std::vector<char16_t>{sharp, natural, sharp}));
    // The sign's left edge lies its own width of 10 plus 1 unit left of the head.
    EXPECT_EQ(xs[0], X(lines[0]) - 10 - 1);
    EXPECT_EQ(xs[1], X(lines[2]) - 10 - 1);
    EXPECT_TRUE(DrawStateOf(*track)->ShowedAccidental(lines[0]));
    EXPECT_FALSE(DrawStateOf(*track)->ShowedAccidental(lines[1]));
    // The slot is the position plus 20, which leaves room for positions below 0. It holds the last
    // code at that position, here the sharp of the fourth note.
    EXPECT_EQ(DrawStateOf(*track)->accidentalMemory[3 + 20], 2);
}

TEST_F(NoteHeadDrawingTest, SecondVoiceRebuildsTheSlotFromEarlierNotes) {
    // The voice-1 sharp at tick 120 follows an unsigned note and carries to the voice-0 sharp
    // at tick 240, although voice 0 is drawn first.
    CKScoreNote* plain = AddNote(0, 3, 0);
    CKScoreNote* inner = AddNote(120, 3, 2);
    CKScoreNote* later = AddNote(240, 3, 2);
    // Does the work of AddLine for a note that already exists. The three notes are inserted up
    // front in tick order, so the indexes stored in the entries stay right whichever voice is
    // filled first. Voice 0 gets stems up (1) and voice 1 stems down (2).
    const auto line = [&](int voice, CKScoreNote* note) {
        CKScoreNoteLine* l = track->InsertEmptyNoteLine(voice, -1);
        l->kind = CKScoreNoteLine::kNotes;
        l->tick = note->tick;
        l->duration = kQuarter;
        l->valueCode = 6;
        l->AddEntry(IndexOf(note), note->key, kQuarter);
        l->stemDir = l->stemDir2 = static_cast<uint16_t>(voice + 1);
        l->UpdateStemEnds(track->notes);
        return l;
    };
    line(0, plain);
    line(0, later);
    const CKScoreNoteLine* second = line(1, inner);
    Layout();
    DrawMeasure();
    const auto sharps = Glyphs(list, GlyphAt(SymbolGlyphTable, SymbolGlyph::Sharp));
    // Drawn on its own, voice 0 would need a sharp at tick 240. That the one sharp stands at tick
    // 120 shows that the voice-1 note was taken into account before it was drawn.
    ASSERT_EQ(sharps.size(), 1u);
    EXPECT_EQ(sharps[0].x[0], X(second) - 10 - 1);
}

TEST_F(NoteHeadDrawingTest, AHeadBesideTheOtherVoiceSitsAlikeOnEveryDraw) {
    // The head is placed before its sharp is drawn; a later draw must not place it by that sharp.
    CKScoreNoteLine* line = AddLine(0, 0, {3});
    track->GetNote(line->GetNoteIndex(0))->accidental = 2;
    line->links[0] = 1;
    Layout();
    DrawMeasure();
    const auto first = itemrecords::Placements(list);
    const auto heads = Glyphs(list, NoteGlyphTable[6][0]);
    ASSERT_EQ(heads.size(), 1u);
    // The linked head moves right by 1.1 head widths: 9 * 1.1 is 9.9, cut to 9.
    EXPECT_EQ(heads[0].x[0], X(line) + static_cast<int>(kHeadW * 1.1));
    // Only the list is cleared, not the draw state, so the later draws start with the sharp
    // already on record from the first. Every record must still land in the same place.
    for (int draw = 0; draw < 2; ++draw) {
        list.Clear();
        DrawMeasure();
        EXPECT_EQ(itemrecords::Placements(list), first) << draw;
    }
}

TEST_F(NoteHeadDrawingTest, AccentedHeadsAndNoAccidental) {
    const struct {
        int valueCode;
        char16_t head;
    } cases[] = {{9, GlyphAt(NoteGlyphTable, NoteGlyph::DiamondHead)}, {6, GlyphAt(NoteGlyphTable, NoteGlyph::CrossHead)}, {11, GlyphAt(NoteGlyphTable, NoteGlyph::DiamondHead)},
                 {3, GlyphAt(NoteGlyphTable, NoteGlyph::CrossHead)}};
    CKScoreNoteLine* line = AddLine(0, 0, {3});
    Layout();
    CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
    // Velocity 127 is what makes the head accented; the fixture's usual 100 gives the normal one.
    // Value codes 9 and 11 then take the diamond, 3 and 6 the cross.
    note->velocity = 127;
    note->accidental = 2;
    for (const auto& c : cases) {
        list.Clear();
        // With the memory emptied before each draw, the missing sharp must come from the accented
        // head and not from a sharp remembered from the case before. The single glyph expected
        // below is the head alone.
        std::fill(std::begin(DrawStateOf(*track)->accidentalMemory), std::end(DrawStateOf(*track)->accidentalMemory), 0);
        line->valueCode = static_cast<uint16_t>(c.valueCode);
        track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, true, false, false);
        const auto glyphs = Records(list, kNoteItemGlyph);
        ASSERT_EQ(glyphs.size(), 1u) << c.valueCode;
        EXPECT_EQ(glyphs[0].code, c.head);
        // An up stem moves the accented head 2 units right.
        EXPECT_EQ(glyphs[0].x[0], X(line) + 2);
    }
}

TEST_F(NoteHeadDrawingTest, PracticeColoursAndAlteredNotes) {
    CKScoreNoteLine* line = AddLine(0, 0, {4});
    Layout();
    CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
    layout->noteColour = 0x010203;
    staff->recordColours[0] = 0xA1;
    staff->recordColours[1] = 0xA2;
    staff->recordColours[2] = 0xA3;
    // Result 3 depends on the other two fields. Without a score (-1) it takes the third colour, or
    // the plain note colour in the overlay; with a score of 4 it takes the second. Results 1 and 2
    // take the first and third colours even though they have a score.
    const struct {
        int result;
        int score;
        bool overlay;
        uint32_t colour;
    } cases[] = {{0, -1, false, 0x010203}, {1, 5, false, 0xA1}, {2, 5, false, 0xA3}, {3, -1, false, 0xA3},
                 {3, -1, true, 0x010203},  {3, 4, false, 0xA2}, {4, 0, true, 0xA2}};
    for (const auto& c : cases) {
        list.Clear();
        note->matchResult = c.result;
        note->practiceScore = c.score;
        track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, true, false, c.overlay);
        const auto heads = Glyphs(list, NoteGlyphTable[6][0]);
        ASSERT_EQ(heads.size(), 1u) << c.result;
        EXPECT_EQ(heads[0].colour, c.colour) << c.result << " " << c.overlay;
        EXPECT_EQ(heads[0].listValue, 1);
        // A head carries the note's time and key as its ids, which is how a record can be matched
        // to its note.
        EXPECT_EQ(heads[0].id1, note->time);
        EXPECT_EQ(heads[0].id2, note->key);
    }
    list.Clear();
    // Back to result 0, so that no practice colour competes with the red of an altered key. Red is
    // the low byte of the colour value.
    note->matchResult = 0;
    note->keyAltered = 1;
    layout->alteredRed = 1;
    track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, true, false, false);
    const auto heads = Glyphs(list, NoteGlyphTable[6][0]);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].colour, 0x0000FFu);
    EXPECT_EQ(heads[0].flag, 1);
}

TEST_F(NoteHeadDrawingTest, OverlaySkipsAHeadAlreadyDrawn) {
    CKScoreNoteLine* line = AddLine(0, 0, {14});
    Layout();
    CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
    // The last argument asks for an overlay draw. The total count is compared, not just the heads,
    // so the second call must not repeat the ledger lines of position 14 either.
    track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, true, false, true);
    const size_t once = list.Count();
    track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, true, false, true);
    EXPECT_EQ(list.Count(), once);
}

TEST_F(NoteHeadDrawingTest, DotsOnLinesAndInSpaces) {
    CKScoreNoteLine* line = AddLine(0, 0, {2});
    Layout();
    CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
    const int d = 2;  // line space 10
    // A dot beside a note on a line (even position) is lifted by 3 to clear the line, while one in
    // a space stays level. Value codes 4 and 7 give one dot, 8 gives two and 6 none.
    const struct {
        int position;
        int valueCode;
        int partner;
        int lift;
        int dots;
    } cases[] = {{2, 7, 1, -3, 1}, {3, 7, 1, 0, 1}, {3, 8, 1, 0, 2}, {4, 4, 0, -3, 1}, {5, 6, 1, 0, 0}};
    for (const auto& c : cases) {
        list.Clear();
        note->position = static_cast<int16_t>(c.position);
        line->valueCode = static_cast<uint16_t>(c.valueCode);
        track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, c.partner != 0, false, false);
        const auto dots = Records(list, kNoteItemEllipse);
        ASSERT_EQ(dots.size(), static_cast<size_t>(c.dots)) << c.position << "/" << c.valueCode;
        if (c.dots == 0) continue;
        // The dot starts two radii past the head, or past two head widths when the partner
        // argument is false: X + 13 against X + 22.
        const int left = X(line) + 2 * d + (c.partner ? kHeadW : 2 * kHeadW);
        EXPECT_EQ(dots[0].x[0], left);
        EXPECT_EQ(dots[0].x[1], left + 2 * d);
        EXPECT_EQ(dots[0].y[0], Y(c.position) - d + c.lift);
        EXPECT_EQ(dots[0].y[1], Y(c.position) + d + c.lift);
        EXPECT_EQ(dots[0].listValue, 1);
        if (c.dots == 2) {
            // Dots are 4 wide with a gap of one radius, so with the first at X + 13 to X + 17 the
            // second runs from X + 19 to X + 23.
            EXPECT_EQ(dots[1].x[0], left + 2 * d + d);
            EXPECT_EQ(dots[1].x[1], left + 2 * d + 3 * d);
        }
    }
}

TEST_F(NoteHeadDrawingTest, HiddenLineDrawsNothingOnScreen) {
    CKScoreNoteLine* line = AddLine(0, 0, {14});
    Layout();
    // Hidden only after the layout, so the note still has its place. Position 14 would bring
    // ledger lines along with the head, and the empty list shows that these are dropped too.
    line->visible = 0;
    CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
    track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, true, false, false);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(NoteHeadDrawingTest, SecondInAChordMovesTheAccidentalLeft) {
    CKScoreNoteLine* line = AddLine(0, 0, {4, 5}, 6, 2);
    Layout();
    CKScoreNote* lower = track->GetNote(line->GetNoteIndex(0));
    CKScoreNote* upper = track->GetNote(line->GetNoteIndex(1));
    // AddNote gave both notes an up stem, as positions 4 and 5 are not above 5, so they are turned
    // down here to agree with the line.
    lower->stemDir = upper->stemDir = 2;
    upper->accidental = 2;
    lower->accidental = 4;
    // Only the upper note, entry 1, is drawn. The flat of the lower one is not in the list yet,
    // but its room is already kept free.
    track->DrawNote(&list, layout, measure, measure, line, upper, 1, 0, 0, true, true, false, false);
    const auto sharps = Glyphs(list, GlyphAt(SymbolGlyphTable, SymbolGlyph::Sharp));
    ASSERT_EQ(sharps.size(), 1u);
    // Down stem: one head width for the second and one more for the flat still to come.
    EXPECT_EQ(sharps[0].x[0], X(line) - 2 * kHeadW - 10 - 1);
}

TEST_F(NoteHeadDrawingTest, HiddenHeadForEditedLyricsInPrint) {
    CKScoreNoteLine* line = AddLine(0, 0, {4});
    Layout();
    line->visible = 0;
    CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
    // The line is hidden as in the test above, but printing while lyrics are edited still writes a
    // head, with the note's time as id and the value 7 in its record.
    layout->layoutFlags = StaffLayout::kPrint;
    scope.view.editLyric = true;
    track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, true, false, false);
    const auto glyphs = Records(list, kNoteItemGlyph);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].code, NoteGlyphTable[6][0]);
    EXPECT_EQ(glyphs[0].value, 7);
    EXPECT_EQ(glyphs[0].id1, note->time);
    EXPECT_EQ(glyphs[0].colour, layout->noteColour);
}

TEST_F(NoteHeadDrawingTest, DrumLayoutHeadsHaveNoIdsNorAccidentals) {
    CKScoreNoteLine* line = AddLine(0, 0, {4});
    Layout();
    track->flags = CKBaseTrack::kDrumKit;
    measure->staffLayout |= 0x8;
    CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
    note->accidental = 2;
    // The cross comes from drumHead, since velocity 100 is not accented. The sharp and the grade
    // are set to show that the drum layout ignores both: one glyph means no accidental and no
    // second head.
    note->drumHead = 3;
    note->grade = 1;
    track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, true, false, false);
    const auto glyphs = Records(list, kNoteItemGlyph);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].code, GlyphAt(NoteGlyphTable, NoteGlyph::CrossHead));
    EXPECT_EQ(glyphs[0].id1, -1);
    EXPECT_EQ(glyphs[0].value, 0);
}

TEST_F(NoteHeadDrawingTest, GhostHeadShowsTheGradedPlace) {
    CKScoreNoteLine* line = AddLine(0, 0, {4});
    Layout();
    CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
    note->grade = 2;
    track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, true, false, false);
    auto heads = Glyphs(list, NoteGlyphTable[6][0]);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[1].colour, 0x0000FFu);
    // Each grade step moves the ghost by half of currentSize, so grade 2 puts it one full size
    // higher. Its id of -1 keeps it from being taken for the played note.
    EXPECT_EQ(heads[1].y[0], heads[0].y[0] - layout->currentSize * 2 / 2);
    EXPECT_EQ(heads[1].id1, -1);
    // Out of the track's range the note itself turns red and no ghost is drawn.
    list.Clear();
    note->grade = track->rangeTop;
    track->DrawNote(&list, layout, measure, measure, line, note, 0, 0, 0, true, true, false, false);
    heads = Glyphs(list, NoteGlyphTable[6][0]);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].colour, 0x0000FFu);
}

}  // namespace

namespace {

// In a second the upper note sits right of the lower one whichever way the stem points, beamed or not.
TEST_F(NoteHeadDrawingTest, UpperNoteOfASecondSitsRightOfTheLowerOne) {
    for (const bool beamed : {false, true}) {
        for (const int direction : {1, 2}) {
            // Each combination starts from a new song, because Layout adds its filler rest and the
            // lines of the previous round would remain. The list is emptied separately.
            SetUp();
            list.Clear();
            CKScoreNoteLine* chord = AddLine(0, 0, {7, 8}, beamed ? 3 : 6, direction);
            CKScoreNoteLine* other = AddLine(0, beamed ? 60 : 120, {4}, beamed ? 3 : 6, direction);
            // Set by hand, because no notation stage runs here to find the second between
            // positions 7 and 8.
            chord->chordSeconds = 1;
            if (beamed) Beam(0, 2);
            Layout();
            // The direction is set again so that drawing sees the one under test, whatever the
            // layout made of the stems.
            chord->stemDir = chord->stemDir2 = other->stemDir = other->stemDir2 = static_cast<uint16_t>(direction);
            chord->beamLevels[3] = 1;
            DrawMeasure();
            int lower = -1, upper = -1;
            for (const Rec& r : Records(list, kNoteItemGlyph)) {
                // Records without a note have id1 -1. The chord lies at time 0, so its heads pass,
                // and the keys 67 and 68 from AddLine tell the lower from the upper.
                if (r.id1 < 0) continue;
                if (r.id2 == 67) lower = r.x[0];
                if (r.id2 == 68) upper = r.x[0];
            }
            ASSERT_GE(lower, 0) << beamed << direction;
            ASSERT_GE(upper, 0) << beamed << direction;
            EXPECT_GT(upper, lower) << "beamed " << beamed << " direction " << direction;
        }
    }
}

}  // namespace

namespace {

// Accidentals of one chord a sixth or less apart stand side by side; farther apart they share a column.
TEST_F(NoteHeadDrawingTest, CloseAccidentalsOfAChordStandSideBySide) {
    // The distance counts in staff positions: 3 to 5 is a third and 2 to 7 a sixth, both close
    // enough to clash, while 3 to 10 is an octave and leaves room for one column.
    const struct {
        int lower, upper;
        bool staggered;
    } cases[] = {{3, 5, true}, {2, 7, true}, {3, 10, false}};
    for (const auto& c : cases) {
        SetUp();
        list.Clear();
        CKScoreNoteLine* line = AddLine(0, 0, {c.lower, c.upper});
        Layout();
        // Entry 0 is the lower note and gets the sharp, entry 1 the upper one with the flat, so
        // each sign can be found by its glyph.
        track->GetNote(line->GetNoteIndex(0))->accidental = 2;
        track->GetNote(line->GetNoteIndex(1))->accidental = 4;
        DrawMeasure();
        const auto sharps = Glyphs(list, GlyphAt(SymbolGlyphTable, SymbolGlyph::Sharp));
        const auto flats = Glyphs(list, GlyphAt(SymbolGlyphTable, SymbolGlyph::Flat));
        ASSERT_EQ(sharps.size(), 1u) << c.upper;
        ASSERT_EQ(flats.size(), 1u) << c.upper;
        EXPECT_EQ(sharps[0].x[0], X(line) - 10 - 1) << "the first keeps its place beside the heads";
        if (c.staggered) {
            // The second column lies one more sign width and gap to the left: the sharp stands at
            // X - 11 and the flat at X - 22.
            EXPECT_EQ(flats[0].x[0], sharps[0].x[0] - 10 - 1) << c.upper;
        } else {
            EXPECT_EQ(flats[0].x[0], sharps[0].x[0]) << c.upper;
        }
    }
}

}  // namespace
