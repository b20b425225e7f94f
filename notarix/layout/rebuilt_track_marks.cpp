// Layout: what a transposition rebuild carries over to a track's new notes and note lines.
#include "layout/rebuilt_track_marks.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "score/base_track.h"
#include "score/score_marks.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_track.h"

namespace {

constexpr uint32_t kKeyBoundMarkB = 0x40 | 0x80;
constexpr uint32_t kFixedMarkD = 0x200;
constexpr uint32_t kPedalMarkA = ScoreMark::kPedalDown | ScoreMark::kPedalUp;
constexpr int kCompared = 9;
constexpr int kStartBack = 15;

int64_t Distance(int a, int b) { return std::llabs(int64_t{a} - b); }

}  // namespace

NoteLineOffsets RememberNoteLineOffsets(const CKScoreTrack& track) {
    NoteLineOffsets offsets;
    // The outer index is the voice and the inner one the line's place in it, the same order in
    // which RestoreNoteLineOffsets gives the spans back.
    for (int v = 0; v < 2; ++v) {
        offsets[v].reserve(track.noteLines[v].size());
        for (const auto& line : track.noteLines[v]) offsets[v].push_back(DrawnSyllable(track, *line));
    }
    return offsets;
}

// The draw state keys spans by a line's serial, which is why the rebuilt lines need theirs entered
// again. Old entries are cleared first, even when no remembered span replaces them. If a voice had
// 40 lines and now has 38, the last 2 spans are lost. A span with both ends at -1 gets no entry.
void RestoreNoteLineOffsets(CKScoreTrack& track, const NoteLineOffsets& offsets) {
    TrackDrawState* state = DrawStateOf(track);
    if (state == nullptr) return;
    state->syllables.clear();
    for (int v = 0; v < 2; ++v) {
        const size_t n = std::min(offsets[v].size(), track.noteLines[v].size());
        for (size_t i = 0; i < n; ++i)
            if (offsets[v][i].left != -1 || offsets[v][i].right != -1)
                state->syllables[track.noteLines[v][i]->serial] = offsets[v][i];
    }
}

void ReattachMarksToNotes(CKBaseTrack& track) {
    const auto& notes = track.notes;
    const int count = static_cast<int>(notes.size());
    // The pedal flags the last build moved between the marks of a chord, as the song file has them.
    if (track.markCopies.size() == track.marks.size())
        for (size_t i = 0; i < track.marks.size(); ++i) {
            ScoreMark& mark = *track.marks[i];
            mark.flagsA = (mark.flagsA & ~kPedalMarkA) | (track.markCopies[i]->flagsA & kPedalMarkA);
        }
    int start = 0;
    for (auto& owned : track.marks) {
        ScoreMark* mark = owned.get();
        // Cleared before the fixed test, so a fixed mark, or one that finds no note below, ends up
        // with no note at all.
        mark->note = nullptr;
        if (mark->flagsD & kFixedMarkD) continue;
        const int t = mark->startTick;
        const bool keyBound = (mark->flagsB & kKeyBoundMarkB) != 0;
        // A note ending exactly at the mark's tick is out: with tick 480 and duration 240 it
        // serves a mark at 719, not at 720. The sum is taken in 64 bits so that it cannot
        // overflow.
        const auto considered = [&](int i) {
            const CKScoreNote* n = notes[i].get();
            return int64_t{n->tick} + n->duration - t > 0 && (!keyBound || n->key == mark->value);
        };
        // Only a strictly nearer later note rejects c, so on a tie the earlier note wins. For a
        // mark at 500, a long note at 0 loses to one at 480.
        const auto nearest = [&](int c) {
            for (int j = c + 1; j < count && j <= c + kCompared; ++j)
                if (considered(j) && Distance(notes[j]->tick, t) < Distance(notes[c]->tick, t)) return false;
            return true;
        };
        int chosen = -1;
        for (int i = start; i < count && chosen < 0; ++i)
            if (considered(i) && nearest(i)) chosen = i;
        if (chosen < 0) continue;
        AttachMarkToNote(mark, notes[chosen].get());
        // After a match at 40 the next mark searches from 25. This counts on marks standing
        // roughly in time order, as notes further back are not looked at again.
        start = std::max(0, chosen - kStartBack);
    }
}
