// Played notes become record-track notes: placed on the grid, checked against their neighbours
// and inserted.
#include <algorithm>
#include <cstdlib>

#include "engine/midi_editor.h"
#include "engine/record_units.h"
#include "midi/debug_trace.h"
#include "midi/score_data.h"
#include "score/score_note.h"
#include "score/score_track.h"

using notarix::HoldsNoteAt;
using notarix::kMatchFallbackTolerance;
using notarix::MarkerRangeAt;
using notarix::NoteEnd;
using notarix::RoundToUnit;

namespace {

// Tick constants at 120 ticks per quarter.
constexpr int kMarkerTolerance = 30;
constexpr int kMarkerGrowTolerance = 15;
constexpr int kTripletTolerance = 8;
constexpr int kFineTripletTolerance = 2;

constexpr int kMarkerVelocity = 127;
constexpr int kPlayedVelocity = 100;
constexpr int kChordLookBack = 5;

// A note that answers a song note: a hit, or a press of its key still growing or off in rhythm.
// The neighbour rules keep such a new note where the song has it.
bool IsMatched(const CKScoreNote* note) {
    return note->matchResult == kMatchHit || (note->referenceNote != nullptr && note->matchResult != kMatchMissed);
}

// A press of the right key near its song note is at worst off in rhythm.
int PlayedResult(bool hit, const CKScoreNote* reference) {
    return hit ? kMatchHit : reference != nullptr ? kMatchPartial : kMatchWrong;
}

// Ticks from a start to the grid point nearest the played end; a note shorter than half a unit
// still reaches the next grid point. The played length without a unit.
int LengthToGrid(const CKMidiEditor& editor, int start, int playedEnd, int unit) {
    if (unit <= 0) return std::max(playedEnd - start, 0);
    int end = editor.RoundToGrid(playedEnd, unit);
    if (end <= start) end = editor.RoundToGrid(start + unit, unit);
    return end - start;
}

}  // namespace

int CKMidiEditor::AddRecordedNote(int start, int t, int r, int length, int key, const CKScoreNote** outReference,
                                  bool freeMode) {
    CKScoreTrack* track = TrackAt(t);
    if (track == nullptr || outReference == nullptr || length < 0) return -1;
    const int tripletTolerance = delayForMatch == 8 || delayForMatch == 16 ? ScaledTicks(kTripletTolerance)
                                 : delayForMatch == 32                    ? ScaledTicks(kFineTripletTolerance)
                                                                          : 0;
    const int tripletStart = TripletStart(start, tripletTolerance);
    const int tripletLength = TripletLength(length, tripletTolerance);
    if (editMethod) {
        ReadTimeSignature(start);
        return AddPlayedRecord(t, start, length, key);
    }
    const bool inMarker = MarkerRangeAt(track, start) != nullptr;
    bool consulted = false;
    const int referenceIndex = FindReferenceNote(r, track, start, key, inMarker, &consulted);
    if (!consulted && !freeMode) return -1;
    *outReference = nullptr;
    const CKScoreNote* reference = referenceIndex >= 0 ? TrackAt(r)->GetNote(referenceIndex) : nullptr;
    int newStart = start;
    bool hit = false;
    if (reference != nullptr) {
        if (HoldsNoteAt(track, reference->tick, key)) return -1;
        const int d = UnitOf(delayForMatch);
        const int fallback = ScaledTicks(kMatchFallbackTolerance);
        const int tolerance = inMarker ? ScaledTicks(kMarkerTolerance) : d > 0 ? d : fallback;
        // The reference was found within the match tolerance of the played start: the level allows
        // that much early or late play, so the note starts where the song's note does.
        newStart = reference->tick;
        if (std::abs(length - reference->duration) <= tolerance || HeldAsWritten(r, reference, length, tolerance)) {
            // A hit takes the song's own value: rounded to the level's unit, a note shorter than
            // half of it would vanish and a longer one would run into the next.
            hit = true;
            length = reference->duration;
        } else if (length != 0) {
            length = RoundToUnit(length, tolerance);
            if (length == 0) length = tolerance;
        }
        *outReference = reference;
    } else {
        // No song note gives the value: the note is written as played, from grid point to grid
        // point counted from the measure start; played just after the last note, it follows it.
        newStart = RoundToGrid(start, UnitOf(quantizingUnit));
        const int lastEnd = Cursors(t).lastRecordedEnd;
        if (start >= lastEnd && start - lastEnd < std::abs(newStart - start)) newStart = lastEnd;
        length = LengthToGrid(*this, newStart, start + length, UnitOf(durationUnit));
    }
    Cursors(t).lastRecordedEnd = newStart + length;
    DebugTrace(">>>>>> %d %d Add Note %d : (%d, %d, %d) === %d", t, ticksPerBeat, key, newStart, length,
               newStart + length, hit ? 1 : 0);
    // The right key played out of time plays its song note in the wrong rhythm; it stays where
    // it was played.
    const CKScoreNote* offRhythm =
        reference == nullptr && !inMarker && !freeMode ? FindOffRhythmReference(r, track, start, key) : nullptr;
    if (offRhythm != nullptr)
        return InsertRecordNote(newStart, t, length, key, kMatchPartial, r, tripletStart, tripletLength, offRhythm);
    return InsertRecordNote(newStart, t, length, key, PlayedResult(hit, reference), r, tripletStart, tripletLength,
                            reference);
}

void CKMidiEditor::SetRecordedNoteLength(int t, int noteIndex, int start, int key, const CKScoreNote* reference,
                                         int length, int r) {
    length = std::max(length, 0);
    if (editMethod) {
        const int position = RecordPosition(t);
        if (position < 0 || noteIndex < 0 || noteIndex >= static_cast<int>(played_[position].size())) return;
        PlayedNoteRecord& record = *played_[position][noteIndex];
        record.length = length;
        if (record.note != nullptr) record.note->practiceScore = NoteLengthScore(record.note, &record);
        DebugTrace(">>>>>> Modify Note Point %d : (%d) == %d", key, length,
                   record.note != nullptr ? record.note->duration : 0);
        return;
    }
    CKScoreTrack* track = TrackAt(t);
    CKScoreNote* note = track != nullptr ? track->GetNote(noteIndex) : nullptr;
    if (note == nullptr) return;
    bool hit = false;
    if (reference != nullptr) {
        const int d = UnitOf(delayForMatch);
        int tolerance = d > 0 ? d : ScaledTicks(kMatchFallbackTolerance);
        if (MarkerRangeAt(track, start) != nullptr) tolerance = ScaledTicks(kMarkerGrowTolerance);
        if (std::abs(length - reference->duration) <= tolerance || HeldAsWritten(r, reference, length, tolerance)) {
            length = reference->duration;
            hit = true;
        } else {
            // A press is never rounded away, as at its start.
            length = std::max(RoundToUnit(length, d), std::max(d, 1));
        }
        DebugTrace(">>>>>> Set Note Delay1 %d : (%d) == %d", key, length, hit ? 1 : 0);
    } else {
        length = LengthToGrid(*this, note->tick, start + length, UnitOf(durationUnit));
        DebugTrace(">>>>>> Set Note Delay2 %d : (%d)", key, length);
    }
    note->duration = length;
    // A press linked to its song note off in rhythm (or by overlap) stays linked as it grows.
    note->matchResult = reference == nullptr && note->referenceNote != nullptr ? kMatchPartial
                                                                               : PlayedResult(hit, reference);
    if (reference != nullptr) note->referenceNote = reference;
    Cursors(t).lastRecordedEnd = note->tick + length;
}

int CKMidiEditor::InsertRecordNote(int start, int t, int length, int key, int result, int r, int tripletStart,
                                   int tripletLength, const CKScoreNote* reference) {
    CKScoreTrack* track = TrackAt(t);
    if (track == nullptr) return -1;
    auto note = std::make_unique<CKScoreNote>();
    note->key = static_cast<uint8_t>(std::clamp(key, 0, 127));
    note->tick = start;
    note->duration = length;
    note->time = scoreData != nullptr ? scoreData->TickToTime(start) : -1;
    note->work1 = tripletStart;
    note->work2 = tripletLength;
    note->velocity = kPlayedVelocity;
    if (const MarkerRange* range = MarkerRangeAt(track, start)) {
        note->key = static_cast<uint8_t>(std::clamp(range->key, 0, 127));
        note->velocity = kMarkerVelocity;
    }
    track->SpellPlayedNote(note.get());
    note->matchResult = result;
    note->referenceNote = reference;

    std::vector<CKScoreNote*> changed;
    if (!ApplyNeighbourRules(track, note.get(), r, &changed)) return -1;
    if (r != -1 && note->duration > 0) {
        for (CKScoreNote* x : changed) MatchByOverlap(track, x, r);
        // A note linked already keeps its song note.
        if (note->referenceNote == nullptr) MatchByOverlap(track, note.get(), r);
    }

    int spanStart = 0, spanEnd = 0;
    int groupSize = RestoreTripletGroup(track, r, &spanStart, &spanEnd);
    if (groupSize == 0) groupSize = RestoreTripletPair(track, r, &spanStart, &spanEnd);
    if (groupSize > 0) {
        const int n = static_cast<int>(track->notes.size());
        CKScoreNote* first = track->notes[n - groupSize].get();
        // The note before the group is the last one to start before it (a note of the first
        // note's chord sounds with it); a hit keeps the song's start whatever sounds into it.
        const CKScoreNote* before = nullptr;
        for (int i = n - groupSize - 1; i >= 0 && before == nullptr && first->matchResult != kMatchHit; --i)
            if (track->notes[i]->tick < first->tick) before = track->notes[i].get();
        const int firstEnd = NoteEnd(first);
        if (before != nullptr && NoteEnd(before) > spanStart) {
            const int overlap = NoteEnd(before) - spanStart;
            first->tick += overlap;
            first->duration = std::max(first->duration - overlap, 0);
        } else if (before != nullptr && NoteEnd(before) < spanStart) {
            const int beat = BeatStart(firstEnd);
            first->tick = beat - RoundToUnit(beat - first->tick, UnitOf(durationUnit));
            first->duration = std::max(firstEnd - first->tick, 0);
        }
        CKScoreNote* last = track->notes.back().get();
        if (note->tick < spanEnd && BeatStart(last->tick) < BeatStart(note->tick) && last->matchResult != kMatchHit)
            last->duration = std::max(last->duration - (spanEnd - note->tick), 0);
    }

    CKScoreNote* inserted = note.release();
    track->InsertNote(inserted);
    if (track->IsDrumKit()) track->MapDrumNote(inserted->insertIndex);
    PromoteChordHits(track);
    RemoveEmptyNotes(track, 3);
    if (track->IsTabTrack()) track->ApplyTabRanges();
    if (!track->IsDrumKit()) track->ApplyFixedPositionRanges();
    for (int i = static_cast<int>(track->notes.size()) - 1; i >= 0; --i)
        if (track->notes[i].get() == inserted) return i;
    return -1;
}

bool CKMidiEditor::FillGapBefore(CKScoreNote* x, int next, bool hit, const CKScoreTrack* reference) const {
    const int xEnd = NoteEnd(x);
    // A song note that starts in the gap was left out: the gap is not X's to fill.
    if (reference != nullptr) {
        const auto& notes = reference->notes;
        const auto after = std::lower_bound(notes.begin(), notes.end(), xEnd,
                                            [](const auto& note, int tick) { return note->tick < tick; });
        if (after != notes.end() && (*after)->tick < next) next = (*after)->tick;
    }
    if (xEnd >= next) return false;
    const int e = UnitOf(durationUnit);
    const int gap = next - xEnd;
    if (hit ? gap > e : gap >= e) {
        if (OnBeat(xEnd)) return false;
        x->duration = std::min(NextBeat(xEnd), next) - x->tick;
    } else if (hit) {
        const bool sameBeat = BeatStart(next) == BeatStart(xEnd);
        x->duration = sameBeat && !OnBeat(xEnd) ? next - x->tick : std::max(x->duration, BeatStart(next) - x->tick);
    } else {
        x->duration = next - x->tick;
    }
    return true;
}

bool CKMidiEditor::ApplyNeighbourRules(CKScoreTrack* track, CKScoreNote* note, int r,
                                       std::vector<CKScoreNote*>* changed) {
    const bool hit = IsMatched(note);
    const CKScoreTrack* reference = TrackAt(r);
    auto& notes = track->notes;
    const int count = static_cast<int>(notes.size());
    for (int i = count - 1; i >= 0; --i) {
        CKScoreNote* x = notes[i].get();
        if (x->duration == 0) continue;
        const int s = note->tick;
        const int xEnd = NoteEnd(x);
        if (x->tick < s && xEnd > s) {
            if (hit && (x->matchResult == kMatchHit || x->matchResult == kMatchMissed)) continue;
            if (!hit && x->matchResult == kMatchHit) {
                note->duration -= xEnd - s;
                note->tick = xEnd;
                return note->duration > 0;
            }
            x->duration = s - x->tick;
            changed->push_back(x);
            return true;
        }
        if (xEnd <= s) {
            if (editMethod) return true;
            // The gap is the one up to the note that follows X: the new note, or a note passed
            // above that starts after X (a held note of a chord), which X must not run into.
            int next = s;
            for (int j = i + 1; j < count; ++j)
                if (notes[j]->duration > 0 && notes[j]->tick > x->tick) next = std::min(next, notes[j]->tick);
            if (FillGapBefore(x, next, hit, reference)) changed->push_back(x);
            // A note held over half of X or more is of another voice, which X's notes do not end
            // (a legato overlap is not): its gap is the one up to the first note after its end.
            const int reach = ScaledTicks(notarix::kLongestHeldNote);
            for (int k = i - 1; k >= 0 && notes[k]->tick >= s - reach; --k) {
                CKScoreNote* held = notes[k].get();
                const int heldEnd = NoteEnd(held);
                if (held->duration == 0 || 2 * (heldEnd - x->tick) < x->duration || heldEnd > s) continue;
                int heldNext = s;
                for (int j = k + 1; j < count; ++j)
                    if (notes[j]->duration > 0 && notes[j]->tick >= heldEnd) heldNext = std::min(heldNext, notes[j]->tick);
                if (FillGapBefore(held, heldNext, hit, reference)) changed->push_back(held);
            }
            return true;
        }
        // A note that starts with X or before it is a note of X's chord, or of another voice, or
        // came late from the keyboard: every press stays a note of its own.
        return true;
    }
    return true;
}

void CKMidiEditor::PromoteChordHits(CKScoreTrack* track) {
    const int n = static_cast<int>(track->notes.size());
    if (n < 3) return;
    const int tick = track->notes[n - 2]->tick;
    std::vector<CKScoreNote*> chord;
    for (int i = n - 2; i >= 0 && static_cast<int>(chord.size()) < kChordLookBack && track->notes[i]->tick == tick; --i)
        chord.push_back(track->notes[i].get());
    if (chord.size() < 2) return;
    if (std::none_of(chord.begin(), chord.end(), [](const CKScoreNote* c) { return c->matchResult == kMatchHit; }))
        return;
    for (CKScoreNote* c : chord)
        if (c->matchResult == kMatchPartial) c->matchResult = kMatchHit;
}

void CKMidiEditor::RemoveEmptyNotes(CKScoreTrack* track, int k) {
    if (track == nullptr) return;
    const int n = static_cast<int>(track->notes.size());
    if (k == -1) {
        for (int i = n - 1; i >= std::max(n - 4, 0); --i)
            if (track->notes[i]->duration == 0) track->RemoveNote(i);
    } else if (k > 0 && n - k >= 0) {
        if (track->notes[n - k]->duration == 0) track->RemoveNote(n - k);
    }
}
