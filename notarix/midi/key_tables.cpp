// MIDI layer: tables of key signatures and chord roots under transposition.
#include "midi/key_tables.h"

#include <cstdlib>
#include <cstring>

namespace {

// Moves key signatures and chord roots by semitones through fixed tables indexed by pitch class. A
// chord root goes through LookUpRoot to a pitch, MovedPitch shifts and wraps it, and the result is
// spelled from the table family the lookup chose. Key signatures take the same path, with the
// tonic's table index as the pitch. Nothing here keeps state; chord roots and parsed names count
// as minor when they end in "m", while the signature functions take a flag.
bool EndsWithMinorSign(const char* name) {
    size_t n = std::strlen(name);
    return n > 0 && name[n - 1] == 'm';
}

int FindName(const PitchNameTable& table, const char* name) {
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(table[i], name) == 0) return i;
    return -1;
}

// Pitch class after a move, for any number of semitones.
int MovedPitch(int pitch, int32_t s) { return static_cast<int>(((pitch + static_cast<int64_t>(s)) % 12 + 12) % 12); }

struct RootLookup {
    int pitch = -1;
    bool alternate = false;
};

// Plain tables first, then the two spellings that only the alternate tables hold, then those tables.
RootLookup LookUpRoot(const char* name, bool minor) {
    RootLookup found;
    const PitchNameTable& sharp = minor ? kMinorSharpNames : kSharpNames;
    const PitchNameTable& flat = minor ? kMinorFlatNames : kFlatNames;
    found.pitch = FindName(sharp, name);
    if (found.pitch < 0) found.pitch = FindName(flat, name);
    if (found.pitch < 0) {
        // These get a pitch but leave alternate false, so "E#" moved by 0 comes out as "F", while
        // "B#" is found below and stays "B#" in sharp spelling.
        if (std::strcmp(name, minor ? "E#m" : "E#") == 0) found.pitch = 5;
        else if (std::strcmp(name, minor ? "Fbm" : "Fb") == 0) found.pitch = 4;
    }
    if (found.pitch >= 0) return found;
    found.pitch = FindName(minor ? kAltMinorSharpNames : kAltSharpNames, name);
    if (found.pitch < 0) found.pitch = FindName(minor ? kAltMinorFlatNames : kAltFlatNames, name);
    found.alternate = found.pitch >= 0;
    return found;
}

}  // namespace

// Finds the tonic by comparing modulo 12, so that enharmonic signatures meet: 7 matches the entry
// -5, since 7 - (-5) = 12. G major (1) moved by 6 goes from pitch 7 to 1, reads -5 and returns 7.
int32_t TransposeKeySig(int32_t k, int32_t s, int32_t minorFlag) {
    const int32_t* table = minorFlag ? kMinorKeySig : kMajorKeySig;
    int tonic = -1;
    for (int i = 0; i < 12 && tonic < 0; ++i)
        if ((static_cast<int64_t>(k) - table[i]) % 12 == 0) tonic = i;
    if (tonic < 0) return k;
    int32_t r = table[MovedPitch(tonic, s)];
    // Enharmonic keys keep the direction of the given key.
    if (r == -5 && k >= 1) return 7;
    if (r == 5 && k < 0) return -7;
    if (r == 6 && k < 0) return -6;
    return r;
}

// Expects a bare root: "C7" matches no table and gives false.
bool TransposeChordRoot(const char* root, int32_t s, int32_t spelling, char* out) {
    if (root == nullptr || out == nullptr) return false;
    bool minor = EndsWithMinorSign(root);
    RootLookup found = LookUpRoot(root, minor);
    if (found.pitch < 0) return false;
    const PitchNameTable* table;
    if (found.alternate) {
        if (minor) table = spelling >= 0 ? &kAltMinorSharpNames : &kAltMinorFlatNames;
        else table = spelling >= 0 ? &kAltSharpNames : &kAltFlatNames;
    } else {
        if (minor) table = spelling >= 0 ? &kMinorSharpNames : &kMinorFlatNames;
        else table = spelling >= 0 ? &kSharpNames : &kFlatNames;
    }
    const char* name = (*table)[MovedPitch(found.pitch, s)];
    // The longest name has three characters, so at most four bytes are written, the NUL included.
    // root is no longer read here.
    std::memcpy(out, name, std::strlen(name) + 1);
    return true;
}

int32_t ParseKeyName(const char* name, bool* isMajor) {
    if (name == nullptr) return 0;
    bool minor = EndsWithMinorSign(name);
    // Set even when the name turns out to be unknown, but left alone when name is null.
    if (isMajor != nullptr) *isMajor = !minor;
    RootLookup found = LookUpRoot(name, minor);
    return found.pitch < 0 ? 0 : found.pitch;
}

// Searches only the list that minorFlag selects: "Em" gives 1 with the flag and 0 without it. A
// result of 0 may also mean "C" or "Am".
int32_t KeyNameToKeySig(const char* name, int32_t minorFlag) {
    if (name == nullptr) return 0;
    const char* const* names = minorFlag ? kMinorKeyNames : kMajorKeyNames;
    for (int j = 0; j < 15; ++j)
        if (std::strcmp(names[j], name) == 0) return j - 7;
    return 0;
}

int32_t KeySigTonicOffset(int32_t k) {
    // Folding once can land on 8 or -8 (from 15 or -15), so fold until inside the table.
    while (k > 7) k = k % 8 + 1;
    while (k < -7) k = k % 8 - 1;
    return kTonicOffsets[k + 7];
}

int32_t KeySigShiftForMode(int32_t p, int32_t mode, int32_t minorFlag) {
    if (p < -7 || p > 6) return 0;
    int32_t t = mode == 1 ? p + 2 : mode == 2 ? p + 3 : p;
    // Wraps the target into the table's range: p = 6 in mode 2 gives 9, then -3.
    if (t >= 7) t -= 12;
    const int32_t* table = minorFlag ? kMinorKeySigByOffset : kMajorKeySigByOffset;
    int32_t d = table[t + 7] - table[p + 7];
    // Brings mode 1 to 2 and mode 2 to -3 whichever way the table spells the keys. Major p = 1 in
    // mode 2 reads 4 - (-5) = 9, which becomes -3.
    if (mode == 1 && d < 0) d += 12;
    if (mode == 2 && d > 0) d -= 12;
    return d;
}

const char* KeySigName(int32_t k, int32_t minorFlag) {
    if (k < -7 || k > 7) return nullptr;
    return (minorFlag ? kMinorKeyNames : kMajorKeyNames)[k + 7];
}
