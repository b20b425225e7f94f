// Generated songs that no composer writes but a hostile or broken file holds, for benchmarks
// and tests of the load's cost: huge chords and thousands of tracks.
#ifndef TESTS_SUPPORT_HOSTILE_SONGS_H
#define TESTS_SUPPORT_HOSTILE_SONGS_H

#include <cstdint>
#include <vector>

namespace testsupport {

// One track of `notes` quarter notes all starting at tick 0, the keys cycling over 128 keys and
// the 16 channels (so a key of a channel repeats after 2048 notes), 480 ticks per quarter.
std::vector<uint8_t> BuildChordAtOneTick(int notes);

// One track of `notes` different notes (key, channel and tick) that make one chord: they start
// within the first 1000 ticks at 30000 ticks per quarter, closer than a 32nd note.
std::vector<uint8_t> BuildChordOfDistinctNotes(int notes);

// `notes` different notes at tick 0, one quarter long, over as many tracks as they need: each
// track holds every key of every channel once (2048 notes), so none is merged with another.
std::vector<uint8_t> BuildChordAcrossTracks(int notes);

// A conductor track and `tracks - 1` tracks of one quarter note each.
std::vector<uint8_t> BuildManyTracks(int tracks);

}  // namespace testsupport

#endif
