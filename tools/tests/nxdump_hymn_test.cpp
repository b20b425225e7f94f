/*
 * Checks that --hymn stores three numbers joined by colons and that malformed values end with
 * status 2.
 */
#include <gtest/gtest.h>

#include "tools/tests/nxdump_runner.h"

namespace {

TEST(NxdumpHymn, StoresTheSettingsBeforeTheLoad) {
    DumpRun r = RunNxdump("--hymn 1:1:2");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.json["hymn"]["on"].asInt(), 1);
    EXPECT_EQ(r.json["hymn"]["voice"].asInt(), 1);
    EXPECT_EQ(r.json["hymn"]["kind"].asInt(), 2);
    EXPECT_EQ(r.json["settings"]["hymn"].asInt(), 1);
}

TEST(NxdumpHymn, RejectsMalformedSettings) {
    for (const char* bad : {"1:1", "1:x:2", "1:1:2:3", ""}) {
        // The quotes keep the empty case as an argument of its own instead of letting it vanish.
        DumpRun r = RunNxdump(std::string("--hymn '") + bad + "'");
        EXPECT_EQ(r.status, 2) << bad;
    }
}

}  // namespace
