/*
 * Checks the notation fields that decide where things are placed: octave signs, accidentals,
 * tablature positions, melismas and lyric display lines. The tests write a small MIDI file, run
 * nxdump with the notation option on it and read the tracks by index or through TrackNamed.
 * PlacementFile is shared by the octave and tablature tests, so a change to its first two melody
 * notes alters the expected values in several of them. The lyric test builds its own file because
 * it needs syllables that span several notes.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/smf_builder.h"
#include "tools/tests/nxdump_runner.h"

namespace {

using testsupport::SmfBuilder;

// A melody with one note far above the staff; the load adds its guitar and ukulele copies.
std::string PlacementFile() {
    SmfBuilder b;
    b.Division(480);
    // The last time signature argument is a power of two, so 4 and 2 mean 4/4.
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    // The first argument is the delay since the previous event. Four notes of 480 ticks therefore
    // follow each other without gaps and fill one 4/4 measure, which is why the voice is expected
    // to have four lines.
    b.Track().Name("Melody").NoteOn(0, 0, 72, 90).NoteOff(480, 0, 72).NoteOn(0, 0, 100, 90).NoteOff(480, 0, 100)
        .NoteOn(0, 0, 61, 90).NoteOff(480, 0, 61).NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60);
    b.Track().Name("").NoteOn(0, 3, 40, 90).NoteOff(1920, 3, 40);
    return b.WriteTempFile("placement");
}

// Returns the first track with that name, or null. The pointer leads into the caller's JSON, so
// the DumpRun must stay alive while it is used. The type is tested before the text because a null
// name would convert to an empty string.
const Json::Value* TrackNamed(const Json::Value& notation, const std::string& name) {
    for (const Json::Value& track : notation["tracks"])
        if (track["name"].isString() && track["name"].asString() == name) return &track;
    return nullptr;
}

TEST(NxdumpPlacement, NotationCarriesThePlacementFields) {
    DumpRun r = RunNxdump("--notation --no-events " + PlacementFile());
    ASSERT_EQ(r.status, 0);
    const Json::Value& melody = r.json["notation"]["tracks"][0];
    for (const char* field : {"rangeTop", "rangeBottom", "rangeCountTop", "rangeCountBottom", "rangeMode",
                              "heightPreset", "textSize", "staffHeight", "topFactor", "lyricFactor", "spaceFactor"})
        EXPECT_TRUE(melody[field].isInt()) << field;
    EXPECT_DOUBLE_EQ(melody["minYFactor"].asDouble(), 2.0);
    ASSERT_EQ(melody["voices"].size(), 2u);
    const Json::Value& lines = melody["voices"][0];
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1]["octaveShift"].asInt(), -1);
    for (const char* field : {"tupletBracket", "melismaFirst", "melismaLast", "inMelisma", "tieIndex", "tieCount"})
        EXPECT_TRUE(lines[0][field].isInt()) << field;
    const Json::Value& notes = melody["notes"];
    // Key 61 is followed by key 60 in the same measure, so both carry a sign: code 2 on the first,
    // then code 1 on the second.
    EXPECT_EQ(notes[2]["accidental"].asInt(), 2);
    EXPECT_EQ(notes[3]["accidental"].asInt(), 1);
    EXPECT_EQ(notes[0]["basePosition"].asInt(), -100);
    EXPECT_TRUE(notes[0]["lyricFlags"].isNull());
    // The melody has no lyrics, hence -1; the lyric test below expects a real line index here.
    EXPECT_EQ(melody["parts"][0]["melismaEnd"].asInt(), -1);

    const Json::Value* guitar = TrackNamed(r.json["notation"], "GuitarTab");
    ASSERT_NE(guitar, nullptr);
    EXPECT_EQ((*guitar)["notes"][0]["basePosition"].asInt(), 7);
    // The second string of a guitar in standard tuning is key 59, so fret 1 sounds key 60. That is
    // an octave below the written 72, as guitar music is notated an octave above its sound.
    EXPECT_EQ((*guitar)["notes"][0]["tabString"].asInt(), 2);
    EXPECT_EQ((*guitar)["notes"][0]["tabFret"].asInt(), 1);
    // The same high note that shifts in the melody stays unshifted in the guitar copy.
    EXPECT_EQ((*guitar)["voices"][0][1]["octaveShift"].asInt(), 0);
}

TEST(NxdumpPlacement, Show8vaZeroLeavesNoOctaveSigns) {
    DumpRun r = RunNxdump("--show8va 0 --notation --no-events " + PlacementFile());
    ASSERT_EQ(r.status, 0);
    for (const Json::Value& line : r.json["notation"]["tracks"][0]["voices"][0])
        EXPECT_EQ(line["octaveShift"].asInt(), 0);
}

// One row of the tablature test: the option text as typed, the track copy to look at, and the
// string and fret expected for its first note, key 72.
struct FretCase {
    const char* value;
    const char* track;
    int string;
    int fret;
};

TEST(NxdumpPlacement, TabFretChoosesTheInstrumentByTheHighNibble) {
    // The low nibble is the lowest fret to play from. 0x15 splits into 1 for the ukulele and 5 for
    // the fret, which rules out fret 3 on the A string; 0x10 and 0x12 still allow it.
    const FretCase cases[] = {
        {"5", "GuitarTab", 3, 5},      // C above middle C from fret 5
        {"0x10", "UkuleleTab", 1, 3},  // the same C on the ukulele's A string
        {"0x12", "UkuleleTab", 1, 3},
        {"0x15", "UkuleleTab", 4, 5},  // past fret 7 on the E string: the re-entrant G string
    };
    for (const FretCase& c : cases) {
        SCOPED_TRACE(c.value);
        DumpRun r = RunNxdump(std::string("--tabfret ") + c.value + " --notation --no-events " + PlacementFile());
        ASSERT_EQ(r.status, 0);
        const Json::Value* track = TrackNamed(r.json["notation"], c.track);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ((*track)["notes"][0]["tabString"].asInt(), c.string);
        EXPECT_EQ((*track)["notes"][0]["tabFret"].asInt(), c.fret);
    }
}

TEST(NxdumpPlacement, LyricsFormMelismasAndDisplayLines) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    // The syllable "la" starts at tick 0 and no other lyric comes before "lo" at tick 960. The
    // quarter and the two eighths in between are therefore sung on "la", while "lo" has a single
    // half note.
    b.Track().Name("Melody").Lyric(0, "la").NoteOn(0, 0, 72, 90).NoteOff(480, 0, 72).NoteOn(0, 0, 74, 90)
        .NoteOff(240, 0, 74).NoteOn(0, 0, 76, 90).NoteOff(240, 0, 76).Lyric(0, "lo").NoteOn(0, 0, 77, 90)
        .NoteOff(960, 0, 77);
    DumpRun r = RunNxdump("--notation --no-events " + b.WriteTempFile("lyrics"));
    ASSERT_EQ(r.status, 0);
    const Json::Value& melody = r.json["notation"]["tracks"][0];
    const Json::Value& lines = melody["voices"][0];
    ASSERT_EQ(lines.size(), 4u);
    // The three lines under "la" all name the same range, 0 to 2, so a line can find the ends of
    // its melisma without a search.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]["melismaFirst"].asInt(), 0);
        EXPECT_EQ(lines[i]["melismaLast"].asInt(), 2);
        EXPECT_EQ(lines[i]["inMelisma"].asInt(), 1);
    }
    EXPECT_EQ(lines[3]["inMelisma"].asInt(), 0);
    EXPECT_EQ(melody["parts"][0]["melismaEnd"].asInt(), 2);
    const Json::Value& notes = melody["notes"];
    // The mask also proves bits clear: 0x1F1 without 0x151 leaves 0xA0, which must be off on the
    // first syllable and is required on the last one below.
    EXPECT_EQ(notes[0]["lyricFlags"].asInt() & 0x1F1, 0x151) << "melisma start and display line start";
    EXPECT_TRUE(notes[1]["lyricFlags"].isNull());
    EXPECT_EQ(notes[3]["lyricFlags"].asInt() & 0xa4, 0xa4) << "the last syllable ends the display line";
}

TEST(NxdumpPlacement, OptionsNeedNumbers) {
    EXPECT_NE(RunNxdump("--show8va x --notation").status, 0);
    EXPECT_NE(RunNxdump("--tabfret y --notation").status, 0);
}

}  // namespace
