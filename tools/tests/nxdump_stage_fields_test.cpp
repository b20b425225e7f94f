/*
 * Checks the notation fields for beams, note heads, stems and tuplets. MelodyFile turns a list of
 * note lengths into a MIDI file, nxdump prints its notation, and FirstVoice picks the lines to
 * compare. Input lengths are chosen so that line i belongs to note i.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "tests/support/smf_builder.h"
#include "tools/tests/nxdump_runner.h"

namespace {

using testsupport::SmfBuilder;

// One 4/4 measure at 120 per quarter: the given note lengths one after another, then a rest.
std::string MelodyFile(const std::vector<int>& lengths, const std::string& name) {
    SmfBuilder b;
    b.Division(120);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).KeySignature(0, 0);
    // Must be a reference: the notes added below have to reach the track inside the builder, not a
    // copy.
    auto& melody = b.Track().Name("Melody").Program(0, 0, 0);
    // The length is the delay of the note end, and the next note starts with delay 0, so the notes
    // touch.
    for (int length : lengths) melody.NoteOn(0, 0, 67, 90).NoteOff(static_cast<uint32_t>(length), 0, 67);
    // A closing note of 480 ticks, a full measure, follows the given lengths. Both lists used here
    // add up to 480, so it starts in measure 1, counted from 0.
    melody.NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60);
    return b.WriteTempFile(name);
}

// Returns a reference into the given JSON, which must outlive it.
const Json::Value& FirstVoice(const Json::Value& root) { return root["notation"]["tracks"][0]["voices"][0]; }

TEST(NxdumpStageFields, BeamsHeadsAndStems) {
    DumpRun r = RunNxdump("--notation --no-events " + MelodyFile({60, 60, 60, 60, 240}, "beams"));
    ASSERT_EQ(r.status, 0) << r.out;
    const Json::Value& track = r.json["notation"]["tracks"][0];
    EXPECT_EQ(track["hasTuplets"].asInt(), 0);
    const Json::Value& lines = FirstVoice(r.json);
    ASSERT_GE(lines.size(), 5u);
    // Four notes of 60 ticks are eighths at 120 per quarter and form one beam group of 4; the
    // 240-tick half note after them has no beam.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i]["beamGroup"].asInt(), 4) << i;
        EXPECT_EQ(lines[i]["entries"][0]["head"][0].asInt(), lines[i]["valueCode"].asInt());
        EXPECT_EQ(lines[i]["entries"][0]["head"][1].asInt(), 0);
        EXPECT_EQ(lines[i]["stemTop"].asInt(), 4);
        EXPECT_EQ(lines[i]["beamLevels"].size(), 4u);
        EXPECT_EQ(lines[i]["links"].size(), 4u);
    }
    EXPECT_EQ(lines[4]["beamGroup"].asInt(), 0);
    // Only presence is tested, as these values do not matter for this melody.
    for (const char* field : {"tupletCount", "tupletPattern", "tremolo", "tremoloStrokes", "trill", "trillAccidental",
                              "crossIndex", "chordSeconds", "stemBottom", "forcedBeam", "stemFixed"})
        EXPECT_TRUE(lines[0].isMember(field)) << field;
}

TEST(NxdumpStageFields, PlayedTripletBecomesATuplet) {
    // The lengths 42, 38 and 40 are uneven, as if played by hand, but add up to one quarter of
    // 120. The notation must even them out to 40 each and mark all three as a tuplet.
    DumpRun r = RunNxdump("--notation --no-events " + MelodyFile({120, 42, 38, 40, 240}, "triplet"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.json["notation"]["tracks"][0]["hasTuplets"].asInt(), 1);
    const Json::Value& lines = FirstVoice(r.json);
    ASSERT_GE(lines.size(), 4u);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(lines[i]["tupletPattern"].asInt(), 5) << i;
        EXPECT_EQ(lines[i]["tupletCount"].asInt(), 3) << i;
        EXPECT_EQ(lines[i]["duration"].asInt(), 40) << i;
    }
}

}  // namespace
