// Counters that practice evaluation reads from a track's notes.
#include "midi/score_data.h"
#include "score/base_track.h"

namespace {

constexpr int kHit = 1;
constexpr int kPartialHit = 3;
constexpr int kGroupedResult = 4;
// Score from which a partial hit counts as a hit.
constexpr int kPartialHitScore = 80;

}  // namespace

// Answers 0 for a track without notes and leaves both outputs alone; either pointer may be null
// when the caller wants one bound only.
int CKBaseTrack::GetNoteTickRange(int* from, int* to) const {
    if (notes.empty()) return 0;
    const ScoreData* song = GetScoreData();
    // Without a song the lead-in is a 32nd note worked out from the quarter: 480 ticks give 480 *
    // 4 / 32 = 60.
    const int baseUnit = song != nullptr ? song->TicksPerBaseUnit() : TicksPerQuarter() * 4 / 32;
    const CKScoreNote& first = *notes.front();
    const CKScoreNote& last = *notes.back();
    if (from != nullptr) *from = first.tick - baseUnit;
    if (to != nullptr) *to = last.tick + last.duration;
    return 1;
}

int CKBaseTrack::CountNotesInRange(int from, int to) const {
    int count = 0;
    for (const auto& note : notes) {
        // Stopping here relies on the notes being in tick order; a note exactly on from or to is
        // counted.
        if (note->tick > to) break;
        if (note->tick >= from) ++count;
    }
    return count;
}

int CKBaseTrack::CountNotesByMatch(int result) const {
    int count = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        const CKScoreNote& note = *notes[i];
        if (note.matchResult != result) continue;
        // Neighbours sharing a nonzero group count once: result-4 notes with groups 5, 5, 0, 0
        // give 3, since group 0 joins nothing.
        if (result == kGroupedResult && i > 0 && note.matchGroup != 0 && note.matchGroup == notes[i - 1]->matchGroup)
            continue;
        ++count;
    }
    return count;
}

int CKBaseTrack::CountHitNotes() const {
    int count = 0;
    for (const auto& note : notes) {
        if (note->matchResult == kHit || (note->matchResult == kPartialHit && note->practiceScore >= kPartialHitScore))
            ++count;
    }
    return count;
}

bool CKBaseTrack::IsPartWholeRest(int p) const {
    const CKScorePart* part = GetPart(p);
    if (part == nullptr || part->lineCount[0] != 1) return false;
    const CKScoreNoteLine* line = GetNoteLine(part->firstLine[0], 0);
    return line != nullptr && (line->flags & kNoteLineFlagWhole) != 0;
}
