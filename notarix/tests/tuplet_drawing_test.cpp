/*
 * Checks what is drawn for tuplets: the number, the bracket with its hooks, and the choice between
 * beams and flags. A test builds a measure, draws it into a display list and then picks records
 * out by item type, line width and id. Some tests draw the whole measure, while others call one
 * drawing method directly to look at a single rule. The list is cleared after the setup so that
 * the counts cover only the drawing under test. One further test covers the connector between the
 * frets of a tablature chord.
 */
#include "note_drawing_fixture.h"

namespace {

using notetest::Glyphs;
using notetest::Rec;
using notetest::Records;

class TupletDrawingTest : public notetest::NoteDrawingTest {
protected:
    // The beam thickness has to differ from 2, the width of the bracket bars, because the width is
    // what tells the two apart in the list.
    static constexpr int kT = 5;

    // Three lines of a value in one tuplet run, the first optionally a rest.
    std::vector<CKScoreNoteLine*> Triplet(int valueCode, bool leadingRest = false, int pattern = 0) {
        // The three lines last 80 ticks each, whatever valueCode says, and start with their stems
        // up.
        std::vector<CKScoreNoteLine*> lines;
        for (int k = 0; k < 3; ++k) {
            CKScoreNoteLine* line =
                k == 0 && leadingRest ? AddRest(0, 0, valueCode) : AddLine(0, 80 * k, {4}, valueCode);
            line->duration = 80;
            line->stemDir = line->stemDir2 = 1;
            lines.push_back(line);
        }
        Layout();
        layout->metric[DisplayMetric::BeamThickness] = kT;
        layout->metric[DisplayMetric::TupletBracketGap] = 4;
        Tuplet(0, 3, pattern);
        list.Clear();
        return lines;
    }
    // Note beams and bracket bars are both recorded as kNoteItemBeam, so callers ask for kT to get
    // beams and for 2 to get bars.
    std::vector<Rec> BeamsOfWidth(int width) const {
        std::vector<Rec> out;
        for (const Rec& r : Records(list, kNoteItemBeam))
            if (r.lineWidth == width) out.push_back(r);
        return out;
    }
    // Hooks and stems are both line records. A hook has the id -1, while the tests take stems as
    // the records with an id of 0 or more.
    std::vector<Rec> Hooks() const {
        std::vector<Rec> out;
        for (const Rec& r : Records(list, kNoteItemLine))
            if (r.id1 == -1) out.push_back(r);
        return out;
    }
};

TEST_F(TupletDrawingTest, QuarterTripletGetsABracketAroundItsNumber) {
    const auto lines = Triplet(6);
    DrawMeasure();
    const auto texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"3");
    // From the first stem to the last: both up stems stand a head width right of their lines.
    const int xs = X(lines[0]) + 10;
    const int xe = X(lines[2]) + 10;
    // The number is 10 wide and centred between the stems, with a gap of 3 on either side. With
    // stems at 100 and 160 it covers 125 to 135, and the bars run from 100 to 122 and from 138 to
    // 160.
    const int textX = (xs + xe - 10) / 2;
    EXPECT_EQ(texts[0].x[0], textX);
    const auto bars = BeamsOfWidth(2);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].x[0], xs);
    EXPECT_EQ(bars[0].x[1], textX - 3);
    EXPECT_EQ(bars[1].x[0], (xs + xe + 10) / 2 + 3);
    EXPECT_EQ(bars[1].x[1], xe);
    EXPECT_EQ(bars[0].y[0], bars[1].y[0]);
    // Above the notes the hooks hang a third of the text height down and the number sits above.
    const auto hooks = Hooks();
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0].x[0], xs);
    EXPECT_EQ(hooks[1].x[0], xe);
    EXPECT_EQ(hooks[0].y[0], bars[0].y[0]);
    EXPECT_EQ(hooks[0].y[1], bars[0].y[0] + 20 / 3);
    // With a text height of 20, the hooks reach 6 below the bar and the number is placed 15 above
    // it.
    EXPECT_EQ(texts[0].y[0], bars[0].y[0] - 3 * 20 / 4);
    EXPECT_TRUE(BeamsOfWidth(kT).empty());
}

TEST_F(TupletDrawingTest, BracketBelowADownStemRun) {
    const auto lines = Triplet(6);
    for (CKScoreNoteLine* line : lines) line->stemDir = line->stemDir2 = 2;
    DrawMeasure();
    const auto bars = BeamsOfWidth(2);
    ASSERT_EQ(bars.size(), 2u);
    // The bracket keeps the bracket distance below the stem ends.
    int stemEnd = 0;
    // y grows downwards, so the largest y among the stem records is the lowest stem end. The 4
    // added below is the TupletBracketGap that Triplet sets.
    for (const Rec& r : Records(list, kNoteItemLine))
        if (r.id1 >= 0) stemEnd = std::max(stemEnd, r.y[1]);
    EXPECT_EQ(bars[0].y[0], stemEnd + 4);
    const auto hooks = Hooks();
    ASSERT_EQ(hooks.size(), 2u);
    // Below the notes the hooks point up by half the text height, 10, instead of down by a third.
    EXPECT_EQ(hooks[0].y[1], bars[0].y[0] - 20 / 2);
    const auto texts = Records(list, kNoteItemText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].y[0], bars[0].y[0]);
}

TEST_F(TupletDrawingTest, BracketSpansEveryNoteOfTheRun) {
    // A triplet eighth and quarter (pattern 11): with stems up the bracket hangs from the first
    // stem to the last one; with stems down it runs from the first stem to the last one too.
    for (const int direction : {1, 2}) {
        SCOPED_TRACE(direction);
        // The framework prepares the fixture once per test, so each pass rebuilds it by hand to
        // start with an empty measure.
        TearDown();
        SetUp();
        CKScoreNoteLine* eighth = AddLine(0, 0, {4}, 3, direction);
        CKScoreNoteLine* quarter = AddLine(0, 80, {4}, 6, direction);
        eighth->duration = 80;
        quarter->duration = 160;
        Layout();
        layout->metric[DisplayMetric::BeamThickness] = kT;
        Tuplet(0, 2, 11);
        list.Clear();
        DrawMeasure();
        std::vector<int> stems;
        for (const Rec& r : Records(list, kNoteItemLine))
            if (r.id1 >= 0) stems.push_back(r.x[0]);
        ASSERT_EQ(stems.size(), 2u);
        const auto hooks = Hooks();
        ASSERT_EQ(hooks.size(), 2u);
        // Taking the smaller and larger x keeps the check independent of the order in which the
        // stems are recorded.
        EXPECT_EQ(hooks[0].x[0], std::min(stems[0], stems[1]));
        EXPECT_EQ(hooks[1].x[0], std::max(stems[0], stems[1]));
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_GT(texts[0].x[0], hooks[0].x[0]);
        // The number is 10 wide, so its right edge also has to stay left of the second hook.
        EXPECT_LT(texts[0].x[0] + 10, hooks[1].x[0]);
    }
}

TEST_F(TupletDrawingTest, BeamedEighthTriplets) {
    const struct {
        const char* name;
        bool leadingRest;
        int pattern;
        // Expected record counts. Three beamed notes give two beams, one per pair, and no bracket.
        // Without beams the bracket has two bars and each sounding note gets a flag, so the run
        // with a leading rest has two flags, not three.
        size_t beams, bars, flags;
    } cases[] = {
        {"three eighths", false, 0, 2, 0, 0},
        {"leading rest", true, 0, 0, 2, 2},
        {"pattern without beams", false, 2, 0, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Triplet(3, c.leadingRest, c.pattern);
        DrawMeasure();
        EXPECT_EQ(BeamsOfWidth(kT).size(), c.beams);
        EXPECT_EQ(BeamsOfWidth(2).size(), c.bars);
        EXPECT_EQ(Glyphs(list, NoteGlyphTable[3][3]).size(), c.flags);
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, u"3");
    }
}

TEST_F(TupletDrawingTest, NumberByPattern) {
    const struct {
        int pattern;
        int count;
        const char16_t* text;
    } cases[] = {{0, 3, u"3"}, {5, 2, u"2"}, {3, 2, u"3"}, {14, 4, u"3"}, {0, 0, u"1"}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const auto lines = Triplet(6, false, c.pattern);
        // The count is overwritten after Triplet has set up a run of three, so number and pattern
        // can be combined freely.
        lines[0]->tupletCount = static_cast<uint16_t>(c.count);
        track->DrawTupletBracket(&list, layout, measure, measure, 0, 1, 0);
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(texts.size(), 1u) << c.pattern;
        EXPECT_EQ(texts[0].text, c.text) << c.pattern;
    }
}

TEST_F(TupletDrawingTest, RunCountsFromTheFileStayInsideTheMeasure) {
    const auto lines = Triplet(6);
    for (int count : {0, 1, 3, 200}) {
        list.Clear();
        lines[0]->tupletCount = static_cast<uint16_t>(count);
        // The run length returned is at least 1 and at most the three lines of the measure: 0
        // gives 1 and 200 gives 3.
        EXPECT_EQ(track->DrawTupletRun(&list, layout, measure, measure, 0, 0, false), std::clamp(count, 1, 3))
            << count;
    }
}

TEST_F(TupletDrawingTest, TabChordConnectorJoinsTheFretsOfAWideChord) {
    CKScoreNoteLine* line = AddLine(0, 0, {4, 8}, 9);
    Layout();
    track->flags = CKBaseTrack::kGuitarTab;
    CKScoreNote* upper = track->GetNote(line->GetNoteIndex(0));
    CKScoreNote* lower = track->GetNote(line->GetNoteIndex(1));
    upper->tabString = 2;
    lower->tabString = 4;
    track->DrawTabChordConnector(&list, layout, measure, line);
    const int w = kLs + 4;  // a half-value fret column
    const auto rects = Records(list, kNoteItemRoundRect);
    ASSERT_EQ(rects.size(), 2u);
    // String 2 lies one line spacing below the staff top and string 4 three. If kLs were 10, w
    // would be 14, and measured from the staff top the upper box would span 2 to 15 and the lower
    // one 24 to 37.
    const int top = StaffTop() + kLs - static_cast<int>(w / 2.0 + 1.5);
    const int bottom = StaffTop() + 3 * kLs + static_cast<int>(w / 2.0 + 0.5);
    EXPECT_EQ(rects[0].x[0], X(line));
    EXPECT_EQ(rects[0].y[0], top);
    EXPECT_EQ(rects[0].x[1], X(line) + w - 1);
    EXPECT_EQ(rects[0].y[1], top + w - 1);
    EXPECT_EQ(rects[1].y[0], bottom - (w - 1));
    EXPECT_EQ(rects[1].y[1], bottom);
    EXPECT_EQ(Records(list, kNoteItemLine).size(), 2u);
    list.Clear();
    // The same chord with value code 6 gets no connector at all.
    line->valueCode = 6;
    track->DrawTabChordConnector(&list, layout, measure, line);
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace

namespace {

// A beamed triplet marked in the file (its lines carry a tuplet side) shows its number once, like a plain one.
TEST_F(TupletDrawingTest, MarkedBeamedTripletShowsItsNumber) {
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        TearDown();
        SetUp();
        const auto lines = Triplet(3, false, 5);
        Beam(0, 3);
        for (CKScoreNoteLine* line : lines) {
            // The flag is the only difference between the two passes, so both must give one number
            // and two beams.
            if (marked) line->flags |= CKScoreNoteLine::kTupletA;
            line->tupletBracket = 0;
        }
        DrawMeasure();
        const auto texts = Records(list, kNoteItemText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, u"3");
        // A beam can be recorded with a positive or a negative width, so both are counted.
        EXPECT_EQ(BeamsOfWidth(kT).size() + BeamsOfWidth(-kT).size(), 2u) << "one beam per pair";
    }
}

}  // namespace
