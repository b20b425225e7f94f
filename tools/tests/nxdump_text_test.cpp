#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TextDump {
    int status = -1;
    Json::Value text;
};

TextDump RunTextHex(const std::string& hex) {
    TextDump result;
    std::string command = std::string(NXDUMP_PATH) + " --text-hex '" + hex + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::string out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    Json::CharReaderBuilder reader;
    Json::Value root;
    std::string errors;
    std::istringstream in(out);
    if (Json::parseFromStream(reader, in, &root, &errors)) result.text = root["text"];
    return result;
}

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
    for (const char* hex : {"B0A", "ZZ"}) EXPECT_EQ(RunTextHex(hex).status, 2) << hex;
}

}  // namespace
