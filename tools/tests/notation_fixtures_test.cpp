// Pins the notation of small MIDI files: each NAME.json beside NAME.mid in the fixture folder
// holds the nxdump arguments, the reasoning behind its values and the part of the dump it
// expects. Keys missing from the expected dump are not compared, so later fields break nothing.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tests/nxdump_runner.h"

namespace {

// Runs nxdump on small MIDI files and checks its JSON against the part each fixture expects.
// FixtureNames lists the fixtures when the tests are registered, and each becomes one
// NotationFixture case. The case reads its JSON, runs the tool through RunNxdump and gives both
// dumps to Mismatch, which returns the path of the first difference or an empty string. A table of
// small cases tests Mismatch itself.
const std::filesystem::path kFixtureDir = std::filesystem::path(TEST_DATA_DIR) / ".." / "fixtures" / "notation";

// Empty when every key of expected equals the same key of actual; else where they differ.
// Arrays must have the same length; numbers compare by value whatever their JSON type.
std::string Mismatch(const Json::Value& expected, const Json::Value& actual, const std::string& path) {
    if (expected.isObject()) {
        if (!actual.isObject()) return path + ": not an object";
        for (const std::string& key : expected.getMemberNames()) {
            if (!actual.isMember(key)) return path + "." + key + ": missing";
            std::string why = Mismatch(expected[key], actual[key], path + "." + key);
            if (!why.empty()) return why;
        }
        return "";
    }
    if (expected.isArray()) {
        if (!actual.isArray()) return path + ": not an array";
        if (expected.size() != actual.size())
            return path + ": " + std::to_string(actual.size()) + " items, expected " + std::to_string(expected.size());
        for (Json::ArrayIndex i = 0; i < expected.size(); ++i) {
            std::string why = Mismatch(expected[i], actual[i], path + "[" + std::to_string(i) + "]");
            if (!why.empty()) return why;
        }
        return "";
    }
    bool same;
    // Integers are kept apart from doubles, which cannot hold every 64-bit value exactly. isUInt64
    // is false for negative numbers, so 1 and -1 already differ there, and each pair is read in a
    // type that can hold it.
    if (expected.isIntegral() && actual.isIntegral())
        same = expected.isUInt64() == actual.isUInt64() && (expected.isUInt64() ? expected.asUInt64() == actual.asUInt64()
                                                                                : expected.asInt64() == actual.asInt64());
    else if (expected.isNumeric() && actual.isNumeric())
        same = expected.asDouble() == actual.asDouble();
    else
        same = expected == actual;
    if (same) return "";
    return path + ": " + actual.toStyledString() + " expected " + expected.toStyledString();
}

// ADD_FAILURE records the error but does not return, so the caller still gets a value and has to
// check what is in it.
Json::Value ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    Json::Value value;
    Json::CharReaderBuilder reader;
    std::string errors;
    if (!Json::parseFromStream(reader, in, &value, &errors)) ADD_FAILURE() << file << ": " << errors;
    return value;
}

// Passing error makes a missing folder yield an empty list instead of an exception during
// registration. The names are sorted because a directory is listed in no fixed order.
std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtureDir, error))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NotationFixtureMatch, ComparesOnlyTheExpectedKeys) {
    Json::Value actual;
    actual["a"] = 1;
    // Stored as unsigned, while the parser reads 196608, the same number, as signed; the cases
    // below check that the kind of integer does not matter.
    actual["b"]["c"] = Json::UInt(0x30000);
    actual["b"]["d"] = "x";
    actual["list"].append(1);
    actual["list"].append(2);
    struct Case {
        const char* expected;
        bool matches;
    };
    const Case cases[] = {
        {R"({"a": 1})", true},
        {R"({"b": {"c": 196608}})", true},
        {R"({"b": {"c": 196609}})", false},
        {R"({"b": {"e": 1}})", false},
        {R"({"list": [1, 2]})", true},
        {R"({"list": [1]})", false},
        {R"({"a": -1})", false},
        {R"({"a": "1"})", false},
    };
    for (const Case& c : cases) {
        Json::Value expected;
        Json::CharReaderBuilder reader;
        std::string errors;
        std::istringstream in(c.expected);
        ASSERT_TRUE(Json::parseFromStream(reader, in, &expected, &errors)) << c.expected;
        EXPECT_EQ(Mismatch(expected, actual, "").empty(), c.matches) << c.expected;
    }
}

class NotationFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(NotationFixture, DumpHoldsTheExpectedNotation) {
    const Json::Value fixture = ReadJson(kFixtureDir / (GetParam() + ".json"));
    ASSERT_TRUE(fixture.isMember("reasoning")) << "every fixture says how its values follow";
    const std::string midi = (kFixtureDir / (GetParam() + ".mid")).string();
    const std::string args = fixture.get("args", "--notation").asString();
    // The path is quoted to stay one argument, while args is left bare so that a fixture can give
    // several options.
    DumpRun run = RunNxdump("'" + midi + "' " + args);
    ASSERT_EQ(run.status, 0) << run.out;
    // A fixture without a dump gives null here, which does not equal a dump object, so leaving it
    // out fails the test.
    EXPECT_EQ(Mismatch(fixture["dump"], run.json, ""), "");
}

// The file's stem becomes the test name, and googletest takes only letters, digits and underscores
// there, so a fixture name cannot contain a dash.
INSTANTIATE_TEST_SUITE_P(Files, NotationFixture, ::testing::ValuesIn(FixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
// Without this, googletest reports a failure when the folder holds no fixtures.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NotationFixture);

}  // namespace
