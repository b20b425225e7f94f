/*
 * Checks that the scheduling functions load only when the simulated system has their library, and
 * which Windows version is reported afterwards.
 */
#include "dravik/mmcss.h"

#include <gtest/gtest.h>

#include "dravik/process_state.h"
#include "platform/win/test_support/sim_root.h"

namespace dravik {
namespace {

TEST(MmcssTest, LoadsOnlyWithTheSchedulingLibraryAndCountsOldSystemsAsSix) {
    winplattest::SimRoot root;
    struct Case {
        const char* profile;
        bool loaded;
        int major;
        int minor;
    };
    // With the library present, version 5.1 is reported as 6.0, so the minor number is reset too.
    // Without it 5.1 stays, and 6.1 is left as it is.
    const Case cases[] = {
        {R"({"windows": [5, 1], "avrt": false})", false, 5, 1},
        {R"({"windows": [5, 1], "avrt": true})", true, 6, 0},
        {R"({"windows": [6, 1], "avrt": true})", true, 6, 1},
    };
    for (const Case& c : cases) {
        root.WriteProfile(c.profile);
        LoadMmcssFunctions();
        EXPECT_EQ(MmcssLoaded(), c.loaded) << c.profile;
        EXPECT_EQ(Mmcss().setCharacteristics != nullptr, c.loaded) << c.profile;
        EXPECT_EQ(WindowsMajor(), c.major) << c.profile;
        EXPECT_EQ(WindowsMinor(), c.minor) << c.profile;
        // Each pass unloads, so the next profile starts from nothing loaded.
        UnloadMmcssFunctions();
        EXPECT_FALSE(MmcssLoaded());
    }
}

}  // namespace
}  // namespace dravik
