/*
 * Checks how tuplet codes in the markup events group note lines, and how beams are formed, cut and
 * levelled around those groups. Lines builds voice 0 from tick 0 and can preset one beam over all
 * of it, AddCode places the codes, and BuildTupletGroups or ComputeBeamLevels then rewrites the
 * lines. Flags and Level read one value per line back in voice order, so the expected vectors
 * follow the order of the lines. Lines and codes have to be in place before the call under test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "tests/support/note_line_builder.h"
#include "tests/support/song_fixture.h"

namespace {

constexpr uint32_t kBeamBits = 0xF0000;
constexpr uint32_t kTupletBits = CKScoreNoteLine::kTupletA | CKScoreNoteLine::kTupletB;
// These three values share the bit 0x10000 and add one bit of their own, 0x20000, 0x40000 or
// 0x80000. All of them lie inside kBeamBits.
constexpr uint32_t kFirst = 0x30000;
constexpr uint32_t kInner = 0x50000;
constexpr uint32_t kLast = 0x90000;

enum { kLeft = 0, kRight = 1, kJoin = 2 };

class TupletBeamsTest : public ::testing::Test {
protected:
    // The order of these members matters: track refers into the staff, and build works on track,
    // so the staff has to be made first.
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong();
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder build{track};

    // In these tests 0x2A opens a group of kind A and 0x2B one of kind B, 0x2C closes a group and
    // opens one of the other kind, and 0x2D ends it.
    void AddCode(int tick, int code) { track.AddMarkupEvent(tick, 0, 2, code); }
    // Lines of the given durations and value codes from tick 0, one beam group when beamed.
    void Lines(const std::vector<std::pair<int, int>>& values, bool beamed) {
        int tick = 0;
        for (const auto& [duration, code] : values) {
            build.NoteLine(0, tick, 72, duration, code);
            tick += duration;
        }
        build.IndexByPart();
        if (!beamed) return;
        auto& lines = track.noteLines[0];
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i]->flags |= i == 0 ? kFirst : i + 1 == lines.size() ? kLast : kInner;
        // The first line of a beam group holds the number of its lines. A beamed call therefore
        // needs at least one value.
        lines[0]->beamGroup = static_cast<uint16_t>(lines.size());
    }
    std::vector<uint32_t> Flags(uint32_t mask) const {
        std::vector<uint32_t> out;
        for (const auto& line : track.noteLines[0]) out.push_back(line->flags & mask);
        return out;
    }
    std::vector<int> Level(int word) const {
        std::vector<int> out;
        for (const auto& line : track.noteLines[0]) out.push_back(line->beamLevels[word]);
        return out;
    }
};

TEST_F(TupletBeamsTest, SwitchMakesNeighbouringGroupsOfTheOtherKind) {
    Lines({{80, 3}, {80, 3}, {80, 3}, {80, 3}, {80, 3}, {80, 3}}, false);
    AddCode(0, 0x2A);
    // The line that starts at 240, the tick of the switch, already belongs to the second group.
    AddCode(240, 0x2C);
    AddCode(480, 0x2D);
    track.BuildTupletGroups();
    const uint32_t a = CKScoreNoteLine::kTupletA;
    const uint32_t b = CKScoreNoteLine::kTupletB;
    EXPECT_EQ(Flags(kTupletBits), (std::vector<uint32_t>{a, a, a, b, b, b}));
}

TEST_F(TupletBeamsTest, ThreeTupletEighthsFormOneBeamGroup) {
    Lines({{80, 3}, {80, 3}, {80, 3}, {240, 6}}, false);
    AddCode(0, 0x2B);
    AddCode(240, 0x2D);
    track.BuildTupletGroups();
    EXPECT_EQ(Flags(kBeamBits), (std::vector<uint32_t>{kFirst, kInner, kLast, 0}));
    EXPECT_EQ(Flags(kTupletBits), (std::vector<uint32_t>{CKScoreNoteLine::kTupletB, CKScoreNoteLine::kTupletB,
                                                         CKScoreNoteLine::kTupletB, 0}));
    EXPECT_EQ(track.noteLines[0][0]->beamGroup, 3);
    // No beam reaches the first line from the left, so its left level is 0.
    EXPECT_EQ(Level(kLeft), (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(Level(kRight), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(TupletBeamsTest, LoneTupletEighthHasNoBeam) {
    Lines({{60, 3}, {60, 3}}, true);
    AddCode(0, 0x2A);
    // The tuplet covers only the line at tick 0. Cutting the beam at 60 leaves one line on either
    // side, and a single line cannot carry a beam.
    AddCode(60, 0x2D);
    track.BuildTupletGroups();
    EXPECT_EQ(Flags(kBeamBits)[0], 0u);
    EXPECT_EQ(Flags(kBeamBits)[1], 0u) << "the beam it started is cut after the tuplet";
}

TEST_F(TupletBeamsTest, BracketMarksSetTheGroupsBracket) {
    for (int code : {0x12, 0x13}) {
        SCOPED_TRACE(code);
        // The expectations read lines by index, so what the previous code built has to go before
        // Lines starts again at tick 0.
        track.ClearNoteLines();
        track.ClearNotes();
        track.ClearMarks();
        Lines({{80, 3}, {80, 3}, {80, 3}, {240, 6}}, false);
        AddCode(0, 0x2A);
        AddCode(240, code);
        AddCode(240, 0x2D);
        track.BuildTupletGroups();
        EXPECT_EQ(track.noteLines[0][0]->tupletBracket, code == 0x12 ? 1 : 2);
        // The line after the group has no bracket setting, which reads as -1.
        EXPECT_EQ(track.noteLines[0][3]->tupletBracket, -1);
    }
}

TEST_F(TupletBeamsTest, BeamFromBeforeTheTupletIsCut) {
    Lines({{60, 3}, {60, 3}, {40, 3}, {40, 3}, {40, 3}}, true);
    // The tuplet runs from 120 to 240 and holds the last three lines. The preset beam of five
    // splits there into groups of two and three, and each new first line gets its own count.
    AddCode(120, 0x2A);
    AddCode(240, 0x2D);
    track.BuildTupletGroups();
    EXPECT_EQ(Flags(kBeamBits), (std::vector<uint32_t>{kFirst, kLast, kFirst, kInner, kLast}));
    EXPECT_EQ(track.noteLines[0][0]->beamGroup, 2);
    EXPECT_EQ(track.noteLines[0][2]->beamGroup, 3);
}

TEST_F(TupletBeamsTest, SecondaryBeamsBreakAfterTheHalfBeat) {
    // Four 32nds, a dotted 16th and a 32nd fill one beat of 120 ticks.
    for (bool threeEight : {false, true}) {
        SCOPED_TRACE(threeEight);
        track.ClearNoteLines();
        track.ClearNotes();
        Lines({{15, 0}, {15, 0}, {15, 0}, {15, 0}, {45, 2}, {15, 0}}, true);
        // The time signature stays on the part for later passes, so the 3/8 pass has to come
        // second. Index 0 holds the lower number and index 1 the upper one.
        if (threeEight) {
            track.parts[0]->timeSig[0] = 8;
            track.parts[0]->timeSig[1] = 3;
        }
        track.ComputeBeamLevels();
        // The fourth line ends at 4 * 15 = 60, half of the beat. The join after it drops to 0 in
        // the default time and stays 1 in 3/8.
        const int broken = threeEight ? 1 : 0;
        EXPECT_EQ(Level(kJoin), (std::vector<int>{1, 1, 1, broken, 1, 1}));
    }
}

TEST_F(TupletBeamsTest, SixteenthAfterDottedEighthKeepsTheLeftStub) {
    Lines({{90, 4}, {30, 1}}, true);
    track.ComputeBeamLevels();
    EXPECT_EQ(Level(kLeft), (std::vector<int>{1, 1}));
    // The sixteenth has level 1 on the left and 0 on the right, so its stub points back to the
    // dotted eighth.
    EXPECT_EQ(Level(kRight), (std::vector<int>{1, 0}));
}

TEST_F(TupletBeamsTest, SixteenthBeforeDottedEighthKeepsTheRightStub) {
    Lines({{30, 1}, {90, 4}}, true);
    track.ComputeBeamLevels();
    // This mirrors the case above: the sixteenth now comes first, with 0 on the left and 1 on the
    // right.
    EXPECT_EQ(Level(kLeft), (std::vector<int>{0, 1}));
    EXPECT_EQ(Level(kRight), (std::vector<int>{1, 1}));
}

}  // namespace
