// Score model: finds where a drawn note line comes from: its measure in repeat passes and its list index.
#include "score/note_line_lookup.h"

#include "score/base_track.h"

const CKScorePart* SourceMeasureOf(const CKBaseTrack& track, const CKScorePart* drawn, const CKScoreNoteLine* line) {
    if (drawn == nullptr || line == nullptr) return drawn;
    if (line->tick >= drawn->startTick && line->tick - drawn->startTick < drawn->length) return drawn;
    const CKScorePart* part = track.GetPartAtTick(line->tick, nullptr, true);
    return part != nullptr ? part : drawn;
}

int NoteLineIndexOf(const CKBaseTrack& track, int voice, const CKScoreNoteLine* line) {
    if (voice < 0 || voice > 1 || line == nullptr) return -1;
    const auto& lines = track.noteLines[voice];
    if (line->index >= 0 && line->index < static_cast<int>(lines.size()) && lines[line->index].get() == line)
        return line->index;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].get() == line) return static_cast<int>(i);
    return -1;
}
