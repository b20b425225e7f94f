/*
 * Checks how beamed groups are stemmed, slanted and drawn. A test adds note lines at staff
 * positions, joins them with Beam or Tuplet, runs the layout, and then either draws the measure
 * and reads the recorded beams and stems or calls one step of the beam code directly. The drawn
 * results depend on the direction and the flat mark stored on the lines, so those are settled
 * before drawing. Several tests call SetUp again for each case, after which line pointers of the
 * previous case must not be used.
 */
#include "note_drawing_fixture.h"

namespace {

using notetest::Glyphs;
using notetest::Rec;
using notetest::Records;

class BeamDrawingTest : public notetest::NoteDrawingTest {
protected:
    static constexpr int kT = 5;

    // The thickness is written after Layout and before drawing, so that the expected beam widths
    // can be given as kT whatever the layout chose.
    void Ready() {
        Layout();
        layout->metric[DisplayMetric::BeamThickness] = kT;
    }
    std::vector<Rec> Beams() const { return Records(list, kNoteItemBeam); }
    // Keeps the line records with an id1 of 0 or more. Other lines in the list would upset the
    // stem counts.
    std::vector<Rec> Stems() const {
        std::vector<Rec> out;
        for (const Rec& r : Records(list, kNoteItemLine))
            if (r.id1 >= 0) out.push_back(r);
        return out;
    }
};

TEST_F(BeamDrawingTest, FourEighthsGetOneBeamPerPair) {
    std::vector<CKScoreNoteLine*> lines;
    for (int k = 0; k < 4; ++k) lines.push_back(AddLine(0, 60 * k, {4}, 3));
    Ready();
    Beam(0, 4);
    for (int direction : {1, 2}) {
        list.Clear();
        // Both direction fields are set, so the drawing cannot pick up the old direction from one
        // of them.
        for (CKScoreNoteLine* line : lines) line->stemDir = line->stemDir2 = static_cast<uint16_t>(direction);
        DrawMeasure();
        const auto beams = Beams();
        // Four lines make three neighbouring pairs, and each pair has its own beam record.
        ASSERT_EQ(beams.size(), 3u) << direction;
        const auto stems = Stems();
        ASSERT_EQ(stems.size(), 4u);
        // An up stem stands 10 units right of the line's x, a down stem at the x itself.
        const int stemX = direction == 1 ? 10 : 0;
        for (int k = 0; k < 3; ++k) {
            // The sign of the width says which way the beam thickens from its y. In both
            // directions that is towards the heads, downwards for up stems and upwards for down
            // stems.
            EXPECT_EQ(beams[k].lineWidth, direction == 1 ? kT : -kT);
            EXPECT_EQ(beams[k].x[0], X(lines[k]) + stemX);
            // The beam runs one unit past the next stem's x, so that it covers that stem as well.
            EXPECT_EQ(beams[k].x[1], X(lines[k + 1]) + stemX + 1);
            EXPECT_EQ(beams[k].y[0], beams[k].y[1]);
            EXPECT_EQ(beams[k].value, 0);
            EXPECT_EQ(beams[k].listValue, 0);
            // The beamed stems stop one unit inside the beam.
            if (direction == 1) {
                EXPECT_EQ(stems[k].y[0], beams[k].y[0] + 1);
            } else {
                EXPECT_EQ(stems[k].y[1], beams[k].y[0] - 1);
            }
        }
        EXPECT_TRUE(Glyphs(list, NoteGlyphTable[3][3]).empty());
        EXPECT_TRUE(Glyphs(list, NoteGlyphTable[3][4]).empty());
    }
}

// Lines below the staff keep negative stem-end positions: the beam lies a stem length from the heads.
// Down stems there are against the notes, so those lines carry a stem mark that keeps them down.
TEST_F(BeamDrawingTest, NotesBelowTheStaffBeamAStemLengthFromTheirHeads) {
    const struct {
        int position;
        int direction;
        bool beamed;
    } cases[] = {{-1, 1, true}, {-3, 1, true}, {-2, 2, true}, {0, 1, true}, {-2, 1, false}, {-4, 2, false}};
    for (const auto& c : cases) {
        // Each case starts from a new song, so notes and groups of the case before cannot add
        // stems or beams to the counts.
        SetUp();
        list.Clear();
        CKScoreNoteLine* a = AddLine(0, 0, {c.position}, c.beamed ? 3 : 6, c.direction);
        CKScoreNoteLine* b = AddLine(0, c.beamed ? 60 : 120, {c.position}, c.beamed ? 3 : 6, c.direction);
        if (c.beamed) Beam(0, 2);
        if (c.beamed && c.direction == 2) a->stemFixed = b->stemFixed = 1;
        Ready();
        // Marks the group as flat, so that its beam has a single height to compare.
        a->beamLevels[3] = 1;
        DrawMeasure();
        const int sl = track->GetStemLength();
        // Screen y grows downwards, so an up stem ends at a smaller y than its head and a down
        // stem at a larger one.
        const int far = c.direction == 1 ? Y(c.position) - sl : Y(c.position) + sl;
        const auto stems = Stems();
        ASSERT_EQ(stems.size(), 2u) << c.position;
        if (c.beamed) {
            const auto beams = Beams();
            ASSERT_EQ(beams.size(), 1u) << c.position;
            EXPECT_EQ(beams[0].y[0], far) << c.position;
        }
        // A beamed stem stops one unit inside the beam, on the side of the heads: y + 1 for up
        // stems, y - 1 for down stems. A stem without a beam runs its full length.
        const int inset = c.beamed ? (c.direction == 1 ? 1 : -1) : 0;
        for (const Rec& stem : stems) EXPECT_EQ(c.direction == 1 ? stem.y[0] : stem.y[1], far + inset) << c.position;
    }
}

TEST_F(BeamDrawingTest, LevelsAndPartialBeams) {
    CKScoreNoteLine* a = AddLine(0, 0, {4}, 1);
    CKScoreNoteLine* b = AddLine(0, 120, {4}, 3);
    Ready();
    Beam(0, 2);
    const int x0 = X(a) + 10;
    const int x1 = X(b) + 10 + 1;
    // A partial beam is a quarter of the full beam, cut to a whole unit: a beam of 82 units gives
    // a stub of 20. From the left stem it runs right, from the right stem it runs left.
    const int stub = (x1 - x0) / 4;
    const struct {
        const char* name;
        int leftValue, rightValue;
        int leftRightStub, rightLeftStub, join;
        std::vector<std::pair<int, int>> extra;  // x0, x1 of the second-level beams
    } cases[] = {
        {"sixteenth, eighth", 1, 3, 1, 1, 1, {{x0, x0 + stub}}},
        {"no stub on its side", 1, 3, 0, 1, 1, {}},
        {"eighth, sixteenth", 3, 1, 1, 1, 1, {{x1, x1 - stub}}},
        {"two sixteenths joined", 1, 1, 1, 1, 1, {{x0, x1}}},
        {"two sixteenths broken", 1, 1, 1, 1, 0, {{x0, x0 + stub}, {x1, x1 - stub}}},
        {"thirty-second, eighth", 0, 3, 1, 1, 1, {{x0, x0 + stub}, {x0, x0 + stub}}},
    };
    for (const auto& c : cases) {
        list.Clear();
        a->valueCode = static_cast<uint16_t>(c.leftValue);
        b->valueCode = static_cast<uint16_t>(c.rightValue);
        // The stub switches belong to the sides facing the pair: entry 1 of the left line lets its
        // stub run right, entry 0 of the right line lets its stub run left. Entry 2 of the left
        // line joins the inner beams of the two lines.
        a->beamLevels[1] = c.leftRightStub;
        b->beamLevels[0] = c.rightLeftStub;
        a->beamLevels[2] = c.join;
        // The value codes change after the layout has run, so the note positions, and with them x0
        // and x1, hold for all cases.
        track->DrawBeams(&list, layout, measure, measure, 0, 2, 0);
        const auto beams = Beams();
        // The first record is the beam shared by both notes. Further levels follow it: a
        // thirty-second beside an eighth adds two stubs with the same x range, one for each extra
        // level.
        ASSERT_EQ(beams.size(), 1 + c.extra.size()) << c.name;
        for (size_t k = 0; k < c.extra.size(); ++k) {
            EXPECT_EQ(beams[k + 1].x[0], c.extra[k].first) << c.name;
            EXPECT_EQ(beams[k + 1].x[1], c.extra[k].second) << c.name;
            EXPECT_EQ(beams[k + 1].lineWidth, kT);
        }
        if (c.extra.size() == 1) {
            // The next level lies nearer the heads by one beam thickness and a gap of a quarter
            // line space. Comparing the first y values works for a stub from either end, because
            // both notes share a position and the beam is level.
            EXPECT_EQ(beams[1].y[0], beams[0].y[0] + kLs / 4 + kT) << c.name;
        }
    }
}

TEST_F(BeamDrawingTest, RestsInAPair) {
    // A pair is beamed when it starts with a note. A rest as the second line still gets its beam,
    // a rest as the first gets none.
    const struct {
        const char* name;
        bool firstRest;
        bool secondRest;
        size_t beams;
    } cases[] = {{"rest first", true, false, 0}, {"rest second", false, true, 1}, {"notes", false, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The conditional is used for its effect: it adds either a rest or a note as the first
        // line.
        c.firstRest ? AddRest(0, 0, 3) : AddLine(0, 0, {4}, 3);
        CKScoreNoteLine* second = c.secondRest ? AddRest(0, 120, 3) : AddLine(0, 120, {4}, 3);
        Ready();
        Beam(0, 2);
        list.Clear();
        DrawMeasure();
        EXPECT_EQ(Beams().size(), c.beams);
        // A rest inside a beam group is still drawn.
        if (c.secondRest) {
            size_t rests = 0;
            // Adds one for each glyph record whose value is 4, the value that rests are counted by
            // here.
            for (const Rec& r : Records(list, kNoteItemGlyph)) rests += r.value == 4;
            EXPECT_EQ(rests, 1u);
            EXPECT_EQ(second->kind, CKScoreNoteLine::kRest);
        }
    }
}

TEST_F(BeamDrawingTest, GroupSizesFromTheFileStayInsideTheMeasure) {
    AddLine(0, 0, {4}, 3);
    AddLine(0, 120, {4}, 3);
    Ready();
    Beam(0, 2);
    CKScoreNoteLine* first = track->GetNoteLine(0, 0);
    for (int count : {0, 1, 2, 3, 65535}) {
        list.Clear();
        first->beamGroup = static_cast<uint16_t>(count);
        const int n = track->DrawBeamedRun(&list, layout, measure, measure, 0, 0, false);
        // The return value is the number of lines the run covers. It is at least 1 for a line that
        // exists and at most the lines left in the measure: 0 gives 1, while 3 and 65535 both give
        // 2.
        EXPECT_EQ(n, std::clamp(count, 1, 2)) << count;
    }
    first->beamGroup = 2;
    // A start without a line covers nothing and returns 0: voice 1 is empty, and index 500 lies
    // past the two lines of voice 0.
    EXPECT_EQ(track->DrawBeamedRun(&list, layout, measure, measure, 1, 1, false), 0);
    EXPECT_EQ(track->DrawBeamedRun(&list, layout, measure, measure, 500, 0, false), 0);
}

TEST_F(BeamDrawingTest, SplitGroupBeamLiesBetweenItsSides) {
    CKScoreNoteLine* down = AddLine(0, 0, {9}, 3, 2);
    CKScoreNoteLine* up = AddLine(0, 120, {1}, 3, 1);
    Ready();
    Beam(0, 2);
    // The two flags put the lines on opposite sides of one beam: the upper note, at 9, stems down
    // and the lower note, at 1, stems up. The beam then lies halfway between the heads, at the
    // height of position 5.
    down->flags |= CKScoreNoteLine::kTupletA;
    up->flags |= CKScoreNoteLine::kTupletB;
    down->tupletBracket = up->tupletBracket = 0;
    DrawMeasure();
    const int middle = (Y(1) + Y(9)) / 2;
    const auto beams = Beams();
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(beams[0].y[0], middle);
    EXPECT_EQ(beams[0].y[1], middle);
    // Both lines must report the same height, because each stem is drawn to the height found for
    // its own line.
    EXPECT_EQ(DrawStateOf(*track)->TupletBeamY(down), middle);
    EXPECT_EQ(DrawStateOf(*track)->TupletBeamY(up), middle);
    const auto stems = Records(list, kNoteItemLine);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_EQ(stems[0].y[0], Y(9));
    // Each stem stops one unit before the middle, coming from its own side.
    EXPECT_EQ(stems[0].y[1], middle - 1);
    EXPECT_EQ(stems[1].y[0], middle + 1);
    EXPECT_EQ(stems[1].y[1], Y(1));
}

TEST_F(BeamDrawingTest, FlatGroupStemsEndAtTheOuterNotes) {
    AddLine(0, 0, {2, 9}, 3);
    AddLine(0, 120, {4}, 3);
    Ready();
    CKScoreNoteLine* first = track->GetNoteLine(0, 0);
    CKScoreNoteLine* second = track->GetNoteLine(1, 0);
    second->flags |= CKScoreNoteLine::kTupletA;
    track->SetBeamGroupStems(layout, measure, 0, 0, 2);
    for (const CKScoreNoteLine* line : {first, second}) {
        EXPECT_EQ(line->beamLevels[3], 1);
        // Both lines take the bounds of the whole group, 9 and 2 from the chord, although the
        // second line holds only the note at 4. Stems measured from a line's own notes would end
        // at different heights.
        EXPECT_EQ(line->stemTop, 9);
        EXPECT_EQ(line->stemBottom, 2);
    }
}

}  // namespace

namespace {

class HostileLinesTest : public notetest::NoteDrawingTest {};

// The fields hold counts, codes and indexes far outside what the measure has, such as a group of
// 65535 lines among four. Drawing has to bound them itself. The test does not fix where such lines
// land, only that each record starts within 10000 units of zero and that something is drawn.
TEST_F(HostileLinesTest, OddLineFieldsDrawWithinTheMeasure) {
    for (int k = 0; k < 4; ++k) AddLine(0, 60 * k, {4 + k, 9}, 3);
    CKScoreNoteLine* rest = AddRest(1, 0, 6);
    AddLine(1, 240, {2}, 6, 2);
    Layout();
    measure->voiceCount = 2;
    const auto line = [&](int i) { return track->GetNoteLine(i, 0); };
    line(0)->flags |= 0x10000 | 0x100000;
    line(0)->beamGroup = 65535;
    line(0)->tupletCount = 65535;
    line(0)->tupletPattern = 14;
    line(1)->valueCode = 99;
    line(1)->stemDir2 = 7;
    line(2)->flags |= CKScoreNoteLine::kTupletA | 0x100000;
    line(2)->tupletBracket = 9;
    line(2)->tupletCount = 0;
    line(3)->beamLevels[0] = line(3)->beamLevels[1] = 77;
    line(3)->valueCode = 0;
    rest->crossIndex = 123456;
    rest->valueCode = 77;
    for (bool overlay : {false, true}) {
        list.Clear();
        track->DrawPartContents(&list, layout, 0, overlay);
        for (const Rec& r : Records(list, -1)) {
            EXPECT_GT(r.x[0], -10000);
            EXPECT_LT(r.x[0], 10000);
        }
    }
    // The list is cleared at the start of each pass, so this count is that of the overlay pass
    // alone.
    EXPECT_GT(list.Count(), 0u);
}

}  // namespace

namespace {

class BeamGroupStemsTest : public notetest::NoteDrawingTest {};

// A beamed group stems away from its note farthest from the middle line (6), whatever its lines'
// own directions and the bounds of the track's height preset; notes equally far above and below
// go up when more of them lie below, else down.
TEST_F(BeamGroupStemsTest, AGroupStemsByItsFarthestNote) {
    // Distances are taken from position 6. In the first case they are 1, 1 and 3, so the single
    // low note decides and the group stems up. With 4, 5 and 8 the extremes tie at 2, and two
    // notes below against one above also give up.
    const struct {
        const char* what;
        std::vector<std::vector<int>> lines;  // positions of each line
        int direction;
    } cases[] = {
        {"two above, the farthest below", {{7}, {7}, {3}}, 1},
        {"two below, the farthest above", {{5}, {5}, {10}}, 2},
        {"a chord with its farthest note below", {{3, 6, 8}, {6}}, 1},
        {"equally far, more below", {{4}, {5}, {8}}, 1},
        {"equally far, as many each side", {{4}, {8}}, 2},
        {"on the middle line", {{6}, {6}}, 2},
    };
    // Each case runs under three sets of bounds, and the direction has to be the same in all of
    // them.
    const struct {
        int top, bottom;
    } presets[] = {{11, 0}, {14, -3}, {17, -5}};
    for (const auto& c : cases) {
        for (const auto& preset : presets) {
            SCOPED_TRACE(std::string(c.what) + ", bounds " + std::to_string(preset.bottom) + ".." +
                         std::to_string(preset.top));
            SetUp();
            std::vector<CKScoreNoteLine*> lines;
            for (size_t k = 0; k < c.lines.size(); ++k) {
                // Each line starts with the other direction than the group's.
                CKScoreNoteLine* line = AddLine(0, 60 * static_cast<int>(k), {}, 3, 3 - c.direction);
                for (int p : c.lines[k]) line->AddEntry(IndexOf(AddNote(line->tick, p, 0, 60 + p)), 60 + p, kQuarter);
                // The line was created empty and its notes were added afterwards, so its stem ends
                // have to be worked out from them before the group is formed.
                line->UpdateStemEnds(track->notes);
                lines.push_back(line);
            }
            Beam(0, static_cast<int>(c.lines.size()));
            Layout();
            // Set after Layout and just before the stems are computed, so that these bounds are
            // the ones in force.
            track->rangeTop = preset.top;
            track->rangeBottom = preset.bottom;
            track->SetBeamGroupStems(layout, measure, 0, 0, static_cast<int>(lines.size()));
            for (const CKScoreNoteLine* line : lines) EXPECT_EQ(line->stemDir2, c.direction);
        }
    }
}

// Steep groups stay flat: with tips one and a half line spaces apart, a group slants only while
// the rise is at most half its length; the stems then end on one flat beam.
TEST_F(BeamGroupStemsTest, ASteepBeamStaysFlat) {
    int slanted = 0;
    int flat = 0;
    // The gap is in ticks: the rise stays the same while a wider gap lengthens the beam, so the
    // loop passes from steep to gentle.
    for (int gap : {10, 20, 25, 30, 40}) {
        SetUp();
        AddLine(0, 0, {2}, 3, 1);
        AddLine(0, gap, {5}, 3, 1);
        Beam(0, 2);
        Layout();
        const float dx = track->GetTickXFloat(measure, gap, 0) - track->GetTickXFloat(measure, 0, 0);
        // Positions 2 and 5 are three steps apart, and a step is half a line space. Over a length
        // of three line spaces the rise would be 0.5, which still slants; anything shorter is
        // flat.
        const float slope = 1.5f * kLs / dx;
        float a = 0.0f, b = 0.0f;
        const int result = track->ComputeBeamSlope(layout, measure, 0, 0, 2, &a, &b, false);
        SCOPED_TRACE("rise " + std::to_string(slope));
        EXPECT_EQ(result, slope > 0.5f ? 1 : 0);
        (result == 0 ? slanted : flat)++;
        // Close to the limit the stored flat mark must agree with the computed result, 1 for flat
        // and 0 for slanted, or stems and beam would follow different shapes.
        if (slope > 0.35f && slope < 0.65f) {
            track->SetBeamGroupStems(layout, measure, 0, 0, 2);
            EXPECT_EQ(track->GetNoteLine(0, 0)->beamLevels[3], result);
        }
    }
    // Both outcomes must have occurred, otherwise a change in note spacing could leave one side of
    // the limit untested.
    EXPECT_GT(slanted, 0);
    EXPECT_GT(flat, 0);
}

// A triplet of eighths is beamed as the same eighths beamed plainly: flat over a leap of two
// octaves or over notes going both ways, slanted along a gentle rise or fall; every stem ends on
// the beam.
TEST_F(BeamGroupStemsTest, ATripletBeamSlantsAsAPlainBeam) {
    const struct {
        const char* what;
        std::vector<std::vector<int>> lines;
        bool slanted;
    } cases[] = {
        {"a leap", {{11, 14}, {-3}, {-3}}, false},
        {"up and down", {{2}, {5}, {2}}, false},
        {"a gentle rise", {{2}, {4}, {5}}, true},
        {"a gentle fall", {{5}, {4}, {2}}, true},
    };
    struct Drawn {
        std::vector<int> beamEnds;
        std::vector<int> stemTips;
    };
    // Builds the same three eighths as a plain group or as a triplet, and returns the beam ends
    // and stem tips in drawing order, so that the two can be compared directly.
    const auto draw = [&](const std::vector<std::vector<int>>& positions, bool tuplet) {
        SetUp();
        list.Clear();
        for (size_t k = 0; k < positions.size(); ++k) {
            CKScoreNoteLine* line = AddLine(0, 40 * static_cast<int>(k), {}, 3, 1);
            for (int p : positions[k]) line->AddEntry(IndexOf(AddNote(line->tick, p, 0, 60 + p)), 60 + p, kQuarter);
            line->UpdateStemEnds(track->notes);
        }
        if (tuplet) Tuplet(0, 3, 5);
        else Beam(0, 3);
        Layout();
        layout->metric[DisplayMetric::BeamThickness] = 5;
        track->ComputeBeamGeometry(layout);
        // The tips below are read as the upper ends of stems, so every case has to stem up. In the
        // leap, 14 lies 8 above the middle line and -3 lies 9 below, which just gives up.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(track->GetNoteLine(i, 0)->stemDir2, 1);
        track->DrawPartContents(&list, layout, 0, false);
        Drawn out;
        for (const Rec& beam : Records(list, kNoteItemBeam)) {
            // Beam records of any other width are left out of the comparison.
            if (beam.lineWidth != 5) continue;
            out.beamEnds.push_back(beam.y[0]);
            out.beamEnds.push_back(beam.y[1]);
        }
        for (const Rec& stem : Records(list, kNoteItemLine))
            if (stem.id1 >= 0) out.stemTips.push_back(std::min(stem.y[0], stem.y[1]));
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawn plain = draw(c.lines, false);
        const Drawn triplet = draw(c.lines, true);
        // Three lines make two pairs, and each pair gives a left and a right end.
        ASSERT_EQ(triplet.beamEnds.size(), 4u);
        EXPECT_EQ(triplet.beamEnds, plain.beamEnds);
        // The start of the first beam is compared with the end of the last, which shows whether
        // the whole run slants.
        EXPECT_EQ(triplet.beamEnds.front() != triplet.beamEnds.back(), c.slanted);
        // Each stem ends on the beam, the first and the last at its ends.
        const std::vector<int>& tips = triplet.stemTips;
        // A chord records one stem for each of its notes, so the leap has four tips on three
        // lines.
        ASSERT_EQ(tips.size(), c.lines[0].size() + c.lines[1].size() + c.lines[2].size());
        // The tolerance of 1 allows for stems that stop one unit inside the beam.
        EXPECT_NEAR(tips.front(), triplet.beamEnds.front(), 1);
        EXPECT_NEAR(tips.back(), triplet.beamEnds.back(), 1);
        for (int tip : tips) {
            const auto [low, high] = std::minmax_element(triplet.beamEnds.begin(), triplet.beamEnds.end());
            EXPECT_GE(tip, *low - 1);
            EXPECT_LE(tip, *high + 1);
        }
    }
}

// A triplet's beam slants only where the tuplet drawing beams the whole run pair by pair: along
// the same gentle rise, a run whose pattern leaves its pairs unbeamed, or that starts with a quarter,
// keeps its beam flat.
TEST_F(BeamGroupStemsTest, ATripletBeamSlantsOnlyWhenTheWholeRunIsBeamed) {
    // Positions and ticks are the same in all cases, so pattern and note values alone decide. The
    // last case keeps the pattern of the first and differs only in its opening quarter.
    const struct {
        const char* what;
        int pattern;
        std::vector<int> values;
        bool slanted;
    } cases[] = {
        {"eighths, every pair beamed", 5, {3, 3, 3}, true},
        {"a pattern of unbeamed pairs", 2, {3, 3, 3}, false},
        {"another such pattern", 10, {3, 3, 3}, false},
        {"a quarter starts the run", 5, {6, 3, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const int positions[] = {2, 4, 5};
        for (int k = 0; k < 3; ++k) AddLine(0, 40 * k, {positions[k]}, c.values[k], 1);
        Tuplet(0, 3, c.pattern);
        Layout();
        track->SetBeamGroupStems(layout, measure, 0, 0, 3);
        // Entry 3 of the group's first line is the flat mark, so a slanted run must leave it at 0.
        EXPECT_EQ(track->GetNoteLine(0, 0)->beamLevels[3], c.slanted ? 0 : 1);
    }
}

// A second-voice line struck with a first-voice line is mirrored against it, unless it lies
// under a beam: the group keeps the one direction it was given.
TEST_F(BeamGroupStemsTest, TheMirrorLeavesBeamedLinesAlone) {
    for (bool beamed : {false, true}) {
        SCOPED_TRACE(beamed ? "beamed" : "alone");
        SetUp();
        CKScoreNoteLine* upper = AddLine(0, 0, {8}, 6, 1);
        CKScoreNoteLine* lower = AddLine(1, 0, {2}, 3, 2);
        CKScoreNoteLine* next = AddLine(1, 60, {3}, 3, 2);
        upper->crossIndex = 0;
        lower->crossIndex = 0;
        next->crossIndex = 0;
        Layout();
        lower->links[2] = 1;
        upper->stemDir = upper->stemDir2 = 2;
        // Both voices start with stems down, so mirroring shows as a change: the lower line alone
        // turns to 1, opposite to the upper, while under a beam it stays at 2.
        lower->stemDir = lower->stemDir2 = 2;
        if (beamed) {
            for (CKScoreNoteLine* line : {lower, next}) line->flags |= 0x10000;
        }
        track->MirrorLinkedNoteLines();
        EXPECT_EQ(lower->stemDir2, beamed ? 2 : 1);
    }
}

}  // namespace
