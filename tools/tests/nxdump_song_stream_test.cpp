/*
 * Checks how the load mode changes what nxdump reports for a song: the load result, the stream
 * lists and channels, and the lyric lines. The fixture writes a fresh song file with a rap track
 * and a piano track before each test and deletes it afterwards. The tests run nxdump on that same
 * file in the default mode, in mode 2 and in an unknown mode, so differences between them come
 * from the mode alone.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/support/smf_builder.h"

#include "tools/tests/nxdump_runner.h"

namespace {

class NxdumpSongStream : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::SmfBuilder b;
        b.Division(96);
        b.Track().Name("Song").Tempo(0, 500000).Text(0, "Lyricist/Composer/Singer");
        // The first syllable is one Korean character in EUC-KR bytes. The second lyric has delay 0
        // after the note end, which puts it at tick 96.
        b.Track().Name("Rap1").Program(0, 1, 4).Lyric(0, "\xC7\xD1").NoteOn(0, 1, 60, 90).NoteOff(96, 1, 60).Lyric(
            0, "la");
        b.Track().Name("Piano").NoteOn(0, 2, 48, 90);
        path_ = b.WriteTempFile("nxdump_song_stream");
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(NxdumpSongStream, DefaultModeCutsRapLines) {
    DumpRun r = RunNxdump(path_);
    ASSERT_EQ(r.status, 0);
    const Json::Value& j = r.json;
    EXPECT_EQ(j["load"]["mode"].asInt(), 3);
    EXPECT_EQ(j["load"]["result"].asInt(), 0);
    EXPECT_EQ(j["serialize"].asInt(), 0);
    EXPECT_TRUE(j["stream"]["listNames"].isNull());
    EXPECT_TRUE(j["stream"]["channels"]["PIANO"].isArray());
    ASSERT_EQ(j["lyricLines"].size(), 2u);
    const Json::Value& line = j["lyricLines"][0][0];
    // The line joins both syllables, with the Korean one converted to UTF-8.
    EXPECT_EQ(line["text"].asString(), "\xED\x95\x9C" "la");
    EXPECT_EQ(line["start"].asInt(), 0);
    // 96 ticks are one quarter at division 96, so the second syllable, and with it the line end,
    // falls at 500 ms.
    EXPECT_EQ(line["end"].asInt(), 500);
    EXPECT_EQ(line["lastSyllableChars"].asInt(), 2);
    EXPECT_EQ(line["chars"][1][0].asInt(), 500);
    // Positions count characters, not bytes: the first syllable takes three bytes in UTF-8 but one
    // character, so "la" starts at 1.
    EXPECT_EQ(line["syllables"][1]["char"].asInt(), 1);
    EXPECT_EQ(line["syllables"][1]["text"].asString(), "la");
    // The second list exists but is empty, which differs from a missing one.
    EXPECT_EQ(j["lyricLines"][1].size(), 0u);
}

TEST_F(NxdumpSongStream, ModeTwoLists) {
    DumpRun r = RunNxdump("--mode 2 " + path_);
    ASSERT_EQ(r.status, 0);
    const Json::Value& stream = r.json["stream"];
    EXPECT_EQ(stream["listNames"].size(), 4u);
    EXPECT_EQ(stream["lists"]["META"]["primary"][0][0].asInt(), 1);
    // The secondary list is three entries longer than the primary one, whatever the primary size
    // is.
    EXPECT_EQ(stream["lists"]["FONT"]["secondary"].size(), stream["lists"]["FONT"]["primary"].size() + 4 - 1);
    EXPECT_EQ(stream["trackChannels"]["2"].asInt(), 1);
    EXPECT_EQ(stream["channels"]["PIANO"][0].asInt(), 1);
    EXPECT_EQ(stream["channels"]["PIANO"][1].asInt(), 2);

}

TEST_F(NxdumpSongStream, UnknownModeReadsNothing) {
    DumpRun r = RunNxdump("--mode 5 " + path_);
    ASSERT_EQ(r.status, 0);
    // A refused mode is told in the load result; the process itself still ends with status 0.
    EXPECT_EQ(r.json["load"]["result"].asInt(), -1);
    EXPECT_FALSE(r.json.isMember("serialize"));
    EXPECT_TRUE(r.json["stream"]["listNames"].isNull());
    EXPECT_TRUE(r.json["stream"]["channels"]["PIANO"].isNull());
}

}  // namespace
