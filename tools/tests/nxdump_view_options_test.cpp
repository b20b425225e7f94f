/*
 * Checks that the view options change the texts drawn on screen and print pages of the demo song.
 * Texts collects the strings from a page and Has looks for one of them. Runs with and without an
 * option are compared, so that a string can be tied to the option that draws it.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "tools/tests/nxdump_runner.h"

namespace {

const std::string kDemo = std::string("'") + TEST_DATA_DIR + "/demo.mid'";

// Items of kind 1 hold text. A negative lineTag, the default, accepts all of them; otherwise just
// those with that tag are returned, in page order.
std::vector<std::string> Texts(const Json::Value& page, int lineTag = -1) {
    std::vector<std::string> out;
    for (const Json::Value& item : page["items"])
        if (item["kind"].asInt() == 1 && (lineTag < 0 || item["lineTag"].asInt() == lineTag))
            out.push_back(item["str"].asString());
    return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

TEST(NxdumpViewOptions, ViewStyleWritesNoteNamesOrDigits) {
    // The demo's first note is middle C; its lyrics hold no "도".
    const std::string doName = "\xEB\x8F\x84";
    DumpRun names = RunNxdump("--page 1 --view-style 1 " + kDemo);
    ASSERT_EQ(names.status, 0) << names.out;
    EXPECT_TRUE(Has(Texts(names.json["page"], 2), doName));
    DumpRun digits = RunNxdump("--page 1 --view-style 3 " + kDemo);
    ASSERT_EQ(digits.status, 0) << digits.out;
    EXPECT_TRUE(Has(Texts(digits.json["page"]), "5"));
    DumpRun plain = RunNxdump("--page 1 " + kDemo);
    // The run without a style must lack the name, or finding it above would prove nothing.
    EXPECT_FALSE(Has(Texts(plain.json["page"], 2), doName));
    DumpRun print = RunNxdump("--print --page 1 --view-style 4 " + kDemo);
    ASSERT_EQ(print.status, 0) << print.out;
    int digitTexts = 0;
    // Counts texts of a single character from 1 to 7, which leaves out longer numbers such as 12.
    for (const std::string& t : Texts(print.json["page"])) digitTexts += t.size() == 1 && t[0] >= '1' && t[0] <= '7';
    EXPECT_GE(digitTexts, 8) << "the melody's scale degrees";
}

TEST(NxdumpViewOptions, TitleAndPianoModeShapeThePrintHeader) {
    // The title is in single quotes so that the shell passes its two words as one argument.
    DumpRun standard = RunNxdump("--print --page 1 --title 'Spring Song' " + kDemo);
    ASSERT_EQ(standard.status, 0) << standard.out;
    const auto texts = Texts(standard.json["page"]);
    EXPECT_TRUE(Has(texts, "Spring Song"));
    EXPECT_TRUE(Has(texts, "조성 = C"));
    EXPECT_TRUE(Has(texts, "\xEC\x9E\x91\xEA\xB3\xA1"));  // "작곡"
    EXPECT_TRUE(Has(texts, "="));
    DumpRun piano = RunNxdump("--print --page 1 --piano-mode " + kDemo);
    ASSERT_EQ(piano.status, 0) << piano.out;
    const auto pianoTexts = Texts(piano.json["page"]);
    // The same strings were found on the standard page above, so their absence comes from piano
    // mode and not from other wording.
    EXPECT_FALSE(Has(pianoTexts, "조성 = C"));
    EXPECT_FALSE(Has(pianoTexts, "\xEC\x9E\x91\xEA\xB3\xA1"));
    EXPECT_FALSE(Has(pianoTexts, "="));
    EXPECT_EQ(piano.json["settings"]["pianoScore"].asInt(), 1);
}

}  // namespace
