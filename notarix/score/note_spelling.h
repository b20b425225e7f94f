// Enharmonic spelling of a MIDI key under a key signature.
#ifndef NOTARIX_SCORE_NOTE_SPELLING_H
#define NOTARIX_SCORE_NOTE_SPELLING_H

#include <cstdint>

// Accidental signs as the notes store them.
enum AccidentalSign : uint8_t {
    kAccidentalNone = 0,
    kAccidentalNatural = 1,
    kAccidentalSharp = 2,
    kAccidentalFlat = 4,
    kAccidentalDoubleSharp = 8,
    kAccidentalDoubleFlat = 16,
};

struct SpelledPitch {
    uint8_t step = 0;        // 0 = C ... 6 = B
    uint8_t accidental = 0;  // AccidentalSign
    int8_t octave = 0;       // 0 is the octave that starts at key 60
    bool keyAltered = false;
    const char* name = "";   // letter and sign, e.g. "C#" or "Ebb"
};

// Spells the byte value v (already shifted by whole octaves) under keySig sharps (> 0) or
// flats (< 0); signatures beyond seven are taken as seven.
SpelledPitch SpellPitch(uint8_t v, int keySig);

#endif
