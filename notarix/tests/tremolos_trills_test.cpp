/*
 * Checks how marked runs of note lines collapse into a single line, either a tremolo or a trill. A
 * test lays out a run in voice 0 with AddRun, then Mark puts start and end flags on chosen lines,
 * so the lines must exist before they are marked. CollapseTremolos or CollapseTrills then returns
 * the number of runs it replaced. The voice text and the fields of the surviving line show the
 * result, while a rejected run has to leave that text unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/notation_units.h"
#include "tests/support/note_lines.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::AddChordLine;
using testsupport::DescribeVoice;

constexpr uint32_t kTremoloStart = 0x2000000;
constexpr uint32_t kTremoloEnd = 0x4000000;
constexpr uint32_t kTrillStart = 0x800000;
constexpr uint32_t kTrillEnd = 0x1000000;

class MarkedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::SmallSongOptions options;
        options.measures = 2;
        staff = testsupport::MakeSmallSong(options);
        track = testsupport::FirstTrack(*staff);
    }

    // Lines of equal length from start, one per chord.
    void AddRun(int start, int length, int valueCode, const std::vector<std::vector<int>>& chords) {
        int tick = start;
        for (const auto& keys : chords) {
            CKScoreNoteLine* line = nullptr;
            // The first key creates the line and later keys join it at the same tick and length,
            // so {60, 64} gives one line with two notes.
            for (size_t k = 0; k < keys.size(); ++k) {
                if (k == 0) line = AddChordLine(*track, 0, tick, length, {keys[k]}, valueCode);
                else track->AddNoteToLine(line, testsupport::AddPlainNote(*track, tick, keys[k], length), 0);
            }
            tick += length;
        }
    }

    void Mark(int line, uint32_t flagsA) {
        auto* mark = new ScoreMark;
        mark->flagsA = flagsA;
        // The list of marks takes the new object, and the first note of the line points at that
        // same object.
        track->marks.emplace_back(mark);
        const CKScoreNoteLine* l = track->noteLines[0][line].get();
        track->notes[l->GetNoteIndex(0)]->mark = mark;
    }

    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
};

TEST_F(MarkedRunTest, FourEighthChordsBecomeOneTremoloHalfNote) {
    AddRun(0, 60, 3, {{60, 64}, {60, 64}, {60, 64}, {60, 64}});
    // This line starts where the run ends, at tick 240, and must come through untouched.
    AddChordLine(*track, 0, 240, 240, {67}, 9);
    Mark(0, kTremoloStart);
    Mark(3, kTremoloEnd);
    EXPECT_EQ(track->CollapseTremolos(), 1);
    EXPECT_EQ(DescribeVoice(*track, 0), "0+240 240+240");
    const CKScoreNoteLine* line = track->noteLines[0][0].get();
    EXPECT_EQ(line->tremolo, 1);
    EXPECT_EQ(line->tremoloStrokes, 1);
    // The merged line keeps the two keys of one chord, not the eight notes of the whole run.
    EXPECT_EQ(line->GetNoteCount(), 2);
}

TEST_F(MarkedRunTest, TremoloStrokes) {
    struct Case {
        int length;
        int valueCode;
        int strokes;
    };
    // Shorter lines give more strokes from code 3 down: one for code 3 in the test above, two for
    // code 1, three for code 0. Code 6 does not follow that order and gives four.
    const Case cases[] = {{30, 1, 2}, {15, 0, 3}, {120, 6, 4}};
    for (const Case& c : cases) {
        track->ClearNoteLines();
        AddRun(0, c.length, c.valueCode, {{60}, {60}, {60}, {60}});
        Mark(0, kTremoloStart);
        Mark(3, kTremoloEnd);
        EXPECT_EQ(track->CollapseTremolos(), 1);
        EXPECT_EQ(track->noteLines[0][0]->tremoloStrokes, c.strokes) << "code " << c.valueCode;
        EXPECT_EQ(track->noteLines[0][0]->duration, 4 * c.length);
    }
}

TEST_F(MarkedRunTest, RunsThatDoNotQualifyStay) {
    struct Case {
        const char* name;
        int start;
        std::vector<std::vector<int>> chords;
        int startLine;
        int endLine;
    };
    // A measure is 480 ticks long here, so the run from 360 ends at 360 + 4 * 60 = 600, past the
    // bar line. A startLine of -1 leaves the start mark out.
    const Case cases[] = {
        {"two lines", 0, {{60}, {60}}, 0, 1},
        {"a different chord", 0, {{60}, {62}, {60}, {60}}, 0, 3},
        {"across the bar line", 360, {{60}, {60}, {60}, {60}}, 0, 3},
        {"no start mark", 0, {{60}, {60}, {60}, {60}}, -1, 3},
    };
    for (const Case& c : cases) {
        track->ClearNoteLines();
        AddRun(c.start, 60, 3, c.chords);
        if (c.startLine >= 0) Mark(c.startLine, kTremoloStart);
        Mark(c.endLine, kTremoloEnd);
        const std::string before = DescribeVoice(*track, 0);
        EXPECT_EQ(track->CollapseTremolos(), 0) << c.name;
        EXPECT_EQ(DescribeVoice(*track, 0), before) << c.name;
    }
}

TEST_F(MarkedRunTest, AlternatingRunBecomesATrillWithTheAuxiliaryAccidental) {
    AddRun(0, 60, 3, {{60}, {62}, {60}, {62}, {60}});
    AddChordLine(*track, 0, 300, 60, {67}, 3);
    for (int i : {1, 3}) track->notes[track->noteLines[0][i]->GetNoteIndex(0)]->accidental = 4;
    Mark(0, kTrillStart);
    Mark(4, kTrillEnd);
    EXPECT_EQ(track->CollapseTrills(), 1);
    EXPECT_EQ(DescribeVoice(*track, 0), "0+300 300+60");
    EXPECT_EQ(track->noteLines[0][0]->trill, 1);
    EXPECT_EQ(track->noteLines[0][0]->trillAccidental, 4);
}

TEST_F(MarkedRunTest, TrillNeedsAlternation) {
    // The first run moves on to a third key, the second alternates between keys five semitones
    // apart, and the third has only two lines.
    const std::vector<std::vector<int>> runs[] = {
        {{60}, {62}, {64}, {62}, {60}},
        {{60}, {65}, {60}, {65}, {60}},
        {{60}, {62}},
    };
    for (const auto& chords : runs) {
        track->ClearNoteLines();
        AddRun(0, 60, 3, chords);
        Mark(0, kTrillStart);
        Mark(static_cast<int>(chords.size()) - 1, kTrillEnd);
        const std::string before = DescribeVoice(*track, 0);
        EXPECT_EQ(track->CollapseTrills(), 0) << before;
        EXPECT_EQ(DescribeVoice(*track, 0), before);
    }
}

}  // namespace
