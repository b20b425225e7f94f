/*
 * Writes a tempo and meter track, then a melody and a bass whose bars both span 384 ticks, so the
 * two stay aligned for any number of measures.
 */
#include "tests/support/long_song.h"

#include "tests/support/smf_builder.h"

namespace testsupport {

std::vector<uint8_t> BuildLongSong(int measures) {
    SmfBuilder song;
    song.Division(96);
    song.Track().Name("Long song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    TrackBuilder& melody = song.Track().Name("Melody");
    TrackBuilder& bass = song.Track().Name("Bass");
    for (int m = 0; m < measures; ++m) {
        for (int e = 0; e < 8; ++e) melody.NoteOn(0, 0, 60 + (m + e) % 12, 90).NoteOff(48, 0, 60 + (m + e) % 12);
        // Four quarters of 96 ticks, matching the melody's eight eighths of 48.
        bass.NoteOn(0, 1, 40 + m % 7, 80).NoteOff(384, 1, 40 + m % 7);
    }
    return song.Build();
}

}  // namespace testsupport
