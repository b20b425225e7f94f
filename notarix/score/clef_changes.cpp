// Score stage: shifts notes, grace notes and stems by an octave between clef-change marks.
#include <algorithm>

#include "score/base_track.h"

namespace {

constexpr uint32_t kToTreble = 0x800000;
constexpr uint32_t kToBass = 0x1000000;
constexpr int kOctavePositions = 12;

}  // namespace

// Marks are taken in pairs: the first opens a range and sets its direction, the next closes it
// whatever its kind. Marks at 0, 960 and 1920 give 0 to 960 and 1920 to the end. Positions change
// in place, so a second call would shift them again.
int CKBaseTrack::ApplyClefChanges() {
    auto applyRange = [this](uint32_t kind, int start, int end) {
        const int shift = (kind & kToTreble) ? -kOctavePositions : kOctavePositions;
        auto before = [](const auto& item, int tick) { return item->tick < tick; };
        // The binary search needs notes sorted by tick. A note at start is shifted, one at end is
        // not.
        auto noteAt = std::lower_bound(notes.begin(), notes.end(), start, before);
        for (; noteAt != notes.end() && (end < 0 || (*noteAt)->tick < end); ++noteAt) {
            CKScoreNote* note = noteAt->get();
            note->position = static_cast<int16_t>(note->position + shift);
            // The stem follows the new position: a note moved from 10 to -2 gets 1.
            note->stemDir = note->position > 5 ? 2 : 1;
            if (IsDrumKit()) MapDrumNote(static_cast<int>(noteAt - notes.begin()));
            if (note->firstGrace < 0) continue;
            // The grace range is cut to the list's size so that the index stays valid.
            const int graceEnd = std::min<int>(note->firstGrace + note->graceCount,
                                               static_cast<int>(graceNotes.size()));
            for (int g = note->firstGrace; g < graceEnd; ++g) {
                graceNotes[g]->position = static_cast<int16_t>(graceNotes[g]->position + shift);
                graceNotes[g]->clefShifted = 1;
            }
        }
        // Line stems are updated only after the notes have moved.
        for (int v = 0; v < 2; ++v) {
            auto& lines = noteLines[v];
            auto lineAt = std::lower_bound(lines.begin(), lines.end(), start, before);
            for (; lineAt != lines.end() && (end < 0 || (*lineAt)->tick < end); ++lineAt)
                if (!(*lineAt)->IsRest()) UpdateNoteLineStem(lineAt->get(), v);
        }
    };
    bool pending = false;
    uint32_t pendingKind = 0;
    int pendingTick = 0;
    for (const auto& mark : markCopies) {
        const uint32_t kind = mark->flagsC & (kToTreble | kToBass);
        if (kind == 0) continue;
        if (!pending) {
            pending = true;
            pendingKind = kind;
            pendingTick = mark->startTick;
        } else {
            applyRange(pendingKind, pendingTick, mark->startTick);
            pending = false;
        }
    }
    // A range without a closing mark runs to the end; -1 stands for no limit.
    if (pending) applyRange(pendingKind, pendingTick, -1);
    return 0;
}
