// The practice file of a plain two-hand song: each reference track holds its own hand's notes,
// wherever the file keeps the hands.
#include <string>
#include <vector>

#include "midi/midi_event.h"
#include "midi/midi_stream_ex.h"
#include "midi/midi_track.h"
#include "recorder_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/two_hand_song.h"

namespace {

using testsupport::TwoHandSong;

// Keys struck in the numbered file track (1 the first), in order.
std::vector<int> StruckKeys(const CMidiStreamEx& stream, int number) {
    // Walks from the first track, stepping once for each count above 1. A number past the last
    // track leaves t null, and the result is an empty list rather than a failed read.
    std::vector<int> keys;
    const CMidiTrack* t = stream.Tracks().FirstTrack();
    while (t != nullptr && --number > 0) t = t->nextTrack;
    for (const CMidiEvent* e = t != nullptr ? t->FirstEvent() : nullptr; e != nullptr; e = e->next) {
        const CMidiMessageEvent* m = e->AsMessage();
        // The mask drops the channel, so a strike counts on whichever channel the hand uses. A
        // note-on with velocity 0 is a release in MIDI and must not count as a second strike.
        if (m != nullptr && (m->status & 0xF0) == 0x90 && m->data2 > 0) keys.push_back(m->data1);
    }
    return keys;
}

// The index wraps at 8, so the bar of eight keys comes out twice, 16 strikes in all.
std::vector<int> Quarters(const int (&keys)[8]) {
    std::vector<int> out;
    for (int i = 0; i < 16; ++i) out.push_back(keys[i % 8]);
    return out;
}

class PracticeFileHandsTest : public RecorderTest {};

TEST_F(PracticeFileHandsTest, ReferenceTracksHoldTheUpperThenTheLowerHand) {
    // At each position the right key lies above the left one, most narrowly at the last, 60 over
    // 59.
    constexpr int kLeft[8] = {36, 43, 48, 43, 41, 45, 53, 59};
    constexpr int kRight[8] = {72, 74, 76, 79, 84, 81, 77, 60};
    TwoHandSong leftFirst;  // "Left Hand" is the file's first note track
    leftFirst.band = false;
    TwoHandSong oneTrack;
    oneTrack.band = false;
    oneTrack.oneTrack = true;
    oneTrack.rightName = "Piano";
    for (const TwoHandSong& song : {leftFirst, oneTrack}) {
        SCOPED_TRACE(song.oneTrack ? "one track" : "left hand first");
        const std::string songPath = testsupport::TempPath("hands_song") + ".mid";
        ASSERT_TRUE(testsupport::WriteFile(songPath, testsupport::BuildTwoHandSong(song)));
        // The edit mode is set before the song is loaded, and nothing is played before the save.
        NX_SetRtEditMode(7);
        ASSERT_EQ(NX_SetMidiFile(U16(songPath).c_str(), 3, true, -1), 1);
        Begin();
        const std::string path = testsupport::TempPath("hands") + "_rt.rtm";
        ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));

        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        ASSERT_NE(E().Stream(), nullptr);
        // The reference tracks start at the second file track. The upper hand is expected there in
        // both layouts, although leftFirst stores the lower hand first.
        EXPECT_EQ(StruckKeys(*E().Stream(), 2), Quarters(kRight));
        EXPECT_EQ(StruckKeys(*E().Stream(), 3), Quarters(kLeft));
    }
}

}  // namespace
