/*
 * Runs nxdump on MIDI fixtures and checks three parts of its JSON: the comparison of neighbouring
 * measures, the counters of a track, and a recording laid over a song for editing. The tests that
 * read JSON first require status 0, so a failed run stops before any lookup. The last test reads
 * just the exit status.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "tools/tests/nxdump_runner.h"

namespace {

const std::string kFixtures = std::string(TEST_DATA_DIR) + "/../fixtures/notation/";

std::string Fixture(const std::string& name) { return "'" + kFixtures + name + ".mid'"; }

TEST(NxdumpCompare, NeighbouringMeasuresAndTheirPasses) {
    DumpRun r = RunNxdump(Fixture("melody_q120") + " --compare");
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& track = r.json["notation"]["tracks"][0];
    EXPECT_TRUE(track["compare"].isArray());
    EXPECT_EQ(track["compare"].size(), 0u) << "one measure has no neighbour";

    // Assigning to r replaces the JSON that track refers into, so track must not be read past this
    // point; tied is looked up afresh.
    r = RunNxdump(Fixture("tie_over_barline") + " --compare --notation");
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& tied = r.json["notation"]["tracks"][0];
    ASSERT_EQ(tied["compare"].size(), 1u);
    const Json::Value& pair = tied["compare"][0];
    EXPECT_EQ(pair["a"].asInt(), 0);
    EXPECT_EQ(pair["b"].asInt(), 1);
    EXPECT_EQ(pair["join"].asInt(), 0) << "four quarters against two lines of other keys";
    EXPECT_EQ(pair["joinExact"].asInt(), 0);
    EXPECT_EQ(pair["lyrics"].asInt(), 1);
    EXPECT_EQ(pair["chords"].asInt(), 1);
    EXPECT_EQ(tied["parts"][1]["passesBefore"].asInt(), 1);
    EXPECT_TRUE(tied["parts"][1].isMember("startTick")) << "joins the notation dump's parts";
}

TEST(NxdumpCompare, CountersOfEveryTrack) {
    DumpRun r = RunNxdump(Fixture("gap_rest") + " --counters");
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& counters = r.json["notation"]["tracks"][0]["counters"];
    ASSERT_EQ(counters["tickRange"].size(), 2u);
    // If 15 ticks make a 32nd, a quarter has 8 × 15 = 120 ticks, and the range end of 960 lies
    // eight quarters in.
    EXPECT_EQ(counters["tickRange"][0].asInt(), -15) << "one 32nd before the first note";
    EXPECT_EQ(counters["tickRange"][1].asInt(), 960);
    EXPECT_EQ(counters["notesInRange"].asInt(), 3);
    EXPECT_EQ(counters["hits"].asInt(), 0);
}

TEST(NxdumpCompare, RecordingHeldIntoTheEditedRangeIsTied) {
    const std::string song = Fixture("tie_over_barline");
    DumpRun r = RunNxdump(song + " --edit " + song + " --edit-track 0 --edit-from 1");
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& edit = r.json["edit"];
    ASSERT_EQ(edit["voices"].size(), 2u);
    // Index 4 is where the visible part begins: lines[3] at tick 360 lies before it and lines[4]
    // at tick 480 opens it. The masked flag bits must differ on the two sides, 0x3000 against
    // 0x9000.
    EXPECT_EQ(edit["firstVisibleLine"][0].asInt(), 4);
    const Json::Value& lines = edit["voices"][0];
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3]["tick"].asInt(), 360);
    EXPECT_EQ(lines[3]["flags"].asUInt() & 0xF000u, 0x3000u);
    EXPECT_EQ(lines[4]["tick"].asInt(), 480);
    EXPECT_EQ(lines[4]["duration"].asInt(), 120);
    EXPECT_EQ(lines[4]["flags"].asUInt() & 0xF000u, 0x9000u);
    EXPECT_EQ(lines[4]["entries"][0]["matched"].asInt(), 1);
    EXPECT_EQ(lines[4]["entries"][0]["name"].asString(), "F5");
}

// Status 1 stands for well-formed arguments whose recording or track does not fit the song; status
// 2 is for an argument that is itself invalid, here a negative start.
TEST(NxdumpCompare, RecordingNeedsTheSongsDivisionAndTrack) {
    const std::string song = Fixture("melody_q120");
    EXPECT_EQ(RunNxdump(song + " --edit " + Fixture("melody_q96") + " --edit-track 0").status, 1);
    EXPECT_EQ(RunNxdump(song + " --edit " + song + " --edit-track 9").status, 1);
    EXPECT_EQ(RunNxdump(song + " --edit " + song + " --edit-from -1").status, 2) << "a bad argument";
}

}  // namespace
