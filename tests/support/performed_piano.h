// Two-hand piano pieces written on a grid, and the same played by a person: each note moved by a
// seeded jitter, one hand early or late, notes held short of their length, chords rolled.
#ifndef TESTS_SUPPORT_PERFORMED_PIANO_H
#define TESTS_SUPPORT_PERFORMED_PIANO_H

#include <string>
#include <vector>

#include "tests/support/smf_builder.h"

namespace testsupport {

struct PianoNote {
    int tick;
    int length;
    int key;
    bool left;  // the left hand's
};

struct PianoPiece {
    std::string name;
    int numerator = 4;  // beats a bar, of the meter's denominator
    int bars = 0;
    std::vector<PianoNote> notes;
    int denominatorPower = 2;  // the meter's denominator: 2 to this power
};

// Pieces at 480 ticks a quarter, the right hand from middle C up and the left hand below it: a
// folk tune in 4/4 over fifths, a waltz in 3/4 (bass, then two chords), a tune in 4/4 over left-hand
// chords held through the bar, and a 4/4 tune over broken chords in eighths.
std::vector<PianoPiece> TwoHandPieces();

// More pieces in 4/4 at 480 ticks a quarter: a tune over a bass in triplet eighths whose third
// strike of each beat lies on the treble staff, a shuffle of quarter and eighth triplet pairs over
// quarters, and chords of three keys in each hand, to be rolled.
std::vector<PianoPiece> ThreesAndChords();

// More pieces at 480 ticks a quarter: a boogie (a right hand of quarter and eighth triplet pairs
// over a left hand in straight eighths), bars in turn of eighths and of eighth triplets, a tune in
// 6/8 over broken chords, a 12/8 blues, and runs of 16ths over quarters.
std::vector<PianoPiece> MoreShapes();

// More pieces in 4/4 at 480 ticks a quarter: a march of dotted 8th and 16th pairs over root and
// fifth on every beat, and a tune in straight eighths whose every other bar ends on a beat of
// eighth triplets (gospel fills) over a bass in quarters.
std::vector<PianoPiece> MarchAndFills();

// The piece's bars again and again up to bars bars.
PianoPiece Repeated(const PianoPiece& piece, int bars);

struct Performance {
    unsigned seed = 1;
    int leftMs = 0;        // the left hand this much late (negative: early)
    int jitterMs = 0;      // each note up to this much early or late
    int heldMinPercent = 100;  // each note held this share of its length or more,
    int heldMaxPercent = 100;  // and this share or less
    int rollMs = 0;        // a hand's chord struck from its lowest key up, this far apart (negative: from the top key down, the top key on its place)
    int leftHeldMinPercent = 0;  // the left hand's notes held this share or more, and this share or
    int leftHeldMaxPercent = 0;  // less, when not 0; else as the right hand's
    int driftPercent = 0;  // the tempo swung this much either way (a file of one tempo),
    int driftTicks = 15360;  // and back every this many ticks
    bool rollAcross = false;  // the keys of both hands struck at one tick rolled as one chord
};

// The notes as played at the tempo (microseconds a quarter): none starts before the piece.
std::vector<PianoNote> Perform(const std::vector<PianoNote>& notes, const Performance& how, int division,
                               int usPerQuarter);

// A press or release of the sustain pedal.
struct PedalChange {
    int tick;
    bool down;
    int value = 127;  // the controller value of a press
};

// A hymn in 4/4 at 480 ticks a quarter, eight bars of four voices: soprano and alto in the right
// hand in quarters and halves, tenor and bass in the left in halves and whole notes, ending on a
// half-note chord and a half rest.
PianoPiece Hymn();

// A chorale in 4/4 at 480 ticks a quarter, sixteen bars of half-note chords of three keys in the
// right hand over a whole-note bass and fifth in the left.
PianoPiece Chorale();

// A ballad in 4/4 at 480 ticks a quarter, eight bars: a tune in quarters, and in every other bar in
// halves, over a left hand of a whole-note bass under its own half chords, or in the bars of half
// notes under chords after the beats (a half and a quarter) whose top is middle C.
PianoPiece Ballad();

// A nocturne in 4/4 at 480 ticks a quarter, eight bars: a tune in dotted halves, quarters and
// halves over a left hand of broken chords in eighths spanning two octaves below middle C.
PianoPiece Nocturne();

// Legato pedalling: the pedal let go upMs after each strike of the notes on the grid (negative:
// before it) and pressed again downMs after it; let go upMs after the last note ends.
std::vector<PedalChange> LegatoPedal(const std::vector<PianoNote>& notes, int upMs, int downMs, int division,
                                     int usPerQuarter);

// A change of the song's tempo, in order of ticks.
struct TempoChange {
    int tick;
    int usPerQuarter;
};

// The notes as a format 1 file: a conductor track (tempo, meter of numerator over 2 to the
// denominatorPower, then the tempo changes) and one track named name on a piano program, the
// right hand on channel 0 and the left on leftChannel, with the pedal changes on channel 0.
Bytes BuildPianoTrack(const std::vector<PianoNote>& notes, const std::string& name, int numerator, int leftChannel,
                      int division, int usPerQuarter, int denominatorPower = 2, const std::vector<PedalChange>& pedal = {},
                      const std::vector<TempoChange>& tempi = {});

// The notes as a format 1 file of a conductor track and two piano tracks, "Piano RH" on channel
// 0 and "Piano LH" on channel 1, each of its hand's notes, the pedal changes on the left hand's
// track when pedalLeft, else on the right hand's.
Bytes BuildPianoHands(const std::vector<PianoNote>& notes, int numerator, int division, int usPerQuarter,
                      const std::vector<PedalChange>& pedal = {}, bool pedalLeft = false);

// As above, each hand's track with its own pedal changes.
Bytes BuildPianoHands(const std::vector<PianoNote>& notes, int numerator, int division, int usPerQuarter,
                      const std::vector<PedalChange>& rightPedal, const std::vector<PedalChange>& leftPedal);

}  // namespace testsupport

#endif
