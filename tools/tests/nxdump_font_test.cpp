/*
 * Checks nxdump's dump of the font index, its font ids, its fixed text measurer and its JSON form
 * of a note item. The index and id tests go through RunNxdump, with a font folder built by the
 * test or the library's own. The last two call NxdumpMeasure and NoteItemJson directly, so they
 * need neither a run of the tool nor a font folder.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "tests/support/fixture_index.h"
#include "tools/nxdump/note_item_json.h"
#include "tools/nxdump/nxdump_measurer.h"

#include "tools/tests/nxdump_runner.h"

namespace {

TEST(NxdumpFont, DumpsTheIndexOfTheChosenFolder) {
    testsupport::FixtureIndex index;
    index.version = 3;
    std::string dir = testsupport::MakeFixtureFontDir(index);
    DumpRun r = RunNxdump("--font-dir '" + dir + "' --font");
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& font = r.json["font"];
    EXPECT_TRUE(font["loaded"].asBool());
    EXPECT_EQ(font["path"].asString(), dir + "/GLYVANTA.ttf");
    EXPECT_EQ(font["face"].asString(), "GLYVANT Virellan");
    EXPECT_EQ(font["base"].asString(), "GLYVANTA");
    const char* names[] = {"symbol", "note", "text"};
    for (int t = 0; t < 3; ++t) {
        const Json::Value& table = font[names[t]];
        ASSERT_EQ(table.size(), 18u);
        for (int row = 0; row < 18; ++row) {
            ASSERT_EQ(table[row].size(), 10u);
            for (int column = 0; column < 10; ++column)
                EXPECT_EQ(table[row][column].asInt(), testsupport::FixtureCode(t, row, column));
        }
    }
}

TEST(NxdumpFont, DefaultsToTheFontBesideTheLibrary) {
    DumpRun r = RunNxdump("--font");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.json["font"]["loaded"].asBool());
    EXPECT_EQ(r.json["font"]["path"].asString(), std::string(NOTARIX_LIBRARY_DIR) + "/ttf/GLYVANTA.ttf");
    EXPECT_EQ(r.json["font"]["symbol"][10][3].asInt(), 0x34);
}

TEST(NxdumpFont, FailuresReportOnlyTheError) {
    testsupport::FixtureIndex badMagic;
    badMagic.magic = "virellan";
    testsupport::FixtureIndex good;
    const std::string dirs[] = {
        testsupport::MakeFixtureFontDir(badMagic),
        testsupport::MakeFixtureFontDir(good, true, false),
        testsupport::MakeFixtureFontDir(good, false, true),
    };
    for (const std::string& dir : dirs) {
        DumpRun r = RunNxdump("--font-dir '" + dir + "' --font");
        EXPECT_EQ(r.status, 1) << r.out;
        const Json::Value& font = r.json["font"];
        EXPECT_FALSE(font["loaded"].asBool());
        EXPECT_FALSE(font["error"].asString().empty());
        // Two members leave room for just loaded and error, so a path, face or table left in a
        // failed dump breaks the test.
        EXPECT_EQ(font.getMemberNames().size(), 2u);
    }
}

// Id 3 goes with the chord face and 4 with the lyric face: --chord-face Arial moves Arial from 4
// to 3, and --lyric-face moves Times New Roman to 4. In the second case Times New Roman is asked
// for before --chord-face appears and still gets 8 instead of 3, so ids are worked out after all
// the options are read.
TEST(NxdumpFont, FontIdsFollowTheFaceSettings) {
    struct Case {
        std::string args;
        std::map<std::string, int> ids;
    } cases[] = {
        {"--font-id Arial --font-id 'Times New Roman' --font-id 'GLYVANT Virellan'",
         {{"Arial", 4}, {"Times New Roman", 3}, {"GLYVANT Virellan", 0}}},
        {"--font-id 'Times New Roman' --chord-face Arial --font-id Arial", {{"Times New Roman", 8}, {"Arial", 3}}},
        {"--lyric-face 'Times New Roman' --chord-face Batang --font-id 'Times New Roman'", {{"Times New Roman", 4}}},
        {"--font-id 'MS Gothic,BoldItalic'", {{"MS Gothic,BoldItalic", 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        DumpRun r = RunNxdump(c.args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(r.json.isMember("font"));
        const Json::Value& ids = r.json["fontIds"];
        EXPECT_EQ(ids.size(), c.ids.size());
        for (const auto& [face, id] : c.ids) EXPECT_EQ(ids[face].asInt(), id) << face;
    }
    EXPECT_FALSE(RunNxdump("").json.isMember("fontIds"));
}

// With font id 0 the box is a twelfth of the size wide and a quarter high: 120 gives 10 by 30.
// With id 3 each character takes 0.6 of the size, so "abc" at 60 is 3 × 36 = 108 wide and 60 high.
// Text that is not empty measures at least 1 each way, as 5 / 12 shows; empty text measures 0 by
// 0.
TEST(NxdumpFont, FixedMeasurer) {
    struct Case {
        const char16_t* text;
        int size, fontId, width, height;
    } cases[] = {
        {u"\u0150", 120, 0, 10, 30}, {u"\u0150", 5, 0, 1, 1},  {u"abc", 60, 3, 108, 60},
        {u"a", 1, 4, 1, 1},          {u"", 60, 0, 0, 0},       {u"", 60, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a call that leaves an output unwritten fails.
        int w = -1, h = -1;
        nxdump::NxdumpMeasure(c.text, c.size, c.fontId, 0, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(NxdumpFont, RecordJsonShape) {
    NoteItem item;
    std::memset(&item, 0, sizeof item);
    item.kind = kNoteItemText;
    item.fontId = 4;
    item.text[0] = u'\uD55C';
    item.text[1] = u'A';
    item.text[3] = u'Z';  // after the NUL: not shown
    item.x[6] = 7;
    item.y[0] = -3;
    item.colour = 0xFF0000;
    item.id1 = -1;
    item.flag = 200;
    Json::Value json = nxdump::NoteItemJson(item);
    const char* keys[] = {"kind", "fontId", "text", "str", "x", "y", "size", "style", "lineWidth", "colour",
                          "listValue", "tag1", "tag2", "fill", "lineTag", "id1", "id2", "value", "flag"};
    // The equal count and the membership loop together make the key set exact: a field added to
    // the JSON must be added to this list too.
    EXPECT_EQ(json.getMemberNames().size(), std::size(keys));
    for (const char* key : keys) EXPECT_TRUE(json.isMember(key)) << key;
    ASSERT_EQ(json["text"].size(), 2u);
    EXPECT_EQ(json["text"][0].asInt(), 0xD55C);
    // U+D55C is ED 95 9C in UTF-8. The literal is split because a hex escape takes in every hex
    // digit that follows, and "A" is one.
    EXPECT_EQ(json["str"].asString(), "\xED\x95\x9C" "A");
    EXPECT_EQ(json["x"].size(), 7u);
    EXPECT_EQ(json["x"][6].asInt(), 7);
    EXPECT_EQ(json["y"][0].asInt(), -3);
    EXPECT_EQ(json["colour"].asUInt(), 0xFF0000u);
    EXPECT_EQ(json["id1"].asInt(), -1);
    // A value above 127 shows that the flag is not read as a signed byte, which would give -56.
    EXPECT_EQ(json["flag"].asInt(), 200);
}

}  // namespace
