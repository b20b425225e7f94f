#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "tools/tests/nxdump_runner.h"

namespace {

const std::string kDemo = std::string("'") + TEST_DATA_DIR + "/demo.mid'";
const std::string kLongSong = std::string("'") + TEST_DATA_DIR + "/../fuzz/corpus/data_byte_with_bit7.mid'";

Json::Value Layout(const std::string& options) {
    DumpRun r = RunNxdump("--layout 1262x695 " + options + " " + kDemo);
    EXPECT_EQ(r.status, 0) << options;
    return r.json["layout"];
}

// Fewer courses give the systems more height; a smaller maximum view scales the notation down.
TEST(NxdumpLayoutOptions, CoursesAndMaximumSizeScaleTheNotation) {
    const Json::Value plain = Layout("");
    const Json::Value three = Layout("--courses 3");
    EXPECT_EQ(three["coursesPerPage"].asInt(), 3);
    EXPECT_LT(plain["currentSize"].asInt(), three["currentSize"].asInt());
    EXPECT_LT(plain["systemHeight"].asInt(), three["systemHeight"].asInt());
    EXPECT_EQ(Layout("--max 1262x695")["currentSize"], plain["currentSize"]) << "the default maximum";
    EXPECT_LT(Layout("--max 631x347")["currentSize"].asInt(), plain["currentSize"].asInt());
}

// --page-at draws the page of a time exactly as --page draws the page that holds that time.
TEST(NxdumpLayoutOptions, PageAtTheTimeOfAPageDrawsThatPage) {
    for (int page : {1, 2, 3}) {
        DumpRun byNumber = RunNxdump("--page " + std::to_string(page) + " " + kLongSong);
        ASSERT_EQ(byNumber.status, 0) << page;
        const Json::Value& wanted = byNumber.json["page"];
        DumpRun byTime = RunNxdump("--page-at " + std::to_string(wanted["time"].asInt()) + " " + kLongSong);
        ASSERT_EQ(byTime.status, 0) << page;
        const Json::Value& got = byTime.json["page"];
        EXPECT_EQ(got["courses"], wanted["courses"]) << page;
        EXPECT_EQ(got["items"].size(), wanted["items"].size()) << page;
    }
}

// --lines gives the note lines of every shown track after the layout: each beamed group has
// one stem direction there, as its stems are drawn.
TEST(NxdumpLayoutOptions, LinesGiveTheShownTracksAfterTheLayout) {
    // Its first group's lines were built with stems down, down and up.
    const std::string song = std::string("'") + TEST_DATA_DIR + "/../fixtures/notation/rest_beside_beam.mid'";
    EXPECT_TRUE(Layout("")["lines"].isNull());
    DumpRun r = RunNxdump("--layout 1262x695 --lines " + song);
    ASSERT_EQ(r.status, 0);
    const Json::Value& layout = r.json["layout"];
    ASSERT_EQ(layout["lines"].size(), layout["tracks"].size());
    int groups = 0;
    for (const Json::Value& track : layout["lines"]) {
        ASSERT_EQ(track["voices"].size(), 2u);
        const Json::Value& lines = track["voices"][0];
        for (Json::ArrayIndex i = 0; i < lines.size(); ++i) {
            const int size = lines[i]["beamGroup"].asInt();
            if ((lines[i]["flags"].asUInt() & 0x20000) == 0 || size < 2 || i + size > lines.size()) continue;
            ++groups;
            for (int k = 1; k < size; ++k)
                EXPECT_EQ(lines[i + k]["stemDir2"], lines[i]["stemDir2"]) << "group at " << lines[i]["tick"];
        }
    }
    EXPECT_GT(groups, 0);
}

}  // namespace
