// Layout and every screen page as a host draws them through the C interface.
#ifndef TESTS_FUZZ_SCREEN_PAGES_ENTRY_H
#define TESTS_FUZZ_SCREEN_PAGES_ENTRY_H

#include <cstddef>
#include <cstdint>

// Starts the engine when none runs, loads the bytes as a song file, checks its answers,
// shows the staff view mode the input's size picks, lays it out for a 1024 x 720 view and draws
// the pages of measures spread over the song, the first and the last among them, with their
// wipe lists. Aborts on a broken contract; returns 0.
int FuzzScreenPages(const uint8_t* data, size_t size);

#endif
