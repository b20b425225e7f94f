// Score model: enharmonic spelling of a MIDI key under a key signature.
#include "score/note_spelling.h"

#include <algorithm>

namespace {

// Turns a key number and a key signature into a written pitch by table lookup rather than by rule.
// SpellPitch picks one cell of kSpelling by pitch class and signature, takes the staff step from
// the first letter of the cell's name, and builds the octave from the key number plus the cell's
// own correction. Name, sign and correction must agree within a cell, since nothing checks one
// against the other. The table is constant, so calls share no changing state.
struct SpellingCell {
    const char* name;
    uint8_t accidental;
    int8_t octaveAdjust;  // B# belongs to the octave below, Cb to the one above
    // True where the name carries a sign that the signature already supplies, so accidental is 0.
    // It is also true for the five black keys in the column without sharps or flats, where the
    // sign is still written.
    bool altered;
};

// N writes a natural sign, while a plain 0 in the table writes none: F is 0 without a signature
// but N under one sharp, which would otherwise raise it.
constexpr uint8_t N = kAccidentalNatural;
constexpr uint8_t S = kAccidentalSharp;
constexpr uint8_t F = kAccidentalFlat;
constexpr uint8_t X = kAccidentalDoubleSharp;
constexpr uint8_t FF = kAccidentalDoubleFlat;

// Rows: pitch class; columns: key signature -7 (seven flats) to +7 (seven sharps).
constexpr SpellingCell kSpelling[12][15] = {
    {{"Dbb", FF, 0, false}, {"C", N, 0, false}, {"C", 0, 0, false}, {"C", 0, 0, false},
     {"C", 0, 0, false}, {"C", 0, 0, false}, {"C", 0, 0, false}, {"C", 0, 0, false},
     {"C", 0, 0, false}, {"C", N, 0, false}, {"C", N, 0, false}, {"B#", S, -1, false},
     {"C", N, 0, false}, {"B#", S, -1, false}, {"B#", 0, -1, true}},
    {{"Db", 0, 0, true}, {"Db", 0, 0, true}, {"Db", 0, 0, true}, {"Db", 0, 0, true},
     {"Db", F, 0, false}, {"Db", F, 0, false}, {"C#", S, 0, false}, {"C#", S, 0, true},
     {"C#", S, 0, false}, {"C#", 0, 0, true}, {"C#", 0, 0, true}, {"C#", 0, 0, true},
     {"C#", 0, 0, true}, {"C#", 0, 0, true}, {"C#", 0, 0, true}},
    {{"Ebb", FF, 0, false}, {"D", N, 0, false}, {"Ebb", FF, 0, false}, {"D", N, 0, false},
     {"D", 0, 0, false}, {"D", 0, 0, false}, {"D", 0, 0, false}, {"D", 0, 0, false},
     {"D", 0, 0, false}, {"D", 0, 0, false}, {"D", 0, 0, false}, {"D", N, 0, false},
     {"D", N, 0, false}, {"Cx", X, 0, false}, {"D", N, 0, false}},
    {{"Eb", 0, 0, true}, {"Eb", 0, 0, true}, {"Eb", 0, 0, true}, {"Eb", 0, 0, true},
     {"Eb", 0, 0, true}, {"Eb", 0, 0, true}, {"Eb", F, 0, false}, {"Eb", F, 0, true},
     {"D#", S, 0, false}, {"Eb", F, 0, false}, {"D#", S, 0, false}, {"D#", 0, 0, true},
     {"D#", 0, 0, true}, {"D#", 0, 0, true}, {"D#", 0, 0, true}},
    {{"Fb", 0, 0, true}, {"Fb", F, 0, false}, {"Fb", F, 0, false}, {"E", N, 0, false},
     {"Fb", F, 0, false}, {"E", N, 0, false}, {"E", 0, 0, false}, {"E", 0, 0, false},
     {"E", 0, 0, false}, {"E", 0, 0, false}, {"E", 0, 0, false}, {"E", 0, 0, false},
     {"E", 0, 0, false}, {"E", N, 0, false}, {"E", N, 0, false}},
    {{"F", N, 0, false}, {"F", 0, 0, false}, {"F", 0, 0, false}, {"F", 0, 0, false},
     {"F", 0, 0, false}, {"F", 0, 0, false}, {"F", 0, 0, false}, {"F", 0, 0, false},
     {"F", N, 0, false}, {"F", N, 0, false}, {"E#", S, 0, false}, {"F", N, 0, false},
     {"E#", S, 0, false}, {"E#", 0, 0, true}, {"E#", 0, 0, true}},
    {{"Gb", 0, 0, true}, {"Gb", 0, 0, true}, {"Gb", 0, 0, true}, {"Gb", F, 0, false},
     {"Gb", F, 0, false}, {"F#", S, 0, false}, {"Gb", F, 0, false}, {"F#", S, 0, true},
     {"F#", 0, 0, true}, {"F#", 0, 0, true}, {"F#", 0, 0, true}, {"F#", 0, 0, true},
     {"F#", 0, 0, true}, {"F#", 0, 0, true}, {"F#", 0, 0, true}},
    {{"G", N, 0, false}, {"Abb", FF, 0, false}, {"G", N, 0, false}, {"G", 0, 0, false},
     {"G", 0, 0, false}, {"G", 0, 0, false}, {"G", 0, 0, false}, {"G", 0, 0, false},
     {"G", 0, 0, false}, {"G", 0, 0, false}, {"G", N, 0, false}, {"G", N, 0, false},
     {"Fx", X, 0, false}, {"G", N, 0, false}, {"Fx", X, 0, false}},
    {{"Ab", 0, 0, true}, {"Ab", 0, 0, true}, {"Ab", 0, 0, true}, {"Ab", 0, 0, true},
     {"Ab", 0, 0, true}, {"Ab", F, 0, false}, {"Ab", F, 0, false}, {"G#", S, 0, true},
     {"Ab", F, 0, false}, {"G#", S, 0, false}, {"G#", 0, 0, true}, {"G#", 0, 0, true},
     {"G#", 0, 0, true}, {"G#", 0, 0, true}, {"G#", 0, 0, true}},
    {{"Bbb", FF, 0, false}, {"Bbb", FF, 0, false}, {"A", N, 0, false}, {"Bbb", FF, 0, false},
     {"A", N, 0, false}, {"A", 0, 0, false}, {"A", 0, 0, false}, {"A", 0, 0, false},
     {"A", 0, 0, false}, {"A", 0, 0, false}, {"A", 0, 0, false}, {"A", 0, 0, false},
     {"A", N, 0, false}, {"A", N, 0, false}, {"Gx", X, 0, false}},
    {{"Bb", 0, 0, true}, {"Bb", 0, 0, true}, {"Bb", 0, 0, true}, {"Bb", 0, 0, true},
     {"Bb", 0, 0, true}, {"Bb", 0, 0, true}, {"Bb", 0, 0, true}, {"Bb", F, 0, true},
     {"Bb", F, 0, false}, {"A#", S, 0, false}, {"Bb", F, 0, false}, {"A#", S, 0, false},
     {"A#", 0, 0, true}, {"A#", 0, 0, true}, {"A#", 0, 0, true}},
    {{"Cb", 0, 1, true}, {"Cb", 0, 1, true}, {"Cb", F, 1, false}, {"Cb", F, 1, false},
     {"B", N, 0, false}, {"Cb", F, 1, false}, {"B", N, 0, false}, {"B", 0, 0, false},
     {"B", 0, 0, false}, {"B", 0, 0, false}, {"B", 0, 0, false}, {"B", 0, 0, false},
     {"B", 0, 0, false}, {"B", 0, 0, false}, {"B", N, 0, false}},
};

// Reads only the letter, so "Eb" and "Ebb" both give 2. B has no test of its own: whatever is not
// C, D, E, F, G or A ends up as 6.
constexpr uint8_t StepOfLetter(char letter) {
    return letter == 'C' ? 0 : letter == 'D' ? 1 : letter == 'E' ? 2 : letter == 'F' ? 3
         : letter == 'G' ? 4 : letter == 'A' ? 5 : 6;
}

}  // namespace

SpelledPitch SpellPitch(uint8_t v, int keySig) {
    // Clamping comes before the shift by 7, which keeps the column within 0 to 14; -3 gives column
    // 4 and 9 gives column 14.
    const int column = std::clamp(keySig, -7, 7) + 7;
    const SpellingCell& cell = kSpelling[v % 12][column];
    SpelledPitch out;
    out.step = StepOfLetter(cell.name[0]);
    out.accidental = cell.accidental;
    // Key 60 gives 60 / 12 - 5 = 0. Under seven sharps it is spelled B#, step 6, and the
    // correction makes the octave -1, so it stands one step below middle C instead of six above.
    // Over all byte values the result stays between -6 and 16, which int8_t holds.
    out.octave = static_cast<int8_t>(v / 12 - 5 + cell.octaveAdjust);
    out.keyAltered = cell.altered;
    // Points at a string literal, so the name stays valid after the call and must not be freed.
    out.name = cell.name;
    return out;
}
