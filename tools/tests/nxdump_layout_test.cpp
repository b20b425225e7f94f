/*
 * Checks the layout and staff parts of nxdump's JSON for a demo song, on a screen view and on a
 * print page. Each test runs the tool with its own options and then compares sizes, flags and
 * track data. The two parts are asked for separately, and without a song file both must be null.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "tools/tests/nxdump_runner.h"

namespace {

const std::string kDemo = std::string("'") + TEST_DATA_DIR + "/demo.mid'";

TEST(NxdumpLayout, ScreenViewFillsItsSystems) {
    DumpRun r = RunNxdump("--layout 1262x695 " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& layout = r.json["layout"];
    ASSERT_TRUE(layout.isObject()) << r.out;
    EXPECT_EQ(layout["viewWidth"].asInt(), 1262);
    EXPECT_EQ(layout["layoutFlags"].asInt() & 0x3, 1);
    EXPECT_GT(layout["currentSize"].asInt(), 0);
    EXPECT_EQ(layout["systemCount"].asInt(), static_cast<int>(layout["tracks"][0]["systemStarts"].size()));
    // The parts of system 0 must add up to the usable width exactly, so whatever rounding the
    // layout does, no unit may be lost or added.
    const int usable = layout["systemWidth"].asInt() - layout["systemIndent"].asInt();
    int sum = 0;
    for (const Json::Value& part : layout["parts"])
        if (part["system"].asInt() == 0) sum += part["width"].asInt();
    EXPECT_EQ(sum, usable);
    EXPECT_EQ(layout["pages"][0][0].asInt(), 0);
}

TEST(NxdumpLayout, PrintPageUsesThePrintSizes) {
    DumpRun r = RunNxdump("--print " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& layout = r.json["layout"];
    EXPECT_EQ(layout["viewWidth"].asInt(), 2480);
    EXPECT_EQ(layout["viewHeight"].asInt(), 3508);
    EXPECT_EQ(layout["layoutFlags"].asInt() & 0x2, 2);
    EXPECT_EQ(layout["currentSize"].asInt(), 18);
    EXPECT_EQ(layout["noteFontSize"].asInt(), 278);
    EXPECT_EQ(layout["topMargin"].asInt(), 280);
    EXPECT_EQ(layout["leftMargin"].asInt(), 98);
    EXPECT_EQ(layout["bottomMargin"].asInt(), 110);
}

TEST(NxdumpLayout, OptionsReachTheLayout) {
    DumpRun r = RunNxdump("--layout 1262x695 --spacing 2 --measures-per-line 2 --tracks 1 --auto-courses " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& layout = r.json["layout"];
    EXPECT_EQ(layout["spacingMode"].asInt(), 2);
    EXPECT_EQ(layout["tracks"][0]["track"].asInt(), 1);
    EXPECT_TRUE(layout["layoutFlags"].asInt() & 0x20);
    const int usable = layout["systemWidth"].asInt() - layout["systemIndent"].asInt();
    // With two measures to a line the first takes half of the usable width; the integer division
    // drops an odd unit.
    EXPECT_EQ(layout["parts"][0]["width"].asInt(), usable / 2);
    // A size that lacks its second number is refused.
    EXPECT_NE(RunNxdump("--layout 12 " + kDemo).status, 0);
}

TEST(NxdumpLayout, StaffDumpsTracksTitleAndLudes) {
    DumpRun r = RunNxdump("--staff " + kDemo);
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& staff = r.json["staff"];
    ASSERT_TRUE(staff.isObject()) << r.out;
    ASSERT_GE(staff["tracks"].size(), 2u);
    EXPECT_EQ(staff["tracks"][0]["shown"].asInt(), 1);
    EXPECT_FALSE(staff["keyMarker"]["found"].asBool());
    EXPECT_EQ(staff["titleLines"].size(), 1u);
    ASSERT_GE(staff["ludes"].size(), 1u);
    // The size is unsigned, so the ASSERT above has to come first: with no ludes, size() - 1 would
    // wrap round to a huge index.
    EXPECT_EQ(staff["ludes"][staff["ludes"].size() - 1]["text"].asString(), "-Postlude-");
    EXPECT_FALSE(r.json.isMember("layout"));
}

// Having no song is not an error here: the status stays 0 and both values are null, whereas a file
// the engine rejects gives status 1.
TEST(NxdumpLayout, NoFileNoLayout) {
    DumpRun r = RunNxdump("--layout 800x600 --staff");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.json["layout"].isNull());
    EXPECT_TRUE(r.json["staff"].isNull());
}

}  // namespace
