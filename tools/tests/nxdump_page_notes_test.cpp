/*
 * Sorts the drawing items of a page into heads, stems, beams and texts, and compares them with
 * what each fixture should show. Notes does the sorting from the fields of each item. The tests
 * then pair stems with heads by note time and count the beams, the triplet number and the rests.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <map>
#include <set>
#include <string>

#include "tools/tests/nxdump_runner.h"

namespace {

std::string Fixture(const char* name) {
    return std::string("'") + TEST_DATA_DIR + "/../fixtures/notation/" + name + ".mid'";
}

// Heads and stems are sets of times, so notes that start together count once; texts keeps repeats,
// which lets a test demand exactly one "3".
struct PageNotes {
    std::set<int> heads;  // note times of the heads
    std::set<int> stems;  // note times of the stems
    int beams = 0;
    std::multiset<std::string> texts;
};

PageNotes Notes(const Json::Value& items) {
    PageNotes out;
    for (const Json::Value& item : items) {
        const int kind = item["kind"].asInt();
        const int id1 = item["id1"].asInt();
        // An item with a negative id1 has no note time to file it under, so it enters neither set.
        if (kind == 0 && item["listValue"].asInt() == 1 && id1 >= 0) out.heads.insert(id1);
        if (kind == 3 && id1 >= 0) out.stems.insert(id1);
        if (kind == 2 && item["value"].asInt() == 0 && item["lineWidth"].asInt() != 2) ++out.beams;
        if (kind == 1) out.texts.insert(item["str"].asString());
    }
    return out;
}

TEST(NxdumpPageNotes, EveryStemmedHeadHasItsStem) {
    const struct {
        const char* fixture;
        int beams;
        size_t heads;
    } cases[] = {{"two_voices", 3, 5}, {"eighths_6_8", 4, 6}, {"triplet_pattern5", 2, 5}, {"gap_rest", 0, 3}};
    for (const auto& c : cases) {
        DumpRun r = RunNxdump("--page 1 " + Fixture(c.fixture));
        ASSERT_EQ(r.status, 0) << c.fixture;
        const PageNotes notes = Notes(r.json["page"]["items"]);
        EXPECT_EQ(notes.heads.size(), c.heads) << c.fixture;
        EXPECT_EQ(notes.beams, c.beams) << c.fixture;
        // Only the last head of a fixture may be a whole note.
        for (int time : notes.heads) {
            // The set is ordered, so rbegin is the latest time; with no heads the loop body does
            // not run and nothing is dereferenced.
            if (time == *notes.heads.rbegin()) continue;
            EXPECT_EQ(notes.stems.count(time), 1u) << c.fixture << " " << time;
        }
    }
}

TEST(NxdumpPageNotes, TripletShowsItsNumberAndRestsTheirValue) {
    DumpRun r = RunNxdump("--page 1 " + Fixture("triplet_pattern5"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(Notes(r.json["page"]["items"]).texts.count("3"), 1u);
    DumpRun rest = RunNxdump("--page 1 " + Fixture("gap_rest"));
    ASSERT_EQ(rest.status, 0);
    int rests = 0;
    // The comparison counts as 1 when true, so this adds up the items whose value is 4.
    for (const Json::Value& item : rest.json["page"]["items"]) rests += item["value"].asInt() == 4;
    EXPECT_EQ(rests, 1);
}

}  // namespace
