// Four small hand-made songs that exercise the engraving: a two-hand piano piece, a song with
// lyrics and chords, a piece of octave signs, grace notes, tuplets and meter changes, and a
// RAP1 song with its tablature copies.
#ifndef TESTS_SUPPORT_HAND_SONGS_H
#define TESTS_SUPPORT_HAND_SONGS_H

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct HandSong {
    std::string name;         // file stem
    std::vector<int> tracks;  // tracks to show (engine track indices); empty: the default ones
    std::vector<uint8_t> bytes;
};

std::vector<HandSong> BuildHandSongs();

}  // namespace testsupport

#endif
