// The lengths the page writes for a track's notes.
#include "engine/written_lengths.h"

#include <algorithm>

#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_track.h"

namespace notarix {

int64_t WrittenLength(const CKScoreTrack& track, const CKScoreNote& note) {
    const auto& notes = track.notes;
    auto it = std::lower_bound(notes.begin(), notes.end(), note.tick,
                               [](const auto& n, int tick) { return n->tick < tick; });
    for (; it != notes.end() && (*it)->tick == note.tick && it->get() != &note; ++it) {}
    if (it == notes.end() || it->get() != &note) return note.duration;
    const int index = static_cast<int>(it - notes.begin());
    // The grid may have moved the note's first line a little from the note's start.
    const int snap = std::max(track.GridUnit(), 1);
    int64_t end = -1;
    for (const auto& lines : track.noteLines) {
        auto line = std::lower_bound(lines.begin(), lines.end(), note.tick - snap,
                                     [](const auto& l, int tick) { return l->tick < tick; });
        // The note's first line and its tied pieces hold it; the first line after them that
        // does not ends the search of the voice.
        bool found = false;
        for (; line != lines.end(); ++line) {
            const CKScoreNoteLine& l = **line;
            if (l.IsRest()) continue;
            bool holds = false;
            for (int e = 0; e < l.GetNoteCount() && !holds; ++e) holds = l.GetNoteIndex(e) == index;
            if (holds) {
                found = true;
                end = std::max<int64_t>(end, int64_t{l.tick} + l.duration);
            } else if (found || l.tick > note.tick + snap) {
                break;
            }
        }
    }
    return end > note.tick ? end - note.tick : note.duration;
}

}  // namespace notarix
