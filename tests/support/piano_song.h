// A generated two-hand piano song of any length, for benchmarks of whole songs.
#ifndef TESTS_SUPPORT_PIANO_SONG_H
#define TESTS_SUPPORT_PIANO_SONG_H

#include <cstdint>
#include <vector>

namespace testsupport {

// "Right" plays a quarter-note melody with lyrics, "Left" half-note triads below; a chord
// symbol marker a measure, 4/4 at 120 beats a minute, 480 ticks per quarter.
std::vector<uint8_t> BuildPianoSong(int measures);

}  // namespace testsupport

#endif
