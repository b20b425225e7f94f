#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/midi_staff.h"
#include "page_records.h"
#include "score/score_note.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

constexpr int kLowBassClef = 5;
constexpr int kStaffLineValue = 5;

struct Held {
    int tick, length, key;
};

// Positions under the low bass clef: G 31 the bottom line, B-flat 34 the second line, D 38 the middle
// line, F 41 the fourth line.
const std::vector<Held> kBassLine = {
    {0, 60, 31},    {120, 60, 31}, {240, 60, 41},  {360, 60, 41},  // lone eighths between eighth rests
    {840, 360, 34},                                                // a quarter tied over the bar to a half
    {1200, 60, 34}, {1260, 60, 38},                                // a beamed pair
};

int PositionOf(int key) {
    switch (key) {
        case 31: return 2;
        case 34: return 4;
        case 38: return 6;
        default: return 8;
    }
}

std::string WriteBassSong() {
    SmfBuilder b;
    b.Division(120);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& bass = b.Track().Name("Bass");
    int now = 0;
    for (const Held& n : kBassLine) {
        bass.NoteOn(static_cast<uint32_t>(n.tick - now), 0, n.key, 100).NoteOff(static_cast<uint32_t>(n.length), 0, n.key);
        now = n.tick + n.length;
    }
    return b.WriteTempFile("low_clef_stems");
}

using pagerecords::Record;

class LowClefStemsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(NX_Init(), 0);
        ASSERT_EQ(NX_SetMidiFile(U16(WriteBassSong()).c_str(), 3, false, -1), 1);
        NX_ResizeStaff(1262, 695);
    }
};

struct Drawn {
    Record head, stem;
};

// The heads drawn for the note that starts at a tick (120 ticks are 500 ms here), each with its stem, left
// to right: a note tied over a bar line shows two.
std::vector<Drawn> HeadsAndStems(const std::vector<Record>& items, int tick) {
    const int time = tick * 500 / 120;
    std::vector<Record> heads, stems;
    for (const Record& r : items) {
        if (r.id1 != time) continue;
        if (r.kind == kNoteItemGlyph && r.id2 >= 0) heads.push_back(r);
        else if (r.kind == kNoteItemLine && r.value == 0 && r.x[0] == r.x[1]) stems.push_back(r);
    }
    const auto leftToRight = [](const Record& a, const Record& b) { return a.x[0] < b.x[0]; };
    std::sort(heads.begin(), heads.end(), leftToRight);
    std::sort(stems.begin(), stems.end(), leftToRight);
    EXPECT_EQ(heads.size(), stems.size());
    std::vector<Drawn> drawn;
    for (size_t i = 0; i < std::min(heads.size(), stems.size()); ++i) drawn.push_back({heads[i], stems[i]});
    return drawn;
}

// Every stem of a low bass staff starts at its head: below the middle line it rises on the head's right,
// from the middle line up it falls on the head's left, and a stem without a beam is 3.5 line spaces long.
TEST_F(LowClefStemsTest, StemsStartAtTheirHeadsAndPointByPosition) {
    ASSERT_EQ(notarix::Engine()->Staff()->VisibleTrack(0)->clef, kLowBassClef);
    const std::vector<Record> items = pagerecords::FirstPageRecords();
    std::vector<int> staffLines;
    for (const Record& r : items)
        if (r.kind == kNoteItemBeam && r.value == kStaffLineValue && staffLines.size() < 5) staffLines.push_back(r.y[0]);
    ASSERT_EQ(staffLines.size(), 5u);
    const int ls = staffLines[1] - staffLines[0];
    const auto headY = [&](int key) { return staffLines[4] - (PositionOf(key) - 2) * ls / 2; };
    const auto expectStem = [&](const Drawn& d, int key, bool up) {
        if (up) {
            EXPECT_GT(d.stem.x[0], d.head.x[0]);
            EXPECT_NEAR(d.stem.y[1], headY(key), 1);
        } else {
            EXPECT_EQ(d.stem.x[0], d.head.x[0]);
            EXPECT_NEAR(d.stem.y[0], headY(key), 1);
        }
    };
    const int stemLength = 7 * ls / 2;
    const struct {
        int tick, key;
        size_t heads;
        bool up;
    } unbeamed[] = {{0, 31, 1, true}, {120, 31, 1, true}, {240, 41, 1, false}, {360, 41, 1, false}, {840, 34, 2, true}};
    for (const auto& c : unbeamed) {
        SCOPED_TRACE(c.tick);
        const std::vector<Drawn> drawn = HeadsAndStems(items, c.tick);
        EXPECT_EQ(drawn.size(), c.heads);
        for (const Drawn& d : drawn) {
            EXPECT_EQ(d.head.id2, c.key);
            expectStem(d, c.key, c.up);
            EXPECT_NEAR(d.stem.y[1] - d.stem.y[0], stemLength, 1);
        }
    }
    const std::vector<Drawn> pair[] = {HeadsAndStems(items, 1200), HeadsAndStems(items, 1260)};
    ASSERT_EQ(pair[0].size(), 1u);
    ASSERT_EQ(pair[1].size(), 1u);
    const Drawn& first = pair[0][0];
    const Drawn& second = pair[1][0];
    const bool up = first.stem.x[0] > first.head.x[0];
    expectStem(first, 34, up);
    expectStem(second, 38, up);
    std::vector<Record> beams;
    for (const Record& r : items)
        if (r.kind == kNoteItemBeam && r.value == 0 && r.x[0] >= first.head.x[0] && r.x[1] <= second.stem.x[0] + 1)
            beams.push_back(r);
    ASSERT_EQ(beams.size(), 1u);
    if (up) EXPECT_LT(beams[0].y[0], headY(38));
    else EXPECT_GT(beams[0].y[0], headY(34));
}

// The octave-sign bounds count the notes where the low bass staff shows them: all of them lie on the
// staff, so the staff keeps the narrowest bounds, as a treble staff with the same written notes does.
TEST_F(LowClefStemsTest, BoundsCountTheNotesWhereTheStaffShowsThem) {
    const CKScoreTrack* track = notarix::Engine()->Staff()->VisibleTrack(0);
    ASSERT_EQ(track->clef, kLowBassClef);
    EXPECT_EQ(track->rangeTop, 12);
    EXPECT_EQ(track->rangeBottom, -1);
    for (const auto& note : track->notes) EXPECT_EQ(note->position, PositionOf(note->key));
}

}  // namespace
