/*
 * Checks how nxdump converts song text bytes, given as hex, into UTF-8, UTF-16, Latin letters and
 * EUC-KR. RunTextHex runs one conversion, and Units makes the UTF-16 list comparable.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tests/nxdump_runner.h"

namespace {

struct TextDump {
    int status = -1;
    Json::Value text;
};

// Keeps the status next to the text so that a caller can test it first; text is null when the
// output has none.
TextDump RunTextHex(const std::string& hex) {
    DumpRun run = RunNxdump("--text-hex '" + hex + "'");
    return {run.status, run.json["text"]};
}

// A plain vector compares in one step and prints readably when a test fails.
std::vector<int> Units(const Json::Value& array) {
    std::vector<int> units;
    for (const Json::Value& unit : array) units.push_back(unit.asInt());
    return units;
}

TEST(NxdumpText, ConvertsSongTextBytes) {
    struct Case {
        std::string hex;
        std::string utf8;
        std::vector<int> utf16;
        std::string romanized;
        std::string euckr;
    } cases[] = {
        {"B0A1", "\xEA\xB0\x80", {0xAC00}, "Ga", "B0A1"},
        {"8141", "\xEA\xB0\x82", {0xAC02}, "Gak", "8141"},
        {"BBE7B6FBC7D8", "\xEC\x82\xAC\xEB\x9E\x91\xED\x95\xB4", {0xC0AC, 0xB791, 0xD574}, "SaRangHae", "BBE7B6FBC7D8"},
        {"41ff", "A\xEF\xBF\xBD", {0x41, 0xFFFD}, "A\xC3\xBD", "413F"},
    };
    // In the last row FF is not a valid EUC-KR character: Unicode output shows the replacement
    // character FFFD, and the way back gives 3F, a question mark.
    for (const Case& c : cases) {
        TextDump dump = RunTextHex(c.hex);
        ASSERT_EQ(dump.status, 0) << c.hex;
        EXPECT_EQ(dump.text["utf8"].asString(), c.utf8) << c.hex;
        EXPECT_EQ(Units(dump.text["utf16"]), c.utf16) << c.hex;
        EXPECT_EQ(dump.text["romanized"].asString(), c.romanized) << c.hex;
        EXPECT_EQ(dump.text["euckr"].asString(), c.euckr) << c.hex;
    }
}

TEST(NxdumpText, RejectsTextThatIsNotHex) {
    // One case has an odd number of digits, the other has letters outside the hex range.
    for (const char* hex : {"B0A", "ZZ"}) EXPECT_EQ(RunTextHex(hex).status, 2) << hex;
}

}  // namespace
