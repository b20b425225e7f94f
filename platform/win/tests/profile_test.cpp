/*
 * Checks how JSON text becomes a profile and when the current profile is read again. Missing or
 * unusable keys fall back to their defaults one at a time. The last test changes the file and then
 * the environment between calls, and each call must show the newest state.
 */
#include "platform/win/profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/win/test_support/sim_root.h"

namespace {

TEST(Profile, MissingKeysKeepTheirDefaults) {
    winplat::Profile profile = winplat::ParseProfile(R"({"windows": [5, 1], "admin": false})");
    EXPECT_EQ(profile.major, 5u);
    EXPECT_EQ(profile.minor, 1u);
    EXPECT_FALSE(profile.admin);
    EXPECT_EQ(profile.productType, 1u);
    EXPECT_EQ(profile.wow64, winplat::Wow64::No);
    EXPECT_EQ(profile.lcid, 1033u);
    EXPECT_TRUE(profile.avrt);
    EXPECT_EQ(profile.shell32, 6u);
}

TEST(Profile, Wow64NullMeansTheFunctionIsAbsent) {
    // An explicit null differs from a missing key, which gives Wow64::No.
    EXPECT_EQ(winplat::ParseProfile(R"({"wow64": null})").wow64, winplat::Wow64::Absent);
    EXPECT_EQ(winplat::ParseProfile(R"({"wow64": true})").wow64, winplat::Wow64::Yes);
}

TEST(Profile, DamagedTextKeepsWhatIsUsable) {
    struct Case {
        const char* text;
        uint32_t major;
        uint32_t lcid;
    };
    // A bad value costs only its own key: a one-element windows array leaves major at 6, while
    // lcid 1042 beside it is still taken.
    const Case cases[] = {
        {"not json", 6, 1033},
        {"[1, 2]", 6, 1033},
        {R"({"windows": [5], "lcid": 1042})", 6, 1042},
        {R"({"windows": "6.2", "lcid": -1})", 6, 1033},
        {R"({"windows": [6, 2], "lcid": "x"})", 6, 1033},
    };
    for (const Case& c : cases) {
        winplat::Profile profile = winplat::ParseProfile(c.text);
        EXPECT_EQ(profile.major, c.major) << c.text;
        EXPECT_EQ(profile.lcid, c.lcid) << c.text;
    }
}

TEST(Profile, IsReadAgainWhenTheFileChanges) {
    winplattest::SimRoot root;
    // No profile.json exists in the new folder yet, so this reads the default.
    EXPECT_TRUE(winplat::CurrentProfile().admin);
    root.WriteProfile(R"({"admin": false})");
    EXPECT_FALSE(winplat::CurrentProfile().admin);
    root.WriteProfile(R"({"admin": true, "lcid": 1042})");
    EXPECT_EQ(winplat::CurrentProfile().lcid, 1042u);
    std::string other = root.path() + "/other.json";
    winplattest::WriteWholeFile(other, R"({"lcid": 2052})");
    // The variable wins over the folder's profile.json, which still says 1042.
    setenv("WINPLAT_PROFILE", other.c_str(), 1);
    EXPECT_EQ(winplat::CurrentProfile().lcid, 2052u);
    // The SimRoot destructor does not clear this variable, so the test does.
    unsetenv("WINPLAT_PROFILE");
}

}  // namespace
