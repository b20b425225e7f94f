/*
 * Composes a test MIDI file from fixed patterns of eight keys, each played twice over the four
 * measures. The first track holds tempo and meter, the hands follow in one track or two, and the
 * band comes last.
 */
#include "tests/support/two_hand_song.h"

namespace testsupport {

namespace {

constexpr int kMeasures = 4;

void Quarters(TrackBuilder& track, int channel, const int (&keys)[8], int division) {
    // The note-off carries the quarter's length as its delta and the next note-on follows at 0, so
    // the notes join without gaps.
    for (int i = 0; i < kMeasures * 4; ++i) track.NoteOn(0, channel, keys[i % 8], 90).NoteOff(division, channel, keys[i % 8]);
}

TrackBuilder& Named(TrackBuilder& track, const std::string& name) { return name.empty() ? track : track.Name(name); }

// Both hands struck together, lower key first.
void BothHands(TrackBuilder& track, int channel, const int (&left)[8], const int (&right)[8], int division) {
    for (int i = 0; i < kMeasures * 4; ++i) {
        track.NoteOn(0, channel, left[i % 8], 90).NoteOn(0, channel, right[i % 8], 90);
        // The second note-off has delta 0, so both keys end on the same tick.
        track.NoteOff(division, channel, left[i % 8]).NoteOff(0, channel, right[i % 8]);
    }
}

}  // namespace

Bytes BuildTwoHandSong(const TwoHandSong& song) {
    constexpr int kLeft[8] = {36, 43, 48, 43, 41, 45, 53, 59};
    constexpr int kRight[8] = {72, 74, 76, 79, 84, 81, 77, 60};
    constexpr int kDrums[8] = {36, 42, 38, 42, 36, 42, 38, 42};
    constexpr int kBass[8] = {36, 36, 41, 43, 36, 36, 41, 43};
    SmfBuilder b;
    b.Division(static_cast<uint16_t>(song.division));
    // The 2 is the denominator as a power of two, which makes this 4/4.
    b.Track().Tempo(0, 500000).TimeSignature(0, 4, 2);
    if (song.oneTrack) {
        BothHands(Named(b.Track(), song.rightName), song.rightChannel, kLeft, kRight, song.division);
    } else {
        Quarters(Named(b.Track(), song.leftName), song.leftChannel, kLeft, song.division);
        Quarters(Named(b.Track(), song.rightName), song.rightChannel, kRight, song.division);
    }
    if (song.band) {
        Quarters(b.Track().Name("Drums"), 9, kDrums, song.division);
        Quarters(b.Track().Name("Bass").Program(0, 2, 33), 2, kBass, song.division);
    }
    return b.Build();
}

}  // namespace testsupport
