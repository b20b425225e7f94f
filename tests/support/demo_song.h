// The project's own demo song (tests/data/demo.mid).
#ifndef TESTS_SUPPORT_DEMO_SONG_H
#define TESTS_SUPPORT_DEMO_SONG_H

#include <cstdint>
#include <vector>

namespace testsupport {

// A conductor track (title, credits, tempo, time and key signatures), a melody with
// EUC-KR lyrics and a piano accompaniment; format 1, 480 ticks per quarter.
std::vector<uint8_t> BuildDemoSong();

}  // namespace testsupport

#endif
