/*
 * Checks the nxdump options that work on numbers from the command line and need no song: spelling
 * a key, looking up an expression and feeding markup codes. Options can be repeated, and the
 * spelling and expression results come back in the order given. Malformed arguments must end with
 * status 2.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tools/tests/nxdump_runner.h"

namespace {

TEST(NxdumpScore, SpellRepeats) {
    DumpRun r = RunNxdump("--spell 72:7 --spell 62:-5 --spell 60:0:17 --spell 0x47:0");
    ASSERT_EQ(r.status, 0);
    const Json::Value& spell = r.json["spell"];
    ASSERT_EQ(spell.size(), 4u);
    EXPECT_EQ(spell[0]["name"].asString(), "B#5");
    EXPECT_EQ(spell[0]["octave"].asInt(), 0);
    EXPECT_EQ(spell[0]["position"].asInt(), 6);
    EXPECT_EQ(spell[0]["accidental"].asInt(), 0);
    EXPECT_EQ(spell[0]["keyAltered"].asInt(), 1);
    EXPECT_EQ(spell[0]["stemDir"].asInt(), 2);
    EXPECT_EQ(spell[1]["name"].asString(), "Ebb5");
    EXPECT_EQ(spell[1]["accidental"].asInt(), 16);
    EXPECT_EQ(spell[2]["name"].asString(), "G#0");
    EXPECT_EQ(spell[2]["position"].asInt(), -31);
    EXPECT_EQ(spell[2]["shift"].asInt(), 17);
    // Numbers may be hexadecimal: 0x47 is 4 * 16 + 7 = 71, a B, which is step 6 when C is 0.
    EXPECT_EQ(spell[3]["key"].asInt(), 71);
    EXPECT_EQ(spell[3]["step"].asInt(), 6);
    // The member must be absent, not null, when its option was not given; indexing it first would
    // add it to the JSON.
    EXPECT_FALSE(r.json.isMember("markup"));
}

TEST(NxdumpScore, Expression) {
    DumpRun r = RunNxdump("--expression 0x802:0 --expression 4:0 --expression 0:0xFFFFFFFF");
    ASSERT_EQ(r.status, 0);
    const Json::Value& e = r.json["expression"];
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]["text"].asString(), "dolce cantabile");
    EXPECT_EQ(e[0]["isHandMark"].asInt(), 0);
    EXPECT_EQ(e[1]["text"].asString(), "RH");
    EXPECT_EQ(e[1]["isHandMark"].asInt(), 1);
    // A pair without a text gives null, not an empty string.
    EXPECT_TRUE(e[2]["text"].isNull());
}

TEST(NxdumpScore, MarkupFedInOrderToOneTrack) {
    // The part after @ is the tick and may be left out. The order matters, since the codes all act
    // on one track state.
    DumpRun r = RunNxdump(
        "--markup 2:0:0x1A@960 --markup 2:0:1 --markup 2:0:4 --markup 2:0:0@10 --markup 2:0:0@20 "
        "--markup 2:0:0x65@30 --markup 3:64:127@5 --markup 2:0:0x52");
    ASSERT_EQ(r.status, 0);
    const Json::Value& m = r.json["markup"];
    EXPECT_EQ(m["flags"].asUInt(), 0x2000u);
    ASSERT_EQ(m["marks"].size(), 3u);
    ASSERT_EQ(m["markCopies"].size(), 3u);
    EXPECT_EQ(m["marks"][0]["C"].asUInt(), 0x80000000u);
    EXPECT_EQ(m["marks"][1]["A"].asUInt(), 0x100000u);
    EXPECT_EQ(m["marks"][2]["C"].asUInt(), 0x800u);
    // The argument at tick 960 is fed first, yet its mark is expected last, so the list does not
    // follow feeding order.
    EXPECT_EQ(m["marks"][2]["startTick"].asInt(), 960);
    // Compares whole JSON objects, so the copy must agree in every member.
    EXPECT_EQ(m["markCopies"][2], m["marks"][2]);
    // Staff marks: 8 from the drum-kit code, then one value-1 mark for the two repeats.
    ASSERT_EQ(m["staffMarks"].size(), 2u);
    EXPECT_EQ(m["staffMarks"][0]["value"].asInt(), 8);
    EXPECT_EQ(m["staffMarks"][1]["value"].asInt(), 1);
    // The repeats at ticks 10 and 20 leave one mark, and it keeps the earlier tick.
    EXPECT_EQ(m["staffMarks"][1]["tick"].asInt(), 10);
    ASSERT_EQ(m["rangeMarks"].size(), 1u);
    EXPECT_EQ(m["rangeMarks"][0]["code"].asInt(), 1);
    EXPECT_EQ(m["rangeMarks"][0]["tick"].asInt(), 30);
}

TEST(NxdumpScore, BadArgumentsAreRefused) {
    // The cases cover a missing field, a key out of range, a word for a number, a negative tick, a
    // second @ and an empty last field.
    for (const char* args : {"--spell 60", "--spell 300:0", "--spell 60:x", "--expression 1",
                             "--markup 2:0", "--markup 2:0:1@-4", "--markup 2:0:1@5@6", "--spell 010:0:"}) {
        EXPECT_EQ(RunNxdump(args).status, 2) << args;
    }
}

}  // namespace
