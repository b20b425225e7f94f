/*
 * Checks RetimeSmf, which rewrites a MIDI file for another division and can keep fewer tracks.
 * Songs are built in memory, retimed and loaded again through CMidiStream, so the result is judged
 * by what the loader reads.
 */
#include <gtest/gtest.h>

#include <vector>

#include "midi/midi_stream.h"
#include "midi/midi_track.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"
#include "tests/support/smf_retime.h"

namespace {

// Adds up the delta times into absolute ticks: deltas 0, 480, 1 become 0, 480, 481.
std::vector<uint32_t> Ticks(const CMidiTrack* track) {
    std::vector<uint32_t> ticks;
    uint32_t tick = 0;
    for (CMidiEvent* event : testsupport::TrackEvents(track)) ticks.push_back(tick += event->deltaTicks);
    return ticks;
}

std::vector<uint8_t> ThreeTrackSong() {
    testsupport::SmfBuilder b;
    b.Division(480);
    b.Track().Tempo(0, 500000).TimeSignature(0, 3, 2);
    b.Track().NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60).NoteOn(1, 0, 62, 90).NoteOff(1439, 0, 62);
    b.Track().NoteOn(0, 1, 40, 90).NoteOff(1920, 1, 40);
    return b.Build();
}

TEST(RetimeSmfTest, MovesEveryEventToTheNewDivisionRoundingUp) {
    // The ticks are rounded as absolute positions. At 96, tick 481 becomes 96.2 and then 97, and
    // 1920 becomes 384. Rounding the deltas instead would give 96 + 1 + 288 = 385 and drift. The
    // repeated last value is the end of track.
    struct Case {
        uint16_t division;
        std::vector<uint32_t> ticks;
    } cases[] = {
        {960, {0, 960, 962, 3840, 3840}},
        {96, {0, 96, 97, 384, 384}},
        {480, {0, 480, 481, 1920, 1920}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        ASSERT_TRUE(testsupport::RetimeSmf(ThreeTrackSong(), c.division, 0, &out));
        CMidiStream stream;
        ASSERT_EQ(testsupport::LoadStream(out, &stream), 0);
        EXPECT_EQ(stream.Header().division, c.division);
        ASSERT_EQ(stream.Tracks().TrackCount(), 3);
        EXPECT_EQ(Ticks(stream.Tracks().TrackAt(2)), c.ticks) << c.division;
    }
}

TEST(RetimeSmfTest, CutCopyKeepsTheFirstTracks) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(testsupport::RetimeSmf(ThreeTrackSong(), 192, 2, &out));
    CMidiStream stream;
    ASSERT_EQ(testsupport::LoadStream(out, &stream), 0);
    // The header's own count must shrink along with the tracks.
    EXPECT_EQ(stream.Header().trackCount, 2);
    EXPECT_EQ(stream.Tracks().TrackCount(), 2);
}

TEST(RetimeSmfTest, RefusesWhatItCannotRetime) {
    std::vector<uint8_t> out;
    EXPECT_FALSE(testsupport::RetimeSmf({}, 96, 0, &out));
    EXPECT_FALSE(testsupport::RetimeSmf(ThreeTrackSong(), 0, 0, &out));
    testsupport::SmfBuilder timecode;
    // A division with its top bit set means timecode frames, not ticks per quarter note.
    timecode.Division(0xE728).Track().NoteOn(0, 0, 60, 90);
    EXPECT_FALSE(testsupport::RetimeSmf(timecode.Build(), 96, 0, &out));
}

}  // namespace
