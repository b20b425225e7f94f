// Grid arithmetic of the record-track editor: units that may be 0 mean "no such unit".
#ifndef NOTARIX_ENGINE_RECORD_UNITS_H
#define NOTARIX_ENGINE_RECORD_UNITS_H

#include <cstdint>

#include "score/score_marks.h"
#include "score/score_note.h"
#include "score/score_track.h"

namespace notarix {

// Tick constants of the editor, stated at 120 ticks per quarter (CKMidiEditor::ScaledTicks).
constexpr int kMatchFallbackTolerance = 60;
constexpr int kMissedLag = 10;  // a reference note counts as missed this long after its end
constexpr int kLongestHeldNote = 1440;  // a held note is closed after this long

// End tick of a note.
inline int NoteEnd(const CKScoreNote* note) { return note->tick + note->duration; }

// Nearest multiple of u, half a unit (truncated) rounding up; x itself without a unit.
inline int RoundToUnit(int x, int u) {
    if (u <= 0) return x;
    return static_cast<int>((int64_t{u / 2} + x) / u * u);
}

// Whether x is a multiple of u; never for a missing unit.
inline bool IsMultipleOf(int x, int u) { return u > 0 && x % u == 0; }

// Whether the track holds a note of the key (any key for -1) that starts at the tick; the
// notes are kept in start order, so the search looks back from the end.
inline bool HoldsNoteAt(const CKScoreTrack* track, int tick, int key) {
    if (track == nullptr) return false;
    for (auto it = track->notes.rbegin(); it != track->notes.rend() && (*it)->tick >= tick; ++it)
        if ((*it)->tick == tick && (key < 0 || (*it)->key == key)) return true;
    return false;
}

// The marker-note range of a track that holds the tick, or null.
inline const MarkerRange* MarkerRangeAt(const CKBaseTrack* track, int tick) {
    for (const auto& range : track->markerRanges)
        if (range.startTick <= tick && tick <= range.endTick) return &range;
    return nullptr;
}

}  // namespace notarix

#endif
