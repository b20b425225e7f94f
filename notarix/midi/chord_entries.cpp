// MIDI layer: which entries of the song's chord list are chord symbols.
#include "midi/chord_entries.h"

#include <cctype>

#include "midi/mng_code.h"

// Tells chord symbols from the other entries; only entry 0 can be the key marker, so the same text
// later in the list counts as a chord.
bool IsKeyMarker(const CKMngCode& chords, int32_t index) {
    const CodeEntry* entry = index == 0 ? chords.GetAt(0) : nullptr;
    if (entry == nullptr || entry->text.size() < 3) return false;
    for (size_t k = 0; k < 3; ++k)
        if (std::toupper(static_cast<unsigned char>(entry->text[k])) != "KEY"[k]) return false;
    return true;
}

bool IsChordSymbol(const CKMngCode& chords, int32_t index) {
    const CodeEntry* entry = chords.GetAt(index);
    // Summed in 64 bits, as two int32 ticks could overflow.
    return entry != nullptr && int64_t{entry->startTick} + entry->tickOffset >= 0 && !IsKeyMarker(chords, index);
}
