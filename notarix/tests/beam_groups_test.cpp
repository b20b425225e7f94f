/*
 * Lays rows of notes and rests into a one-measure song and checks which of them get joined under
 * beams, and how. Song builds the track, Fill places the lines end to end and gives them their
 * values, and only then can the beaming calls run, since they work on lines already in the track.
 * Results are read back from the lines themselves: group size, beam bits and stem directions. The
 * marked-range tests beam the row normally first, so they also show that marks override the
 * automatic grouping.
 */
#include <gtest/gtest.h>

#include <vector>

#include "score/notation_units.h"
#include "tests/support/note_lines.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::AddChordLine;
using testsupport::AddRestLine;

struct Song {
    Song(int numerator, int denominator) {
        testsupport::SmallSongOptions options;
        options.numerator = numerator;
        options.denominator = denominator;
        options.measures = 1;
        staff = testsupport::MakeSmallSong(options);
        track = testsupport::FirstTrack(*staff);
    }

    // Lines from tick 0 with their value codes; a negative length is a rest.
    void Fill(const std::vector<int>& lengths, int key = 67) {
        int tick = 0;
        for (int length : lengths) {
            const int ticks = length < 0 ? -length : length;
            CKScoreNoteLine* line =
                length < 0 ? AddRestLine(*track, 0, tick, ticks) : AddChordLine(*track, 0, tick, ticks, {key});
            notation::AssignValue(*track, line, nullptr);
            tick += ticks;
        }
        // Runs once after the last line is in place, so the index covers the complete row.
        track->IndexNoteLinesByPart();
    }

    // One entry per line, rests included, so the result lines up index by index with the lengths
    // given to Fill.
    std::vector<int> Groups() const {
        std::vector<int> out;
        for (const auto& line : track->noteLines[0]) out.push_back(line->beamGroup);
        return out;
    }

    // The staff has to outlive any use of track, a plain pointer obtained from it.
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track;
};

TEST(BeamNoteLinesTest, GroupsShowTheBeat) {
    struct Case {
        const char* name;
        int numerator;
        int denominator;
        std::vector<int> lengths;
        std::vector<int> groups;
    };
    // Each group number is the size of the group, repeated on its members, and 0 means unbeamed. A
    // quarter is 120 ticks. In 4/4, four eighths from tick 0 form one group of 4, but from tick
    // 120 they form two pairs, because a group of 4 would cross the middle of the measure at tick
    // 240.
    const Case cases[] = {
        {"4/4 four eighths on beat 1", 4, 4, {60, 60, 60, 60, 240}, {4, 4, 4, 4, 0}},
        {"4/4 quarter then six eighths", 4, 4, {120, 60, 60, 60, 60, 60, 60}, {0, 2, 2, 4, 4, 4, 4}},
        {"4/4 four eighths on beat 2", 4, 4, {120, 60, 60, 60, 60, 120}, {0, 2, 2, 2, 2, 0}},
        {"3/4 six eighths", 3, 4, {60, 60, 60, 60, 60, 60}, {4, 4, 4, 4, 2, 2}},
        {"6/8 six eighths", 6, 8, {60, 60, 60, 60, 60, 60}, {3, 3, 3, 3, 3, 3}},
        {"dotted eighth and sixteenth", 4, 4, {90, 30, 120, 240}, {2, 2, 0, 0}},
        {"four sixteenths", 4, 4, {30, 30, 30, 30, 360}, {4, 4, 4, 4, 0}},
        {"a rest is never grouped", 4, 4, {60, -60, 60, 60, 240}, {0, 0, 2, 2, 0}},
        {"2/2 eighths pair up", 2, 2, {60, 60, 60, 60, 240, 480}, {2, 2, 2, 2, 0, 0}},
        {"9/8 nine eighths", 9, 8, {60, 60, 60, 60, 60, 60, 60, 60, 60}, {3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {"3/8 three eighths", 3, 8, {60, 60, 60}, {3, 3, 3}},
        {"4/8 four eighths", 4, 8, {60, 60, 60, 60}, {4, 4, 4, 4}},
        {"2/4 four eighths", 2, 4, {60, 60, 60, 60}, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        Song song(c.numerator, c.denominator);
        song.Fill(c.lengths);
        song.track->BeamNoteLines();
        EXPECT_EQ(song.Groups(), c.groups) << c.name;
    }
}

TEST(BeamNoteLinesTest, BeamBitsMarkFirstMiddleAndLast) {
    Song song(4, 4);
    song.Fill({60, 60, 60, 60, 240});
    song.track->BeamNoteLines();
    std::vector<uint32_t> bits;
    for (const auto& line : song.track->noteLines[0]) bits.push_back(line->flags & 0xF0000);
    // Beamed lines share 0x10000; 0x20000 is added on the first, 0x40000 on the middle ones and
    // 0x80000 on the last.
    EXPECT_EQ(bits, (std::vector<uint32_t>{0x30000, 0x50000, 0x50000, 0x90000, 0}));
}

TEST(BeamShortNoteLinesTest, NotesBeforeARestInOneBeat) {
    Song song(4, 4);
    // The first beat is 30 + 15 + 75 = 120 ticks and ends in a rest. The normal pass leaves both
    // notes single, and the second pass then pairs them.
    song.Fill({30, 15, -75, 360});
    song.track->BeamNoteLines();
    EXPECT_EQ(song.Groups(), (std::vector<int>{0, 0, 0, 0}));
    song.track->BeamShortNoteLines();
    EXPECT_EQ(song.Groups(), (std::vector<int>{2, 2, 0, 0}));
}

TEST(CountBeamGroupTest, PatternTableNeedsOneBeat) {
    Song song(4, 4);
    song.Fill({30, 15, 15, 30, 30, 360});
    const CKScorePart* part = song.track->parts[0].get();
    EXPECT_EQ(song.track->CountBeamGroup(part, 1, 0, 1, 6, 120, 0), 4);
    EXPECT_EQ(song.track->CountBeamGroup(part, 1, 0, 5, 6, 120, 0), -1);
}

class BeamMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        song.Fill({30, 30, 30, 30, 30, 30, 60, 240}, 79);
        song.track->BeamNoteLines();
    }

    void AddMarkCopy(int tick, uint32_t flagsB) {
        auto* mark = new ScoreMark;
        mark->startTick = mark->endTick = tick;
        mark->flagsB = flagsB;
        song.track->markCopies.emplace_back(mark);
    }

    Song song{4, 4};
};

TEST_F(BeamMarksTest, OneBeamOverSixSixteenthsStemsUp) {
    // The closing mark sits on the start tick of the sixth sixteenth, 5 * 30 = 150, and that line
    // still belongs to the range. The eighth at tick 180 stays outside.
    AddMarkCopy(0, 0x100);
    AddMarkCopy(150, 0x200);
    song.track->ApplyBeamGroupMarks();
    const auto& lines = song.track->noteLines[0];
    std::vector<uint32_t> bits;
    for (int i = 0; i < 6; ++i) {
        bits.push_back(lines[i]->flags & 0xF0000);
        EXPECT_EQ(lines[i]->forcedBeam, 1);
        EXPECT_EQ(lines[i]->stemDir2, 1);
        EXPECT_EQ(lines[i]->stemDir, 1);
    }
    EXPECT_EQ(bits, (std::vector<uint32_t>{0x30000, 0x50000, 0x50000, 0x50000, 0x50000, 0x90000}));
    EXPECT_EQ(lines[0]->beamGroup, 6);
    EXPECT_EQ(lines[6]->forcedBeam, 0);
}

TEST_F(BeamMarksTest, AlternatingStemsWithoutBeams) {
    AddMarkCopy(0, 0x100);
    // Closing with 0x400 instead of 0x200 removes the beams set up earlier and alternates the
    // stems, while forcedBeam is still set on the six lines.
    AddMarkCopy(150, 0x400);
    song.track->ApplyBeamGroupMarks();
    const auto& lines = song.track->noteLines[0];
    std::vector<int> stems;
    for (int i = 0; i < 6; ++i) {
        stems.push_back(lines[i]->stemDir2);
        EXPECT_EQ(lines[i]->flags & 0xF0000, 0u);
        EXPECT_EQ(lines[i]->beamGroup, 0);
        EXPECT_EQ(lines[i]->forcedBeam, 1);
    }
    EXPECT_EQ(stems, (std::vector<int>{2, 1, 2, 1, 2, 1}));
}

TEST_F(BeamMarksTest, AlternatingStartsFromTickZeroWithoutAStartMark) {
    AddMarkCopy(60, 0x400);
    song.track->ApplyBeamGroupMarks();
    const auto& lines = song.track->noteLines[0];
    EXPECT_EQ(lines[0]->forcedBeam, 1);
    EXPECT_EQ(lines[2]->forcedBeam, 1);
    EXPECT_EQ(lines[3]->forcedBeam, 0);
}

}  // namespace

namespace {

TEST(IsOnBeatBoundaryTest, ACutTupletIsNoBoundary) {
    Song song(4, 4);
    song.Fill({40, 40, 40, 60, 60});
    // The same first, middle and last pattern as the beam bits, four bits higher, makes the three
    // 40-tick lines one triplet.
    const uint32_t roles[] = {0x300000, 0x500000, 0x900000};
    for (int i = 0; i < 3; ++i) song.track->noteLines[0][i]->flags |= roles[i];
    struct Case {
        int end;
        int span;
        bool boundary;
        int sum;
    };
    // The sum covers the lines before end. For end 2 it is 80, a multiple of 40, yet the triplet
    // is cut and the answer is false. For end 4 it is 180, which fits a span of 60 but not 120.
    for (const Case& c : {Case{3, 120, true, 120}, Case{2, 40, false, 80}, Case{4, 60, true, 180},
                          Case{4, 120, false, 180}, Case{0, 120, true, 0}}) {
        // Starting at -1 shows that the sum is written even when the answer is false or the sum is
        // 0.
        int sum = -1;
        EXPECT_EQ(song.track->IsOnBeatBoundary(0, 0, c.end, c.span, &sum), c.boundary) << c.end << "/" << c.span;
        EXPECT_EQ(sum, c.sum);
    }
}

}  // namespace
