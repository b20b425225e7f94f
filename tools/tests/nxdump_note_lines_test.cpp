/*
 * Checks that the note lines of a voice run in tick order and point at notes of their track, and
 * that the stages listed for each track keep the order of their steps.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "tools/tests/nxdump_runner.h"

namespace {

const std::string kDemo = std::string(TEST_DATA_DIR) + "/demo.mid";

TEST(NxdumpNoteLines, VoicesHoldOrderedLinesWithEntries) {
    DumpRun r = RunNxdump("--notation " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& melody = r.json["notation"]["tracks"][0];
    ASSERT_EQ(melody["voices"].size(), 2u);
    const Json::Value& lines = melody["voices"][0];
    ASSERT_GT(lines.size(), 0u);
    // Starting at -1 lets a first line at tick 0 pass; later lines may share a tick but not go
    // back.
    int lastTick = -1;
    for (const Json::Value& line : lines) {
        EXPECT_GE(line["tick"].asInt(), lastTick);
        lastTick = line["tick"].asInt();
        for (const Json::Value& entry : line["entries"]) {
            // An entry refers to its note by index. The bound is asserted before the lookup, since
            // an index past the end has no key to compare with.
            const int note = entry["note"].asInt();
            ASSERT_LT(note, static_cast<int>(melody["notes"].size()));
            EXPECT_EQ(entry["key"], melody["notes"][note]["key"]);
        }
    }
    const Json::Value& part = melody["parts"][0];
    EXPECT_TRUE(part.isMember("firstLine") && part.isMember("lineCount") && part.isMember("voiceCount"));
    EXPECT_TRUE(melody.isMember("startTempoIndex"));
}

TEST(NxdumpNoteLines, StagesFollowTheStepTable) {
    DumpRun r = RunNxdump("--stages " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& tracks = r.json["notation"]["tracks"];
    ASSERT_GT(tracks.size(), 0u);
    for (const Json::Value& track : tracks) {
        const Json::Value& stages = track["stages"];
        ASSERT_GT(stages.size(), 0u);
        EXPECT_EQ(stages[0]["stage"].asString(), "GroupNoteLines");
        EXPECT_EQ(stages[stages.size() - 1]["stage"].asString(), "HideMarkedNoteLines");
        int lastStep = 0;
        // A step may repeat, so several stages can belong to one, but the number may not fall.
        for (const Json::Value& call : stages) {
            EXPECT_GE(call["step"].asInt(), lastStep) << call["stage"].asString();
            lastStep = call["step"].asInt();
        }
    }
    // Asking for --stages alone gives the stage lists without the notes.
    EXPECT_FALSE(tracks[0].isMember("notes"));
}

}  // namespace
