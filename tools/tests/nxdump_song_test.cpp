/*
 * Checks the song data that nxdump derives from a MIDI file: tempo, meter and key maps, chords,
 * ludes and the probes that convert between ticks, milliseconds and measures. One song with a
 * tempo change and a key change at tick 3840 serves the main test, so the expected values depend
 * on each other through that file. Further tests cover a file whose song data cannot be built and
 * arguments that cannot be parsed.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>

#include "tests/support/smf_builder.h"

#include "tools/tests/nxdump_runner.h"

namespace {

using testsupport::SmfBuilder;

// Builds a JSON array so that a measure triple can be compared in one step. Starting from an array
// value makes an empty list an array too, not null.
Json::Value Ints(std::initializer_list<int> values) {
    Json::Value out(Json::arrayValue);
    for (int v : values) out.append(v);
    return out;
}

std::string SongFile() {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).KeySignature(0, -3, true).Marker(0, "C/E").Marker(
        960, "Am7");
    // The note runs to tick 4800, two and a half 4/4 measures, and so sets the song end.
    b.Track().NoteOn(0, 0, 60, 90).NoteOff(3840 + 960, 0, 60);
    // The tempo doubles at tick 3840, the start of measure 2. Times after it need both tempos:
    // 3840 ticks take 4000 ms, and the last 960 take 500 ms, which gives the 4500 ms end.
    b.Track().Tempo(3840, 250000).KeySignature(0, 1);
    return b.WriteTempFile("song");
}

TEST(NxdumpSong, MapsChordsLudesAndProbes) {
    DumpRun r = RunNxdump("--transpose 2 --lude 5000,6000,80 --lude 0,1000,1,-Prelude-,x --lude 2000,3000,20 "
                      "--tick 100 --time 4250 --measure 1,9,0 --length 100 --tick 9999999 --time 2000 --spelling 1 " +
                      SongFile());
    ASSERT_EQ(r.status, 0);
    const Json::Value& song = r.json["song"];
    ASSERT_TRUE(song.isObject());
    EXPECT_EQ(song["format"].asInt(), 1);
    EXPECT_EQ(song["trackCount"].asInt(), 3);
    EXPECT_EQ(song["ticksPerQuarter"].asInt(), 480);
    EXPECT_EQ(song["baseDenominator"].asInt(), 32);
    // A whole note is 4 * 480 = 1920 ticks, and 1920 / 32 = 60.
    EXPECT_EQ(song["ticksPerBaseUnit"].asInt(), 60);
    EXPECT_EQ(song["songEndTick"].asInt(), 4800);
    EXPECT_EQ(song["songEndTime"].asInt(), 4500);
    EXPECT_EQ(song["noteValueTicks"][12].asInt(), 2880);
    EXPECT_EQ(song["plainValueTicks"][6].asInt(), 0);
    // Two thirds of a 480-tick quarter.
    EXPECT_EQ(song["tripletValueTicks"][3].asInt(), 320);

    const Json::Value& tempo = song["tempoMap"];
    ASSERT_EQ(tempo.size(), 2u);
    EXPECT_EQ(tempo[1]["startTick"].asInt(), 3840);
    EXPECT_EQ(tempo[1]["startTime"].asInt(), 4000);
    EXPECT_EQ(tempo[1]["lengthTicks"].asInt(), 960);
    // 60000000 microseconds in a minute divided by 250000 per quarter.
    EXPECT_EQ(tempo[1]["bpm"].asInt(), 240);
    EXPECT_EQ(tempo[0]["inserted"].asInt(), 0);
    EXPECT_NEAR(tempo[0]["msPerTick"].asDouble(), 1.0416, 1e-4);

    const Json::Value& meter = song["meterMap"];
    ASSERT_EQ(meter.size(), 1u);
    // 4800 / 1920 is 2.5, so the started third measure counts in full, while the duration below
    // stops at the song end.
    EXPECT_EQ(meter[0]["measureCount"].asInt(), 3);
    EXPECT_EQ(meter[0]["durationTime"].asInt(), 4500);
    EXPECT_EQ(meter[0]["numerator"].asInt(), 4);
    EXPECT_EQ(meter[0]["denominator"].asInt(), 4);

    const Json::Value& keys = song["keyMap"];
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]["keyCount"].asInt(), -3);
    EXPECT_EQ(keys[0]["minorFlag"].asInt(), 1);
    EXPECT_EQ(keys[0]["keyName"].asString(), "Cm");
    EXPECT_EQ(keys[0]["tonicOffset"].asInt(), -3);
    // Two semitones up turn C minor with three flats into D minor with one; G with one sharp
    // becomes A with three.
    EXPECT_EQ(keys[0]["transposedKeyCount"].asInt(), -1);
    EXPECT_EQ(keys[1]["keyName"].asString(), "G");
    EXPECT_EQ(keys[1]["transposedKeyCount"].asInt(), 3);

    const Json::Value& chords = song["chords"];
    ASSERT_EQ(chords.size(), 2u);
    // The shown names are transposed as well: C/E becomes D over F#.
    EXPECT_EQ(chords[0]["shownRoot"].asString(), "D");
    EXPECT_EQ(chords[0]["shownBassRoot"].asString(), "F#");
    EXPECT_EQ(chords[0]["quality"].asString(), "/");
    EXPECT_EQ(chords[1]["startTick"].asInt(), 960);
    EXPECT_EQ(chords[1]["shownRoot"].asString(), "Bm");

    const Json::Value& ludes = song["ludes"];
    ASSERT_EQ(ludes.size(), 3u);
    // The ludes were given as 5000, 0, 2000 and must come out sorted by start.
    const int starts[] = {0, 2000, 5000};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ludes[i]["start"].asInt(), starts[i]);
    // The label takes the rest of the argument, so the comma in it does not split it.
    EXPECT_EQ(ludes[0]["label"].asString(), "-Prelude-,x");
    EXPECT_EQ(ludes[1]["label"].asString(), "");
    EXPECT_EQ(ludes[2]["type"].asInt(), 80);

    const Json::Value& probes = r.json["probes"];
    // Probes of all kinds share one list in command line order.
    ASSERT_EQ(probes.size(), 6u);
    EXPECT_EQ(probes[0]["tick"].asInt(), 100);
    // 100 ticks at 500 / 480 ms each are 104.17 ms.
    EXPECT_EQ(probes[0]["ms"].asInt(), 104);
    EXPECT_EQ(probes[0]["keyCount"].asInt(), -3);
    EXPECT_EQ(probes[0]["minorFlag"].asInt(), 1);
    EXPECT_EQ(probes[0]["measure"].asInt(), 0);
    EXPECT_EQ(probes[1]["ms"].asInt(), 4250);
    // 4250 ms is 250 ms past the tempo change, one quarter at the new tempo: 3840 + 480 = 4320,
    // beat 1 of measure 2.
    EXPECT_EQ(probes[1]["tick"].asInt(), 4320);
    EXPECT_EQ(probes[1]["measure"], Ints({2, 1, 0}));
    EXPECT_EQ(probes[2]["measure"], Ints({1, 9, 0}));
    // Beat 9 does not exist in a 4/4 measure. 3500 ms is tick 3360, beat 3 of measure 1, so the
    // time is held at the last beat although the probe repeats the 9.
    EXPECT_EQ(probes[2]["ms"].asInt(), 3500);
    EXPECT_EQ(probes[3]["length"].asInt(), 100);
    EXPECT_EQ(probes[3]["code"].asInt(), 0);
    // 100 ticks are split into a 60-tick value and a rest of 40.
    EXPECT_EQ(probes[3]["ticks"].asInt(), 60);
    EXPECT_EQ(probes[3]["rest"].asInt(), 40);
    EXPECT_FALSE(probes[3]["isNoteValue"].asBool());
    // A tick beyond the song has no time, but the measure is still counted: 9999999 / 1920 gives
    // 5208 whole measures.
    EXPECT_EQ(probes[4]["ms"].asInt(), -1);
    EXPECT_EQ(probes[4]["measure"].asInt(), 5208);  // measures run on past the song end
    // 2000 ms is exactly the start of measure 1, though the quotient lands just below it.
    EXPECT_EQ(probes[5]["tick"].asInt(), 1920);
    EXPECT_EQ(probes[5]["measure"], Ints({1, 0, 0}));
}

TEST(NxdumpSong, NullWhenTheBuildFails) {
    SmfBuilder smpte;
    // The set top bit marks an SMPTE division in a MIDI file, which counts ticks per frame instead
    // of per quarter.
    smpte.Division(0xE728);
    smpte.Track().NoteOn(0, 0, 60, 90);
    const std::string file = smpte.WriteTempFile("smpte");
    DumpRun r = RunNxdump(file);
    ASSERT_EQ(r.status, 0);
    // Must come before the null check, since indexing a missing member would create it.
    EXPECT_TRUE(r.json.isMember("song"));
    EXPECT_TRUE(r.json["song"].isNull());
    EXPECT_TRUE(RunNxdump("").json["song"].isNull());
    // A probe asks for a result the song cannot give.
    DumpRun probed = RunNxdump("--tick 0 " + file);
    // Status 1 means the arguments were fine but the song failed; bad arguments give 2.
    EXPECT_EQ(probed.status, 1);
    EXPECT_EQ(probed.json["error"].asString(), "the song data of " + file + " does not build");
}

TEST(NxdumpSong, BadArguments) {
    const char* cases[] = {"--measure 1,2", "--lude 1,2,300", "--lude 1,2", "--tick x", "--transpose 1,2"};
    for (const char* args : cases) EXPECT_EQ(RunNxdump(args).status, 2) << args;
}

}  // namespace
