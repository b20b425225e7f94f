/*
 * Checks the texts, track infos and lyric syllables in the song part of the nxdump output, loaded
 * in mode 2. The fixture writes a small song before the test and removes it afterwards, so the
 * expected strings all trace back to SetUp.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/support/smf_builder.h"

#include "tools/tests/nxdump_runner.h"

namespace {

class NxdumpSongTexts : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::SmfBuilder b;
        b.Division(96);
        // The text event is split at the slashes into maker, composer and singer, in that order.
        b.Track().Name("Song").Tempo(0, 500000).Text(0, "Lyricist/Composer/Singer");
        b.Track().Name("Rap1").Program(0, 1, 4).Lyric(0, "\xC7\xD1").NoteOn(0, 1, 60, 90).NoteOff(96, 1, 60).Lyric(
            0, "la");
        b.Track().Name("Piano").NoteOn(0, 2, 48, 90);
        path_ = b.WriteTempFile("nxdump_song_texts");
    }
    // Runs after a failed assertion too, so no temporary file is left behind.
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(NxdumpSongTexts, TextsTracksAndLyrics) {
    DumpRun r = RunNxdump("--mode 2 " + path_);
    ASSERT_EQ(r.status, 0);
    const Json::Value& song = r.json["song"];
    EXPECT_EQ(song["title"].asString(), "Song");
    EXPECT_EQ(song["maker"].asString(), "Lyricist");
    EXPECT_EQ(song["composer"].asString(), "Composer");
    EXPECT_EQ(song["singer"].asString(), "Singer");
    // The file sets no subtitle, and this is shown as null.
    EXPECT_TRUE(song["subTitle"].isNull());
    EXPECT_EQ(song["songKind"].asInt(), 1);
    EXPECT_EQ(song["extensionFound"].asInt(), 0);
    ASSERT_EQ(song["trackInfos"].size(), 3u);
    // The track name is written as Rap1 and reported in capitals.
    EXPECT_EQ(song["trackInfos"][1]["name"].asString(), "RAP1");
    EXPECT_EQ(song["trackInfos"][1]["flags"].asInt(), 0x10000);
    // Only one track carries lyrics, hence one group.
    ASSERT_EQ(song["lyrics"].size(), 1u);
    const Json::Value& group = song["lyrics"][0];
    EXPECT_EQ(group["groupId"].asInt(), 2);
    EXPECT_EQ(group["syllables"][0]["text1"].asString(), "\xED\x95\x9C");
    // The same syllable is kept as Korean text and in Latin letters.
    EXPECT_EQ(group["syllables"][0]["text3"].asString(), "Han");
    EXPECT_EQ(group["syllables"][0]["flags1"].asInt(), 0x11);
    // The second lyric follows the note end at tick 96 without delay.
    EXPECT_EQ(group["syllables"][1]["tick"].asInt(), 96);
}

}  // namespace
