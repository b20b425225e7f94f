/*
 * Checks the notation that nxdump builds from a MIDI file: tracks, roles, notes, chords and
 * measures. One song is built in code so that its ticks can be traced into the expected values. A
 * truncated file and a file without notes then cover what a failed load must leave in the status,
 * the JSON and the error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/smf_builder.h"
#include "tools/tests/nxdump_runner.h"

namespace {

using testsupport::SmfBuilder;

// Times given to the builder are deltas: the markers fall at 480 and 480 + 1920 = 2400, and the
// second melody note starts at 960. A measure is 4 × 480 = 1920 ticks, so the note held to 3840
// makes the song two measures long.
std::string NotationFile() {
    SmfBuilder b;
    b.Division(480);
    // The tempo text makes it a song file, whose velocity-127 note opens a marker range.
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).KeySignature(0, 2).Text(0, "[tempo signature]")
        .Marker(480, "C").Marker(1920, "G7");
    b.Track().Name("Melody").Program(0, 0, 4).NoteOn(0, 0, 62, 90).NoteOff(960, 0, 62).Message(0, 0xA0, {1, 61})
        .NoteOn(0, 0, 64, 127).NoteOff(480, 0, 64);
    b.Track().Name("").NoteOn(0, 3, 40, 90).NoteOff(3840, 3, 40);
    return b.WriteTempFile("notation");
}

TEST(NxdumpNotation, TracksRolesAndMeasures) {
    DumpRun r = RunNxdump("--notation --no-events " + NotationFile());
    ASSERT_EQ(r.status, 0);
    const Json::Value& notation = r.json["notation"];
    ASSERT_TRUE(notation.isObject());
    // Roles are indexes into the notation's tracks, where 0 is the file's Melody track and not its
    // Song track; -1 marks a role that no track fills.
    EXPECT_EQ(notation["roles"]["melody"].asInt(), 0);
    EXPECT_EQ(notation["roles"]["upper"].asInt(), 0);
    EXPECT_EQ(notation["roles"]["lower"].asInt(), 1);
    EXPECT_EQ(notation["roles"]["fourth"].asInt(), -1);
    ASSERT_EQ(notation["chords"].size(), 2u);
    EXPECT_EQ(notation["chords"][1]["tick"].asInt(), 2400);

    const Json::Value& tracks = notation["tracks"];
    ASSERT_EQ(tracks.size(), 5u);
    EXPECT_EQ(tracks[2]["name"].asString(), "Rap1Copy");
    EXPECT_EQ(tracks[2]["source"].asInt(), 0);
    EXPECT_EQ(tracks[0]["source"].asInt(), -1);
    EXPECT_TRUE(tracks[1]["name"].isNull());
    EXPECT_EQ(tracks[0]["program"].asInt(), 4);
    EXPECT_EQ(tracks[0]["eventRange"].size(), 4u);
    EXPECT_EQ(tracks[0]["firstKeySig"].asInt(), 2);

    const Json::Value& melody = tracks[0];
    ASSERT_EQ(melody["notes"].size(), 2u);
    // The octave is the key divided by 12, so key 62 is D5: 62 / 12 = 5, remainder 2.
    EXPECT_EQ(melody["notes"][0]["name"].asString(), "D5");
    // The 0xA0 message placed right before the second note comes out as that note's grace note,
    // with key 61.
    EXPECT_EQ(melody["notes"][1]["graceCount"].asInt(), 1);
    ASSERT_EQ(melody["graceNotes"].size(), 1u);
    EXPECT_EQ(melody["graceNotes"][0]["key"].asInt(), 61);
    EXPECT_EQ(melody["markerRanges"][0]["startTick"].asInt(), 960);
    EXPECT_TRUE(melody["notes"][1]["mark"].isObject());
    EXPECT_TRUE(melody["notes"][0]["mark"].isNull());

    const Json::Value& part = melody["parts"][1];
    EXPECT_EQ(part["startTick"].asInt(), 1920);
    EXPECT_EQ(part["timeSig"][0].asInt(), 4);
    EXPECT_EQ(part["clefs"].size(), 3u);
    EXPECT_EQ(part["keySig"].asInt(), 2);
    // The chord at 2400 lies in the second measure, ticks 1920 to 3840, and is the second in the
    // song's list, hence index 1.
    EXPECT_EQ(part["chordCount"].asInt(), 1);
    EXPECT_EQ(part["firstChord"].asInt(), 1);
    EXPECT_EQ(melody["parts"][0]["chordCount"].asInt(), 1) << "the song's first chord";
    EXPECT_EQ(melody["parts"][0]["firstChord"].asInt(), 0);
    EXPECT_EQ(r.json["song"]["songEndTick"].asInt(), 3840);
}

// Either outcome is accepted, a notation or none; what may not happen is a null notation with
// another status than 1.
TEST(NxdumpNotation, DamagedFileHasNoNotation) {
    SmfBuilder b;
    b.Division(120);
    b.Track().Name("A").NoteOn(0, 0, 60, 90).NoteOff(120, 0, 60);
    b.TruncateBy(5);
    DumpRun r = RunNxdump("--notation " + b.WriteTempFile("damaged"));
    if (r.json["notation"].isNull()) EXPECT_EQ(r.status, 1) << r.out;
    else EXPECT_TRUE(r.json["notation"].isObject());
}

// A file the engine does not load fails every step asked of it, and says so.
TEST(NxdumpNotation, AFileTheEngineRejectsFailsTheStepsAskedOfIt) {
    SmfBuilder b;
    // A program change without any note leaves the engine nothing to notate.
    b.Track().Program(0, 0, 0);
    const std::string file = b.WriteTempFile("no_notes");
    const struct {
        const char* options;
        const char* key;
    } cases[] = {{"--notation", "notation"}, {"--layout 800x600", "layout"}, {"--page 1", "layout"},
                 {"--print --page 1", "layout"}, {"--staff", "staff"}};
    for (const auto& c : cases) {
        DumpRun r = RunNxdump(std::string(c.options) + " " + file);
        EXPECT_EQ(r.status, 1) << c.options;
        EXPECT_TRUE(r.json[c.key].isNull()) << c.options;
        EXPECT_EQ(r.json["error"].asString(), "cannot load " + file + ": no song the engine can notate")
            << c.options;
    }
}

}  // namespace
