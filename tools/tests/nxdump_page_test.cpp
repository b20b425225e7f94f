/*
 * Runs nxdump as a child process with the page, part, print and position options and checks the
 * JSON it prints. Tests that expect success require exit status 0 first, because the output holds
 * a usable page or position only then. Drawn content is judged through the kind, value and tag
 * numbers of the page items, with StaffLines as the shared counter. Most runs use the demo song;
 * the short-song case builds its own file.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "tests/support/smf_builder.h"
#include "tools/tests/nxdump_runner.h"

namespace {

// RunNxdump hands its arguments to a shell, so the single quotes keep a data directory with spaces
// in one word.
const std::string kDemo = std::string("'") + TEST_DATA_DIR + "/demo.mid'";

// Adds each comparison as 0 or 1, so the result is the number of items with kind 2 and value 5; an
// empty list gives 0.
int StaffLines(const Json::Value& items) {
    int n = 0;
    for (const Json::Value& item : items) n += item["kind"].asInt() == 2 && item["value"].asInt() == 5;
    return n;
}

TEST(NxdumpPage, FirstScreenPageDrawsItsSystems) {
    DumpRun r = RunNxdump("--page 1 " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& page = r.json["page"];
    ASSERT_TRUE(page.isObject()) << r.out;
    EXPECT_EQ(r.json["layout"]["viewWidth"].asInt(), 1262);
    EXPECT_EQ(page["number"].asInt(), 1);
    EXPECT_EQ(page["width"].asInt(), 1262);
    EXPECT_EQ(page["height"].asInt(), 695);
    ASSERT_GT(page["courses"].size(), 0u);
    EXPECT_EQ(page["courses"][0].asInt(), 0);
    EXPECT_GT(StaffLines(page["items"]), 0);
    // A staff has five lines, so any number of whole staves leaves no remainder: 10 passes, while
    // 9 would mean a line was lost.
    EXPECT_EQ(StaffLines(page["items"]) % 5, 0);
}

TEST(NxdumpPage, PartKeepsOnlyThatMeasure) {
    DumpRun r = RunNxdump("--page 1 --part 0 " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& items = r.json["page"]["items"];
    // Without this check the loop below would pass on an empty page.
    ASSERT_GT(items.size(), 0u);
    for (const Json::Value& item : items) EXPECT_EQ(item["tag1"].asInt(), 0);
}

TEST(NxdumpPage, PositionsOfATime) {
    DumpRun r = RunNxdump("--pos 1000 " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& pos = r.json["pos"];
    EXPECT_EQ(pos["time"].asInt(), 1000);
    EXPECT_GT(pos["tick"].asInt(), 0);
    // Only the type is tested, as the coordinate depends on the layout; a missing member reads as
    // null and fails.
    EXPECT_TRUE(pos["cursor"]["x"].isInt());
    EXPECT_TRUE(pos["wipe"]["y"].isInt());
}

TEST(NxdumpPage, PrintPageDrawsItsSystemsWithTheTrackSlotTag) {
    DumpRun r = RunNxdump("--print --page 1 " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& pages = r.json["layout"]["printPages"];
    ASSERT_GE(pages.size(), 1u);
    EXPECT_EQ(pages[0]["start"].asInt(), 0);
    EXPECT_GT(pages[0]["height"].asInt(), 0);
    const Json::Value& page = r.json["page"];
    EXPECT_EQ(page["width"].asInt(), 2480);
    EXPECT_EQ(page["height"].asInt(), 3508);
    EXPECT_GT(StaffLines(page["items"]), 0);
    for (const Json::Value& item : page["items"]) EXPECT_EQ(item["tag2"].asInt(), 0);
}

TEST(NxdumpPage, BadPageNumberFails) {
    // Pages count from 1, so 0 is refused just like a word that is not a number.
    EXPECT_NE(RunNxdump("--page 0 " + kDemo).status, 0);
    EXPECT_NE(RunNxdump("--page x " + kDemo).status, 0);
}

// One quarter note ends the song before the middle of its only measure; the page is drawn as a
// host's play time draws it.
TEST(NxdumpPage, AShortSongHasAFirstScreenPage) {
    testsupport::SmfBuilder b;
    b.Division(480);
    b.Track().Tempo(0, 500000);
    b.Track().Name("Piano").NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60);
    DumpRun r = RunNxdump("--page 1 " + b.WriteTempFile("one_quarter"));
    ASSERT_EQ(r.status, 0) << r.out;
    // 480 ticks are one quarter at this division, and 500000 microseconds per quarter make that
    // 500 ms, the end of the song.
    EXPECT_EQ(r.json["page"]["time"].asInt(), 500);
    EXPECT_GT(StaffLines(r.json["page"]["items"]), 0);
}

}  // namespace
