// Marks the notes of a recorded edit track that match the practised source track.
#include <algorithm>
#include <vector>

#include "score/score_track.h"

namespace {

// Compares the note lines of an edit track with its source track and flags the entries whose start
// tick, pitch class and written duration agree. The outer method walks the visible parts and both
// voices, clears the old flags and passes each line that has entries to the matcher. The part
// index selects the source part too, so both tracks must number their measures alike and have
// current line ranges. The result lives only in the entries' flags, and a note already judged a
// partial hit keeps its flag at 0.
constexpr int kPartialHit = 3;

}  // namespace

int CKBaseTrack::MarkEditMatches() {
    if (sourceTrack == nullptr || parts.empty()) return 0;
    const int lastPart = static_cast<int>(parts.size()) - 1;
    const int first = std::max(visibleStart, 0);
    // A negative visibleEnd means the range runs through the last part.
    const int last = visibleEnd < 0 ? lastPart : std::min(visibleEnd, lastPart);
    for (int p = first; p <= last; ++p) {
        const CKScorePart* part = parts[p].get();
        for (int v = 0; v < 2; ++v) {
            const int count = static_cast<int>(noteLines[v].size());
            const int begin = std::clamp(part->firstLine[v], 0, count);
            const int end = std::clamp(part->firstLine[v] + part->lineCount[v], begin, count);
            for (int i = begin; i < end; ++i) {
                CKScoreNoteLine* line = noteLines[v][i].get();
                if (line->entries.empty()) continue;
                // Cleared here because the matcher only ever sets the flag to 1.
                for (NoteEntry& entry : line->entries) entry.matched = 0;
                MatchEditLine(sourceTrack, this, line, p);
            }
        }
    }
    // Only match flags change, never the lines themselves.
    return 0;
}

void CKBaseTrack::MatchEditLine(const CKBaseTrack* source, const CKBaseTrack* edit, CKScoreNoteLine* line,
                                int p) {
    if (source == nullptr || edit == nullptr || line == nullptr || line->entries.empty()) return;
    if (p < 0 || p >= static_cast<int>(source->parts.size())) return;
    const CKScorePart* part = source->parts[p].get();
    // An edit note is compared with the first source note of its pitch class only.
    std::vector<bool> decided(line->entries.size(), false);
    // Both source voices are searched, whichever voice the edit line belongs to.
    for (int v = 0; v < 2; ++v) {
        const auto& lines = source->noteLines[v];
        const int count = static_cast<int>(lines.size());
        const int begin = std::clamp(part->firstLine[v], 0, count);
        const int end = std::clamp(part->firstLine[v] + part->lineCount[v], begin, count);
        for (int s = begin; s < end; ++s) {
            const CKScoreNoteLine* written = lines[s].get();
            // Stopping early is valid only while the source lines are in tick order.
            if (written->tick > line->tick) break;
            if (written->tick != line->tick) continue;
            for (size_t e = 0; e < line->entries.size(); ++e) {
                NoteEntry& entry = line->entries[e];
                const CKScoreNote* played = edit->GetNote(entry.noteIndex);
                if (decided[e] || played == nullptr || played->matchResult == kPartialHit) continue;
                for (int w = 0; w < written->GetNoteCount(); ++w) {
                    const CKScoreNote* note = source->GetNote(written->GetNoteIndex(w));
                    // Octaves are ignored: keys 60 and 72 differ by -12, whose remainder is 0, so
                    // they match.
                    if (note == nullptr || (played->key - note->key) % 12 != 0) continue;
                    if (line->duration == written->duration) entry.matched = 1;
                    // Set even when the durations differ, so a later source note of the same pitch
                    // class cannot turn the miss into a match.
                    decided[e] = true;
                    break;
                }
            }
        }
    }
}
