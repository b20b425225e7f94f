// A plain song of any length, for tests that need several print pages.
#ifndef TESTS_SUPPORT_LONG_SONG_H
#define TESTS_SUPPORT_LONG_SONG_H

#include <cstdint>
#include <vector>

namespace testsupport {

// Eighth notes over a bass line in 4/4 at 120 beats a minute; 110 measures fill three print pages.
std::vector<uint8_t> BuildLongSong(int measures);

}  // namespace testsupport

#endif
