/*
 * Builds a three-track file through one SmfBuilder: a conductor track, then the melody, then the
 * chords. Times are deltas from the track's previous event, so each loop iteration must advance
 * its track by exactly one measure to keep the tracks aligned.
 */
#include "tests/support/piano_song.h"

#include "tests/support/smf_builder.h"

namespace testsupport {
namespace {

constexpr int kDivision = 480;
constexpr const char* kChords[] = {"C", "Am", "F", "G7"};
constexpr const char* kSyllables[] = {"la", "li", "lo", "lu"};

}  // namespace

std::vector<uint8_t> BuildPianoSong(int measures) {
    SmfBuilder b;
    b.Division(kDivision);
    auto& conductor = b.Track().Name("Piano Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    conductor.Marker(0, "KEY O:C M:A W:E");
    // The first chord shares tick 0 with the title; each later one comes 4 * 480 = 1920 ticks
    // after the one before.
    for (int m = 0; m < measures; ++m) conductor.Marker(m == 0 ? 0 : 4 * kDivision, kChords[m % 4]);
    auto& right = b.Track().Name("Right");
    auto& left = b.Track().Name("Left");
    for (int m = 0; m < measures; ++m) {
        for (int q = 0; q < 4; ++q) {
            const int key = 67 + (m + q) % 7;
            // The lyric goes first with the note at delta 0, so both fall on the same tick.
            right.Lyric(0, kSyllables[(m + q) % 4]).NoteOn(0, 0, key, 90).NoteOff(kDivision, 0, key);
        }
        for (int h = 0; h < 2; ++h) {
            const int root = 48 + (m % 4) * 2;
            left.NoteOn(0, 1, root, 80).NoteOn(0, 1, root + 4, 80).NoteOn(0, 1, root + 7, 80);
            // Only the first release carries the half note's 960 ticks; the other two follow at
            // delta 0 to end together.
            left.NoteOff(2 * kDivision, 1, root).NoteOff(0, 1, root + 4).NoteOff(0, 1, root + 7);
        }
    }
    return b.Build();
}

}  // namespace testsupport
