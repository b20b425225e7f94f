// Which entries of the song's chord list are chord symbols.
#ifndef NOTARIX_MIDI_CHORD_ENTRIES_H
#define NOTARIX_MIDI_CHORD_ENTRIES_H

#include <cstdint>

class CKMngCode;

// The first entry when its text begins with "KEY" (any case): the song's keys, not a chord.
bool IsKeyMarker(const CKMngCode& chords, int32_t index);
// An entry shown as a chord symbol: not the key marker, and not before the song's start.
bool IsChordSymbol(const CKMngCode& chords, int32_t index);

#endif
