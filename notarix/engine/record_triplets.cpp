// Triplets of the record-track editor: the triplet values of played notes and the restoring
// of the last notes to a triplet group or pair.
#include <algorithm>
#include <iterator>

#include "engine/midi_editor.h"
#include "engine/record_units.h"
#include "score/score_note.h"
#include "score/score_track.h"

using notarix::IsMultipleOf;
using notarix::RoundToUnit;

namespace {

// The editor keeps a note's triplet start and length in its two work fields.
int TripletEnd(const CKScoreNote* note) { return note->work1 + note->work2; }

// Snaps value to the nearest triplet position when some step back from it lies within the
// tolerance of the triplet grid; 0 when none does. The remainders repeat after at most `third`
// steps, so no later step can fit when none of those does.
int SnapByStepping(int value, int step, int third, int tolerance, int* snapped) {
    const int steps = std::min(value / step, third);
    for (int k = 0; k < steps; ++k) {
        const int r = (value - k * step) % third;
        if (r <= tolerance || third - r <= tolerance) {
            *snapped = value + RoundToUnit(r, third) - r;
            return 1;
        }
    }
    return 0;
}

// A hit matched to a song note has the song's values already.
bool HasSongValues(const CKScoreNote* note) {
    return note->matchResult == kMatchHit && note->referenceNote != nullptr;
}

void TakeTripletValues(CKScoreNote* note) {
    note->tick = note->work1;
    note->duration = note->work2;
}

}  // namespace

int CKMidiEditor::TripletStart(int start, int tolerance) const {
    const int half = ticksPerBeat / 2;
    const int third = ticksPerBeat / 3;
    int snapped = 0;
    if (half <= 0 || third <= 0) return 0;
    return SnapByStepping(start, half, third, tolerance, &snapped) ? snapped : 0;
}

int CKMidiEditor::TripletLength(int length, int tolerance) const {
    const int third = ticksPerBeat / 3;
    const int quarter = ticksPerBeat / 4;
    if (third <= 0) return 0;
    if (length < third) return third;
    int snapped = 0;
    if (quarter > 0 && SnapByStepping(length, quarter, third, tolerance, &snapped)) return snapped;
    return RoundToUnit(length, third);
}

bool CKMidiEditor::FitsInSteps(int value, int step, int unit) {
    if (unit <= 0) return false;
    // The remainders repeat after at most `unit` steps.
    const int steps = step > 0 ? std::min(value / step, unit) : 0;
    for (int k = 0; k <= steps; ++k)
        if (IsMultipleOf(value - k * step, unit)) return true;
    return false;
}

int CKMidiEditor::RestoreTripletGroup(CKScoreTrack* track, int r, int* spanStart, int* spanEnd) {
    const int n = static_cast<int>(track->notes.size());
    const int beat = ticksPerBeat;
    const int third = beat / 3;
    if (n < 4 || third <= 0) return 0;
    CKScoreNote* group[3] = {track->notes[n - 3].get(), track->notes[n - 2].get(), track->notes[n - 1].get()};
    const CKScoreNote* a1 = group[0];
    const CKScoreNote* a2 = group[1];
    if (TripletEnd(a1) % beat != third || !IsMultipleOf(a2->work2, third) ||
        !IsMultipleOf(TripletEnd(a1) - a2->work2, beat))
        return 0;
    if (std::any_of(std::begin(group), std::end(group), HasSongValues)) return 0;
    for (int k = 2; k >= 0; --k) {
        const CKScoreNote* note = group[k];
        if (note->work1 == 0 || note->work2 == 0 || note->work2 < a2->work2) return 0;
        if (k < 2 && TripletEnd(note) != group[k + 1]->work1) return 0;
    }
    for (CKScoreNote* note : group) {
        TakeTripletValues(note);
        MatchByOverlap(track, note, r);
    }
    *spanStart = group[0]->tick;
    *spanEnd = group[2]->tick + group[2]->duration;
    return 3;
}

int CKMidiEditor::RestoreTripletPair(CKScoreTrack* track, int r, int* spanStart, int* spanEnd) {
    const int n = static_cast<int>(track->notes.size());
    const int beat = ticksPerBeat;
    const int twoThirds = 2 * (beat / 3);
    if (n < 3 || twoThirds <= 0) return 0;
    CKScoreNote* b = track->notes[n - 2].get();
    CKScoreNote* a = track->notes[n - 1].get();
    if (b->work1 == 0 || b->work2 == 0 || a->work1 == 0 || a->work2 == 0) return 0;
    if (HasSongValues(a) || HasSongValues(b)) return 0;
    const int e = UnitOf(durationUnit);
    const int third = beat / 3;
    const bool longFirst = TripletEnd(b) % beat == twoThirds && b->work2 >= twoThirds &&
                           FitsInSteps(b->work2 - twoThirds, third, e);
    const bool longSecond = IsMultipleOf(a->work1 + twoThirds, beat) && a->work2 >= twoThirds &&
                            FitsInSteps(a->work2 - twoThirds, third, e);
    if (!longFirst && !longSecond) return 0;
    if (TripletEnd(b) != a->work1 || BeatStart(b->work1) != BeatStart(a->work1)) return 0;
    if (b->work2 + a->work2 >= 2 * beat || TripletEnd(a) != NextBeat(a->work1)) return 0;
    for (CKScoreNote* note : {b, a}) {
        TakeTripletValues(note);
        MatchByOverlap(track, note, r);
    }
    *spanStart = b->tick;
    *spanEnd = a->tick + a->duration;
    return 2;
}
