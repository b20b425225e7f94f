// A key struck again while a chord holds it. Note-offs pair with note-ons in order, so the
// chord's note ends at the later strike's release and the later strike runs on to the chord's
// end. When the chord's other notes end with that later release, the notation gives the two
// lengths back to their strikes: the chord stays whole and the later strike lasts as played.
// The notes keep their paired lengths; only the note lines' entries change.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "score/base_track.h"

namespace {

int64_t EndOf(const CKScoreNoteLine& line, const NoteEntry& entry) { return int64_t{line.tick} + entry.duration; }

// Whether another key of the chord ends with the later release, within the tolerance, and none
// ends with the earlier one.
bool ChordEndsWithLater(const CKScoreNoteLine& chord, int entry, int64_t earlier, int64_t later, int64_t tolerance) {
    bool withLater = false;
    for (int e = 0; e < chord.GetNoteCount(); ++e) {
        if (e == entry || chord.entries[e].pitchKey == chord.entries[entry].pitchKey) continue;
        const int64_t end = EndOf(chord, chord.entries[e]);
        if (std::llabs(end - earlier) < tolerance) return false;
        withLater |= std::llabs(end - later) < tolerance;
    }
    return withLater;
}

}  // namespace

void CKBaseTrack::NestRestruckChordKeys() {
    if (IsDrumKit()) return;
    const int64_t tolerance = std::max(GridUnit(), 1);
    struct Strike {
        CKScoreNoteLine* line = nullptr;
        int entry = 0;
    };
    std::array<Strike, 128> latest;  // per key, its latest strike
    auto& lines = noteLines[0];
    const int end = std::min(LineRangeEnd(0), static_cast<int>(lines.size()));
    for (int i = LineRangeBegin(0); i < end; ++i) {
        CKScoreNoteLine* line = lines[i].get();
        if (line == nullptr) continue;
        for (int e = 0; e < line->GetNoteCount(); ++e) {
            NoteEntry& later = line->entries[e];
            Strike& held = latest[later.pitchKey & 0x7F];
            const Strike previous = held;
            held = {line, e};
            if (previous.line == nullptr || previous.line == line) continue;
            NoteEntry& chordNote = previous.line->entries[previous.entry];
            const int64_t heldEnd = EndOf(*previous.line, chordNote);
            const int64_t laterEnd = EndOf(*line, later);
            if (line->tick >= heldEnd || laterEnd <= heldEnd) continue;
            if (!ChordEndsWithLater(*previous.line, previous.entry, heldEnd, laterEnd, tolerance)) continue;
            chordNote.duration = static_cast<int32_t>(laterEnd - previous.line->tick);
            later.duration = static_cast<int32_t>(heldEnd - line->tick);
            previous.line->FitDurationToEntries();
            line->FitDurationToEntries();
        }
    }
}
