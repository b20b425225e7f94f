/*
 * Checks the general behaviour of nxdump: the settings it reports, the options that change them
 * and its exit statuses. No test here loads a song; the file cases point at paths that must fail.
 * Status 2 stands for a bad command line and status 1 for a file that cannot be read.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/tests/nxdump_runner.h"

namespace {

TEST(Nxdump, SettingsAndModuleFolder) {
    // Without arguments nxdump still succeeds and prints its default settings, with null for the
    // file and the text.
    DumpRun r = RunNxdump("");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.json["nxdump"].asInt(), 1);
    EXPECT_TRUE(r.json["file"].isNull());
    EXPECT_EQ(r.json["moduleDir"].asString(), NOTARIX_LIBRARY_DIR);
    const Json::Value& s = r.json["settings"];
    EXPECT_EQ(s["zoomMode"].asInt(), 1);
    EXPECT_EQ(s["maxMeasuresPerLine"].asInt(), 5);
    EXPECT_EQ(s["lyricFontFace"].asString(), "\xED\x83\x9C \xEB\x82\x98\xEB\xAC\xB4");
    EXPECT_FALSE(s["fontPathSet"].asBool());
    EXPECT_FALSE(s["textMeasureCallback"].asBool());
    EXPECT_TRUE(r.json["text"].isNull());
}

TEST(Nxdump, SetterOptionsRunInOrder) {
    DumpRun r = RunNxdump("--font-dir /tmp/fonts --max-part-cnt 0 --max-part-cnt 7 --lyric-lang 4 "
                            "--lyric-lang 5 --zoom 0");
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& s = r.json["settings"];
    // Options apply from left to right, so 7 replaces the 0 given before it.
    EXPECT_EQ(s["maxMeasuresPerLine"].asInt(), 7);
    // The later 5 does not replace the 4, so this setting keeps its value when given 5.
    EXPECT_EQ(s["lyricLang"].asInt(), 4);
    EXPECT_EQ(s["zoomMode"].asInt(), 0);
    EXPECT_EQ(s["fontPath"].asString(), "/tmp/fonts");
    // Of all the options given, only the font folder leaves an entry in the call list.
    ASSERT_EQ(r.json["calls"].size(), 1u);
    EXPECT_EQ(r.json["calls"][0]["function"].asString(), "NX_SetFontPath");
    EXPECT_EQ(r.json["calls"][0]["result"].asInt(), 0);
}

TEST(Nxdump, ExitStatuses) {
    EXPECT_EQ(RunNxdump("--no-such-option").status, 2);
    // An option that lacks its value is a command line error as well.
    EXPECT_EQ(RunNxdump("--zoom").status, 2);
    // A file that is not there and a folder that cannot be read are both told as errors.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("nxdump_folder_" + std::to_string(::getpid()) + ".mid");
    // The process id in the name keeps test runs at the same time apart, and the .mid ending makes
    // the folder look like a song file.
    std::filesystem::create_directories(folder);
    for (const std::string& path : {std::string("/nonexistent/file.mid"), folder.string()}) {
        DumpRun run = RunNxdump("'" + path + "'");
        EXPECT_EQ(run.status, 1) << path;
        // The reason is printed as JSON on standard output, so it can be read even though the run
        // failed.
        EXPECT_TRUE(run.json.isMember("error")) << path;
    }
    std::filesystem::remove(folder);
}

}  // namespace
