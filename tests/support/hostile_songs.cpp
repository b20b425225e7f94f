/*
 * Generates songs of extreme size from simple counting loops: very large chords in one track or
 * spread over several, and very many short tracks. The two single-track chords share BuildChord
 * and differ in the division and in how many notes may start on one tick. Channel and key are
 * derived from the note's number, which makes the output repeatable.
 */
#include "tests/support/hostile_songs.h"

#include <algorithm>

#include "tests/support/smf_builder.h"

namespace testsupport {
namespace {

constexpr int kKeys = 128;
constexpr int kChannels = 16;

std::vector<uint8_t> BuildChord(int notes, uint16_t division, int notesPerTick) {
    SmfBuilder song;
    song.Division(division);
    song.Track().Tempo(0, 500000).TimeSignature(0, 4, 2);
    TrackBuilder& track = song.Track().RunningStatus(true);
    for (int i = 0; i < notes; ++i) {
        const uint32_t delta = i > 0 && i % notesPerTick == 0 ? 1 : 0;
        track.NoteOn(delta, i / kKeys % kChannels, i % kKeys, 90);
    }
    // The last note-on lies spread ticks after the first, so subtracting it from the first
    // note-off's delta ends all notes at tick division. With 5000 notes, 2048 per tick and
    // division 30000, spread is 2 and the delta 29998. It must not exceed division, or the
    // unsigned result wraps.
    const uint32_t spread = static_cast<uint32_t>((notes - 1) / notesPerTick);
    for (int i = 0; i < notes; ++i) track.NoteOff(i == 0 ? division - spread : 0, i / kKeys % kChannels, i % kKeys);
    return song.Build();
}

}  // namespace

// notes also serves as notesPerTick, so no later note gets a delta; it must be at least 1 because
// BuildChord divides by it.
std::vector<uint8_t> BuildChordAtOneTick(int notes) { return BuildChord(notes, 480, notes); }

std::vector<uint8_t> BuildChordOfDistinctNotes(int notes) { return BuildChord(notes, 30000, kKeys * kChannels); }

std::vector<uint8_t> BuildChordAcrossTracks(int notes) {
    constexpr int kPerTrack = kKeys * kChannels;
    constexpr uint16_t kDivision = 480;
    SmfBuilder song;
    song.Division(kDivision);
    song.Track().Tempo(0, 500000).TimeSignature(0, 4, 2);
    for (int first = 0; first < notes; first += kPerTrack) {
        // The last track takes the remainder: 5000 notes give tracks of 2048, 2048 and 904. With
        // at most 2048 per track, i / kKeys stays within channels 0 to 15.
        const int count = std::min(kPerTrack, notes - first);
        TrackBuilder& track = song.Track().RunningStatus(true);
        for (int i = 0; i < count; ++i) track.NoteOn(0, i / kKeys, i % kKeys, 90);
        for (int i = 0; i < count; ++i) track.NoteOff(i == 0 ? kDivision : 0, i / kKeys, i % kKeys);
    }
    return song.Build();
}

std::vector<uint8_t> BuildManyTracks(int tracks) {
    SmfBuilder song;
    song.Division(480);
    song.Track().Tempo(0, 500000).TimeSignature(0, 4, 2);
    for (int t = 1; t < tracks; ++t) {
        const int channel = t % kChannels;
        const int key = 48 + t % 24;
        // Starts rotate over the four beats of the first measure, at ticks 0, 480, 960 and 1440.
        song.Track().NoteOn(static_cast<uint32_t>(t % 4 * 480), channel, key, 90).NoteOff(480, channel, key);
    }
    return song.Build();
}

}  // namespace testsupport
