/*
 * Draws stems into a note item list and compares the recorded line items with positions worked out
 * from the note heads. Each test adds a note line, calls Layout so that the measure and the line
 * have coordinates, and then goes through DrawStem, directly or by way of DrawNoteLine. Cases that
 * draw repeatedly clear the list first, because the records of earlier calls would otherwise be
 * counted too. A smaller y is higher on the page, so an up stem ends at its head position minus
 * the stem length.
 */
#include "note_drawing_fixture.h"

namespace {

using notetest::Rec;
using notetest::Records;

class StemDrawingTest : public notetest::NoteDrawingTest {
protected:
    // Direction 1 is an up stem and 2 a down stem. The two trailing zeros are the slope and offset
    // of a beam line; with both at 0 the stem keeps its own length even when beamed is true.
    int Stem(CKScoreNoteLine* line, int direction, bool beamed = false) {
        return track->DrawStem(&list, layout, measure, measure, line, direction, line->stemBottom,
                               direction == 1 ? line->stemTop : line->stemBottom, beamed, 0.0f, 0.0f);
    }
    static constexpr int kSl = 35;  // 3.5 line spaces of 10
};

TEST_F(StemDrawingTest, WholeNotesHaveNoStemHalfNotesDo) {
    CKScoreNoteLine* line = AddLine(0, 0, {4});
    Layout();
    const struct {
        int valueCode;
        size_t lines;
    } cases[] = {{11, 0}, {12, 0}, {9, 1}, {10, 1}, {6, 1}, {0, 1}};
    for (const auto& c : cases) {
        list.Clear();
        line->valueCode = static_cast<uint16_t>(c.valueCode);
        const int bottom = Stem(line, 1);
        EXPECT_EQ(Records(list, kNoteItemLine).size(), c.lines) << c.valueCode;
        // DrawStem returns the lower end of the stem, which for an up stem is the head at Y(4).
        // Codes 11 and 12 draw nothing and return 0.
        EXPECT_EQ(bottom, c.lines == 0 ? 0 : Y(4)) << c.valueCode;
    }
}

TEST_F(StemDrawingTest, ThicknessGivesAdjacentOneUnitLines) {
    CKScoreNoteLine* line = AddLine(0, 0, {4});
    Layout();
    layout->stemWidth = 3;
    layout->stemColour = 0x445566;
    Stem(line, 2);
    const auto lines = Records(list, kNoteItemLine);
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // A width of 3 becomes three lines of width 1 at x, x + 1 and x + 2, not one thick line. A
        // down stem starts at the left edge of the head, whereas an up stem stands 10 further
        // right.
        EXPECT_EQ(lines[i].x[0], X(line) + i);
        EXPECT_EQ(lines[i].x[1], X(line) + i);
        EXPECT_EQ(lines[i].y[0], Y(4));
        EXPECT_EQ(lines[i].y[1], Y(4) + kSl);
        EXPECT_EQ(lines[i].lineWidth, 1);
        EXPECT_EQ(lines[i].colour, 0x445566u);
        EXPECT_EQ(lines[i].listValue, 0);
        EXPECT_EQ(lines[i].id1, track->GetNote(line->GetNoteIndex(0))->time);
    }
}

TEST_F(StemDrawingTest, ChordStemsShareXAndFarEnd) {
    CKScoreNoteLine* line = AddLine(0, 0, {2, 4, 6}, 6, 1);
    Layout();
    track->DrawNoteLine(&list, layout, measure, measure, line, 0, false);
    const auto stems = Records(list, kNoteItemLine);
    ASSERT_EQ(stems.size(), 3u);
    for (const Rec& s : stems) {
        EXPECT_EQ(s.x[0], X(line) + 10);
        // Each note of the chord has its own stem from its head to one shared far end, set by the
        // highest note at position 6. The min lets that end lie higher than 35 above the head,
        // provided all three stems agree.
        EXPECT_EQ(s.y[0], std::min(Y(6) - kSl, stems[0].y[0]));
    }
    EXPECT_EQ(stems[0].y[1], Y(2));
    EXPECT_EQ(stems[1].y[1], Y(4));
    EXPECT_EQ(stems[2].y[1], Y(6));
}

TEST_F(StemDrawingTest, OneVoiceUpStemStaysBelowTheTopClearance) {
    CKScoreNoteLine* line = AddLine(0, 0, {10});
    Layout();
    layout->topClearance = 15;
    const int limit = measure->yShift + 15;
    // These two checks make sure the clearance limit lies between the head and the natural stem
    // end. Otherwise the clipped and unclipped cases could not be told apart.
    ASSERT_LT(Y(10) - kSl, limit);
    ASSERT_GT(Y(10), limit);
    const struct {
        const char* name;
        int forced, fixed;
        bool beamed;
        int top;
    } cases[] = {{"plain", 0, 0, false, limit},
                 {"forced", 1, 0, false, Y(10) - kSl},
                 {"fixed", 0, 1, false, Y(10) - kSl},
                 {"beamed", 0, 0, true, Y(10) - kSl}};
    // Clipping at the limit applies to a plain stem. A forced beam, a fixed stem or a beamed note
    // keeps the full 35, and so does a measure with two voices, as checked after the loop.
    for (const auto& c : cases) {
        list.Clear();
        line->forcedBeam = c.forced;
        line->stemFixed = c.fixed;
        Stem(line, 1, c.beamed);
        const auto lines = Records(list, kNoteItemLine);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].y[0], c.top) << c.name;
        EXPECT_EQ(lines[0].y[1], Y(10)) << c.name;
    }
    measure->voiceCount = 2;
    line->forcedBeam = line->stemFixed = 0;
    list.Clear();
    Stem(line, 1);
    EXPECT_EQ(Records(list, kNoteItemLine).at(0).y[0], Y(10) - kSl);
}

TEST_F(StemDrawingTest, StemEndsOnTheBeamLine) {
    CKScoreNoteLine* line = AddLine(0, 0, {4});
    Layout();
    const float a = 0.5f, b = 3.0f;
    track->DrawStem(&list, layout, measure, measure, line, 1, 4, 4, true, a, b);
    const auto lines = Records(list, kNoteItemLine);
    ASSERT_EQ(lines.size(), 1u);
    const int x = X(line) + 10;
    EXPECT_EQ(lines[0].x[0], x);
    // The far end is the beam height at the x of the stem itself, a * x + b cut to a whole number:
    // an x of 41 would give 23.5 and so 23.
    EXPECT_EQ(lines[0].y[0], static_cast<int>(a * x + b));
}

TEST_F(StemDrawingTest, SpecialHeadsShortenTheHeadEnd) {
    CKScoreNoteLine* line = AddLine(0, 0, {4});
    Layout();
    CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
    // The shift moves the head end away from the head and leaves the far end alone. Velocity 127
    // takes 4 off an up stem and 5 off a down stem; a fixed position takes 3 off either; velocity
    // 100 without it changes nothing.
    const struct {
        int velocity, fixed, direction;
        int topShift, bottomShift;
    } cases[] = {{127, 0, 1, 0, -4}, {127, 0, 2, 5, 0}, {100, 1, 1, 0, -3}, {100, 1, 2, 3, 0}, {100, 0, 1, 0, 0}};
    for (const auto& c : cases) {
        list.Clear();
        note->velocity = static_cast<uint8_t>(c.velocity);
        note->fixedPosition = c.fixed;
        Stem(line, c.direction);
        const auto lines = Records(list, kNoteItemLine);
        ASSERT_EQ(lines.size(), 1u);
        const int top = c.direction == 1 ? std::max(Y(4) - kSl, measure->yShift + layout->topClearance) : Y(4);
        const int bottom = c.direction == 1 ? Y(4) : Y(4) + kSl;
        EXPECT_EQ(lines[0].y[0], top + c.topShift) << c.velocity << "/" << c.fixed << "/" << c.direction;
        EXPECT_EQ(lines[0].y[1], bottom + c.bottomShift) << c.velocity << "/" << c.fixed << "/" << c.direction;
    }
}

TEST_F(StemDrawingTest, SplitGroupStemEndsAtItsLinkValue) {
    CKScoreNoteLine* line = AddLine(0, 0, {4});
    Layout();
    line->flags |= CKScoreNoteLine::kTupletB;
    line->tupletBracket = 0;
    // The upper end comes from this per-line entry in the draw state instead of from the head, so
    // the record starts at 7. Such a stem carries the id -1 in place of the note time.
    DrawStateOf(*track)->tupletBeamY[line] = 7;
    const int bottom = track->DrawStem(&list, layout, measure, measure, line, 2, 4, 4, false, 0.0f, 0.0f);
    const auto lines = Records(list, kNoteItemLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].y[0], 7);
    EXPECT_EQ(lines[0].y[1], bottom);
    EXPECT_EQ(lines[0].id1, -1);
    line->tupletBracket = 5;
    list.Clear();
    // With tupletBracket at 5 this call draws no stem and returns 0, the same answer as for a
    // whole note.
    EXPECT_EQ(track->DrawStem(&list, layout, measure, measure, line, 1, 4, 4, false, 0.0f, 0.0f), 0);
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
