// Score model: a chord symbol's text as a measure prints it.
#include <cstring>
#include <string>

#include "midi/key_tables.h"
#include "midi/mng_balance.h"
#include "midi/mng_code.h"
#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/chord_text.h"
#include "score/score_part.h"

namespace {

// Longest root text taken from a chord entry.
constexpr size_t kMaxRootChars = 63;

// The root moved by the chord list's shift and spelled for the key.
std::string ShownRoot(const char* root, int shift, int keySig) {
    // The length is bounded, so a root without a terminator within 63 characters doesn't make the
    // copy run on.
    std::string text(root, strnlen(root, kMaxRootChars));
    if (shift == 0 || text.empty()) return text;
    char moved[kChordPartSize] = {};
    // If the root can't be transposed, it is printed as stored.
    if (TransposeChordRoot(text.c_str(), shift, keySig, moved)) return std::string(moved, strnlen(moved, kChordPartSize));
    return text;
}

}  // namespace

// The chord entry gives the text, the song's chord list the shift, and the measure or key map the
// key for spelling. Root and bass pass through ShownRoot; the qualities are appended unchanged.
std::string PrintedChordText(const CKBaseTrack& track, const CKScorePart* measure, int entry) {
    const ScoreData* song = track.GetScoreData();
    const CodeEntry* chord = song != nullptr && song->chords ? song->chords->GetAt(entry) : nullptr;
    // The shown fields only decide whether something is printed; the text itself comes from root
    // and bassRoot.
    if (measure == nullptr || chord == nullptr || chord->shownRoot[0] == '\0') return {};
    int keySig = measure->keySig;
    const int shift = song->chords->transposeShift;
    if (song->keyMap) {
        const BalanceEntry* key = song->keyMap->EntryAtTick(measure->startTick);
        // Only a key entry that starts exactly with the measure replaces the measure's own key,
        // and it is moved by the same shift as the roots.
        if (key != nullptr && key->startTick == measure->startTick)
            keySig = TransposeKeySig(key->keyCount, shift, key->minorFlag);
    }
    std::string text = ShownRoot(chord->root, shift, keySig);
    text += std::string(chord->quality, strnlen(chord->quality, kChordPartSize));
    if (chord->shownBassRoot[0] != '\0') {
        text += ShownRoot(chord->bassRoot, shift, keySig);
        text += std::string(chord->bassQuality, strnlen(chord->bassQuality, kChordPartSize));
    }
    return text;
}
