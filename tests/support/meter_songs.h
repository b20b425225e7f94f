// Small two-hand practice songs in several meters, written at any division: notes in beats of
// the meter's beat note, a first measure that may be a one-beat pickup, and the times at which
// each note sounds.
#ifndef TESTS_SUPPORT_METER_SONGS_H
#define TESTS_SUPPORT_METER_SONGS_H

#include <string>
#include <vector>

#include "tests/support/smf_builder.h"

namespace testsupport {

// One note: start and length in units of the song (eighth notes unless it says otherwise) from
// the song's start.
struct MeterNote {
    int start;
    int length;
    int key;
    int velocity = 90;
};

struct MeterSong {
    std::string name;
    int numerator = 4;
    int denominatorPower = 2;  // 2: quarters, 3: eighths
    int pickupEighths = 0;     // a first measure of this length (0: none)
    int unitsPerEighth = 1;    // the notes' unit: 6 for sixteenths and their triplets
    std::string rightName = "Right Hand";
    std::string leftName = "Left Hand";
    std::vector<MeterNote> right{};
    std::vector<MeterNote> left{};
    int lengthEighths = 0;  // the song's end
};

// The songs the practice checks run over: 3/4 with a pickup and bars of three quarters, 3/4 with
// half notes tied across the bar lines, 6/8 in dotted quarters, 4/4 with a dotted half tied into
// the next bar, two hands taking turns on middle C ending on a loud whole note, 4/4 with
// sixteenths and sixteenth triplets, repeated quarters in pairs, a whole note held under moving
// quarters in one hand, right-hand dyads and triads, a triad the file rolls by a few ticks, and
// loud downbeats (velocities 126 and 127) in a file of no song conventions.
std::vector<MeterSong> PracticeMeterSongs();

// The song as a format 1 file at the division and tempo (microseconds per quarter).
Bytes BuildMeterSong(const MeterSong& song, int division, int usPerQuarter);

// Ticks of one unit of the song's notes at the division.
int UnitTicks(const MeterSong& song, int division);

// Millisecond of a tick at a constant tempo, rounded to the nearest.
int TickToMs(long long tick, int division, int usPerQuarter);

}  // namespace testsupport

#endif
