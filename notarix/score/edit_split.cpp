// Cuts the edit track's lines that reach into the edited range from before it, and ties the
// piece inside the range back to the note before the range.
#include <algorithm>

#include "score/base_track.h"

// Makes the visible range begin cleanly by cutting lines that start before it, and returns 1 when
// any line was cut. The boundary is the end tick of the part before the range. In each voice a
// line starting earlier is split there, its front piece is removed, and the nearest earlier line
// holding the same first note is tied to the piece that stays. The visible line count is
// recomputed last, since splitting and removing can change the vector's size.
int CKBaseTrack::SplitEditNoteLinesAtParts() {
    if (visibleStart <= 0 || visibleStart > static_cast<int>(parts.size())) return 0;
    const CKScorePart* before = parts[visibleStart - 1].get();
    const int rangeStart = before->startTick + before->length;
    int changed = 0;
    for (int v = 0; v < 2; ++v) {
        if (firstVisibleLine[v] <= 0) continue;
        auto& lines = noteLines[v];
        const int count = static_cast<int>(lines.size());
        const int first = std::min(firstVisibleLine[v], count);
        const int end = visibleLineCount[v] < 0 ? count : std::clamp(first + visibleLineCount[v], first, count);
        // Lines behind the range are not touched, so their number is the fixed point from which
        // the new count is derived.
        const int after = count - end;
        // The search for the note to tie to goes back no further than the first line of the part
        // before the range.
        const int searchFloor = std::clamp(before->firstLine[v], 0, count);
        for (int k = first; k < end; ++k) {
            // The earlier piece goes first; its removal mends the tie bits it shared.
            if (lines[k]->tick >= rangeStart || !SplitNoteLine(v, k, rangeStart - lines[k]->tick)) continue;
            RemoveNoteLine(v, k);
            CKScoreNoteLine* piece = lines[k].get();
            changed = 1;
            const int noteIndex = piece->GetNoteIndex(0);
            if (noteIndex < 0) continue;
            for (int j = k - 1; j >= searchFloor; --j) {
                CKScoreNoteLine* earlier = lines[j].get();
                bool holds = false;
                for (int e = 0; e < earlier->GetNoteCount() && !holds; ++e)
                    holds = earlier->GetNoteIndex(e) == noteIndex;
                if (!holds) continue;
                if ((earlier->flags & CKScoreNoteLine::kTied) == 0) {
                    earlier->flags |= CKScoreNoteLine::kTied | CKScoreNoteLine::kTieStart;
                } else {
                    // The tie used to end at this line but now runs on into the piece.
                    earlier->flags &= ~CKScoreNoteLine::kTieEnd;
                    earlier->flags |= CKScoreNoteLine::kTieMiddle;
                }
                piece->flags |= CKScoreNoteLine::kTied | CKScoreNoteLine::kTieEnd;
                break;
            }
        }
        // With first 4 and 3 lines after the range, a vector of 11 lines gives a count of 4. A
        // negative count means up to the end and stays.
        if (visibleLineCount[v] >= 0) visibleLineCount[v] = static_cast<int>(lines.size()) - firstVisibleLine[v] - after;
    }
    return changed;
}
