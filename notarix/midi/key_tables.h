// Key signatures and chord roots under transposition. Key signatures count sharps (positive)
// or flats (negative), -7..7; pitch classes run 0 (C) to 11 (B).
#ifndef NOTARIX_MIDI_KEY_TABLES_H
#define NOTARIX_MIDI_KEY_TABLES_H

#include <cstddef>
#include <cstdint>

using PitchNameTable = const char* const[12];

inline constexpr PitchNameTable kSharpNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
inline constexpr PitchNameTable kFlatNames = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
inline constexpr PitchNameTable kAltSharpNames = {"B#", "C#", "D", "D#", "E", "E#",
                                                  "F#", "G",  "G#", "A", "A#", "B"};
inline constexpr PitchNameTable kAltFlatNames = {"C", "Db", "D", "Eb", "Fb", "F", "Gb", "G", "Ab", "A", "Bb", "Cb"};
inline constexpr PitchNameTable kMinorSharpNames = {"Cm",  "C#m", "Dm",  "D#m", "Em",  "Fm",
                                                    "F#m", "Gm",  "G#m", "Am",  "A#m", "Bm"};
inline constexpr PitchNameTable kMinorFlatNames = {"Cm",  "Dbm", "Dm",  "Ebm", "Em",  "Fm",
                                                   "Gbm", "Gm",  "Abm", "Am",  "Bbm", "Bm"};
inline constexpr PitchNameTable kAltMinorSharpNames = {"B#m", "C#m", "Dm",  "D#m", "Em",  "E#m",
                                                       "F#m", "Gm",  "G#m", "Am",  "A#m", "Bm"};
inline constexpr PitchNameTable kAltMinorFlatNames = {"Cm",  "Dbm", "Dm",  "Ebm", "Fbm", "Fm",
                                                      "Gbm", "Gm",  "Abm", "Am",  "Bbm", "Cbm"};

// Key signature of the key whose tonic has the pitch class of the index.
inline constexpr int32_t kMajorKeySig[12] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
inline constexpr int32_t kMinorKeySig[12] = {-3, 4, -1, 6, 1, -4, 3, -2, 5, 0, -5, 2};

// The same, indexed by a pitch offset -7..6 (index = offset + 7).
inline constexpr int32_t kMajorKeySigByOffset[14] = {-1, -6, 1, -4, 3, -2, 5, 0, -5, 2, -3, 4, -1, 6};
inline constexpr int32_t kMinorKeySigByOffset[14] = {-4, 3, -2, 5, 0, -5, 2, -3, 4, -1, 6, 1, -4, 3};

// Key names by key signature -7..7 (index = key signature + 7).
inline constexpr const char* kMajorKeyNames[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                                   "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
inline constexpr const char* kMinorKeyNames[15] = {"Abm", "Ebm", "Bbm", "Fm",  "Cm",  "Gm",  "Dm", "Am",
                                                   "Em",  "Bm",  "F#m", "C#m", "G#m", "D#m", "A#m"};

// Tonic offsets by key signature -7..7 (index = key signature + 7).
inline constexpr int32_t kTonicOffsets[15] = {-11, -6, -1, -8, -3, -10, -5, 0, -7, -2, -9, -4, -11, -6, -1};

// Size of the buffers that hold one chord-root name.
constexpr size_t kChordPartSize = 64;

// Key signature of the key k moved by s semitones; a key no table holds comes back unchanged.
int32_t TransposeKeySig(int32_t k, int32_t s, int32_t minorFlag);

// Writes the root name moved by s semitones into out (kChordPartSize bytes); sharp spelling when
// spelling >= 0. A name no table knows leaves out untouched; returns whether it wrote.
bool TransposeChordRoot(const char* root, int32_t s, int32_t spelling, char* out);

// Pitch class of a key or chord-root name, 0 when not found; isMajor tells whether it had no "m".
int32_t ParseKeyName(const char* name, bool* isMajor);

// Key signature of a key name; 0 when neither list holds it.
int32_t KeyNameToKeySig(const char* name, int32_t minorFlag);

// Tonic offset of a key signature; values beyond 7 sharps or flats fold back into the table.
int32_t KeySigTonicOffset(int32_t k);

// Key-signature change for mode 1 (+2 semitones) or 2 (+3) at pitch offset p; 0 outside -7..6.
int32_t KeySigShiftForMode(int32_t p, int32_t mode, int32_t minorFlag);

// Name of a key signature in the major or minor list; null outside -7..7.
const char* KeySigName(int32_t k, int32_t minorFlag);

#endif
