// A two-hand piano piece over a band: "Left Hand" first in the file, then "Right Hand", drums and
// a bass guitar, four 4/4 measures. An empty name writes no track name.
#ifndef TESTS_SUPPORT_TWO_HAND_SONG_H
#define TESTS_SUPPORT_TWO_HAND_SONG_H

#include <string>

#include "tests/support/smf_builder.h"

namespace testsupport {

struct TwoHandSong {
    int rightChannel = 0;  // melody in C4-C6
    int leftChannel = 1;   // bass in C2-B3
    std::string rightName = "Right Hand";
    std::string leftName = "Left Hand";
    bool band = true;  // drums (channel 9) and a bass guitar (channel 2, program 33)
    int division = 480;
    bool oneTrack = false;  // both hands in one track, named rightName, on rightChannel
};

Bytes BuildTwoHandSong(const TwoHandSong& song);

}  // namespace testsupport

#endif
