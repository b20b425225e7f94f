/*
 * Checks nxdump's dump of the MIDI file itself: header, tempo, tracks, events and the copy made by
 * --write. The fixture builds a two-track file before each of its tests and deletes it afterwards,
 * and the expected numbers follow from what it puts in. Other cases use broken input or an output
 * path that cannot be used, and check the status and the error.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

#include "tools/tests/nxdump_runner.h"

namespace {

class NxdumpMidi : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::SmfBuilder b;
        // A header length of 8 is two bytes over the usual 6, which lets the write test see that
        // the copy gets a plain header.
        b.Format(1).Division(96).HeaderLength(8);
        b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 3, 2).KeySignature(0, -2).Text(0, "A\r\nB");
        b.Track().Name("Rap1").Port(0, 2).Program(0, 1, 4).NoteOn(96, 1, 60, 100).Sysex(0, {0x7E, 0xF7});
        path_ = b.WriteTempFile("nxdump_midi");
    }
    // Runs even when a failed ASSERT leaves the test early, so the file is removed then too.
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(NxdumpMidi, ModelKeys) {
    DumpRun r = RunNxdump(path_);
    ASSERT_EQ(r.status, 0);
    const Json::Value& j = r.json;
    EXPECT_EQ(j["serialize"].asInt(), 0);
    EXPECT_EQ(j["header"]["format"].asInt(), 1);
    EXPECT_EQ(j["header"]["trackCount"].asInt(), 2);
    EXPECT_EQ(j["header"]["division"].asInt(), 96);
    EXPECT_EQ(j["header"]["length"].asInt(), 8);
    ASSERT_EQ(j["tempoList"].size(), 2u);
    EXPECT_EQ(j["tempoList"][1]["usPerQuarter"].asInt(), 500000);
    EXPECT_EQ(j["ports"].size(), 2u);
    EXPECT_EQ(j["songLength"].asInt(), 22050);

    const Json::Value& song = j["tracks"][0];
    EXPECT_EQ(song["number"].asInt(), 1);
    // MIDI stores the lower number as a power of two, so the 2 given to the builder reads back as
    // 4.
    EXPECT_EQ(song["timeSignature"][1].asInt(), 4);
    EXPECT_EQ(song["keySignature"].asInt(), -2);
    // Five builder calls make five events; the sixth is the end-of-track event that closes a MIDI
    // track.
    EXPECT_EQ(song["eventCount"].asInt(), 6);
    const Json::Value& text = song["events"][4];
    EXPECT_EQ(text["kind"].asString(), "meta");
    EXPECT_EQ(text["metaKind"].asInt(), 1);
    EXPECT_EQ(text["value"].asInt(), -1);
    // Carriage return and line feed each become a space in text, while data keeps the raw bytes as
    // hex.
    EXPECT_EQ(text["text"].asString(), "A  B");
    EXPECT_EQ(text["data"].asString(), "410D0A42");
    EXPECT_EQ(song["events"][1]["text"].asString(), "0x7A120");

    const Json::Value& rap = j["tracks"][1];
    EXPECT_TRUE(rap["rap"].asBool());
    EXPECT_TRUE(rap["rap1"].asBool());
    EXPECT_EQ(rap["port"].asInt(), 2);
    const Json::Value& note = rap["events"][3];
    EXPECT_EQ(note["kind"].asString(), "message");
    EXPECT_EQ(note["typeName"].asString(), "Note on        ");
    EXPECT_EQ(note["tick"].asInt(), 96);
    // Tick 96 is one quarter, which lasts 500000 microseconds, hence 500 ms; 22050 for that half
    // second means 44100 time units to a second.
    EXPECT_EQ(note["time"].asInt(), 22050);
    EXPECT_EQ(note["ms"].asInt(), 500);
    EXPECT_EQ(note["data1"].asInt(), 60);
    EXPECT_EQ(rap["events"][4]["kind"].asString(), "sysex");
    EXPECT_EQ(rap["events"][4]["data"].asString(), "7EF7");

    // The RAP track is filed only with --include-rap.
    EXPECT_EQ(j["timeSorted"].size(), 6u);
    EXPECT_EQ(j["programList"].size(), 0u);
    DumpRun withRap = RunNxdump("--include-rap " + path_);
    ASSERT_EQ(withRap.status, 0);
    // Six events from each of the two tracks, against the first track's six without the option.
    EXPECT_EQ(withRap.json["timeSorted"].size(), 12u);
    ASSERT_EQ(withRap.json["programList"].size(), 1u);
    EXPECT_EQ(withRap.json["programList"][0][0].asInt(), 2);
    EXPECT_EQ(withRap.json["programList"][0][1].asInt(), 2);
}

TEST_F(NxdumpMidi, NoEventsAndWrite) {
    std::string out = testsupport::TempPath("nxdump_out") + ".mid";
    DumpRun r = RunNxdump("--no-events --write " + out + " " + path_);
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(r.json["tracks"][0].isMember("events"));
    EXPECT_EQ(r.json["tracks"][0]["eventCount"].asInt(), 6);
    EXPECT_FALSE(r.json.isMember("timeSorted"));
    EXPECT_FALSE(r.json.isMember("programList"));
    std::ifstream in(out, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(written.size(), 14u);
    EXPECT_EQ(written[7], 6);  // header length
    // The header shrinks from 8 bytes to 6 while the rest keeps its length, so the copy is two
    // bytes shorter than the input's size.
    EXPECT_EQ(written.size() + 2, static_cast<size_t>(r.json["size"].asInt()));
    DumpRun again = RunNxdump("--no-events " + out);
    std::remove(out.c_str());
    EXPECT_EQ(again.json["tracks"], r.json["tracks"]);
}

// GoogleTest wants one fixture class per suite, so a plain TEST cannot share the NxdumpMidi name.
// An empty file is an error with status 1, but a file with the wrong content still exits with 0
// and shows its failure as serialize -1.
TEST(NxdumpMidiErrors, EmptyOrBrokenFiles) {
    std::string empty = testsupport::TempPath("empty") + ".mid";
    testsupport::WriteFile(empty, {});
    DumpRun r = RunNxdump(empty);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.json.isMember("error"));
    std::remove(empty.c_str());

    std::string junk = testsupport::TempPath("junk") + ".mid";
    testsupport::WriteFile(junk, {'R', 'I', 'F', 'F', 0, 0});
    DumpRun broken = RunNxdump(junk);
    EXPECT_EQ(broken.status, 0);
    EXPECT_EQ(broken.json["serialize"].asInt(), -1);
    EXPECT_EQ(broken.json["tracks"].size(), 0u);
    std::remove(junk.c_str());
}

TEST_F(NxdumpMidi, WriteOntoTheInputIsRefused) {
    // The bytes are kept from before the run: the refusal has to come before the path is opened
    // for writing, since that would already empty the file.
    std::ifstream in(path_, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DumpRun r = RunNxdump("--write " + path_ + " " + path_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.json["error"].asString().find("it is the input file"), std::string::npos) << r.out;
    std::ifstream after(path_, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
}

TEST_F(NxdumpMidi, AnUnwritableOutputSaysWhy) {
    DumpRun r = RunNxdump("--write /nonexistent/out.mid " + path_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.json["error"].asString(), "cannot write /nonexistent/out.mid: no such file or directory");
}

}  // namespace
