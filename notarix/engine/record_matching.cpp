// Matching played notes with the reference track: by start, by overlap, missed reference notes
// and the scores of the reference-display edit method.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/midi_editor.h"
#include "engine/record_units.h"
#include "engine/written_lengths.h"
#include "midi/debug_trace.h"
#include "midi/score_data.h"
#include "score/score_note.h"
#include "score/score_part.h"
#include "score/score_track.h"

using notarix::HoldsNoteAt;
using notarix::kMatchFallbackTolerance;
using notarix::MarkerRangeAt;
using notarix::NoteEnd;

namespace {

// Tick constants at 120 ticks per quarter.
constexpr int kOverlapBackStep = 5;
constexpr int kChordSpread = 10;  // notes this close after a chord's first are of its chord
constexpr int kOverlapPercent = 20;
constexpr int kFullScore = 100;
constexpr int kLowestScore = 10;
constexpr int kQuarter = 120;

// A measure the song rests through; one whose first voice rests under a note of the second is not.
bool InWholeRestMeasure(const CKScoreTrack* track, int tick) {
    int index = -1;
    const CKScorePart* part = track->GetPartAtTick(tick, &index, true);
    if (part == nullptr || index < 0 || !track->IsPartWholeRest(index)) return false;
    const auto& notes = track->notes;
    const auto first = std::lower_bound(notes.begin(), notes.end(), part->startTick,
                                        [](const auto& note, int from) { return note->tick < from; });
    return first == notes.end() || (*first)->tick >= part->startTick + part->length;
}

// Whether the record answers the reference note or marks it missed already: a note linked to it
// or to a note of its key that starts with it (one press answers a doubled note), or its missed
// mark. A press answers only those, however many repeats of its key it sounds over. Notes far
// before it are not looked at.
bool IsAnswered(const CKScoreTrack* record, const CKScoreNote* reference, int reach) {
    for (auto it = record->notes.rbegin(); it != record->notes.rend(); ++it) {
        const CKScoreNote* note = it->get();
        if (note->tick < reference->tick - reach) break;
        const CKScoreNote* linked = note->referenceNote;
        if (linked != nullptr && linked->key == reference->key && linked->tick == reference->tick) return true;
        if (note->matchResult == kMatchMissed && note->tick == reference->tick && note->key == reference->key)
            return true;
    }
    return false;
}

// The first note of the track that starts after the tick.
auto FirstAfter(const CKScoreTrack& track, int tick) {
    return std::upper_bound(track.notes.begin(), track.notes.end(), tick,
                            [](int at, const auto& note) { return at < note->tick; });
}

// The lengths of the notes of the reference's key that the tracks strike with it, as the file
// plays them and as the page writes them (a key struck again inside a held chord pairs its
// note-offs otherwise on the page); the reference's own when they strike none.
std::vector<int> LengthsStruckWith(const std::vector<const CKScoreTrack*>& tracks, const CKScoreNote& reference) {
    std::vector<int> lengths;
    for (const CKScoreTrack* track : tracks) {
        auto it = std::lower_bound(track->notes.begin(), track->notes.end(), reference.tick,
                                   [](const auto& note, int at) { return note->tick < at; });
        for (; it != track->notes.end() && (*it)->tick == reference.tick; ++it) {
            if ((*it)->key != reference.key) continue;
            lengths.push_back((*it)->duration);
            const int64_t written = notarix::WrittenLength(*track, **it);
            if (written != (*it)->duration && written <= INT32_MAX) lengths.push_back(static_cast<int>(written));
        }
    }
    if (lengths.empty()) lengths.push_back(reference.duration);
    return lengths;
}

}  // namespace

int CKMidiEditor::MatchTolerance() const {
    const int unit = UnitOf(timeForMatch);
    return unit > 0 ? unit : ScaledTicks(kMatchFallbackTolerance);
}

int CKMidiEditor::FindReferenceNote(int r, const CKScoreTrack* record, int start, int key, bool inMarker,
                                    bool* consulted) {
    *consulted = false;
    const CKScoreTrack* reference = TrackAt(r);
    if (reference == nullptr) return -1;
    ReadTimeSignature(start);
    int tolerance = MatchTolerance();
    if (inMarker) tolerance /= 2;
    *consulted = true;
    if (InWholeRestMeasure(reference, start)) return -1;
    TrackCursors& cursors = Cursors(r);
    DebugTrace("Find Start Idx = %d", cursors.reference);
    const auto& notes = reference->notes;
    const int count = static_cast<int>(notes.size());
    // The notes of a chord come in any order: the scan goes back over the notes of the chord
    // the cursor last passed (a chord the file rolls spreads its notes a few ticks), within the
    // tolerance, of which it takes only those not in the record yet.
    int from = std::clamp(cursors.reference, 0, count);
    const int32_t chordTick = from > 0 ? notes[from - 1]->tick : 0;
    const int32_t rolledFrom = chordTick - ScaledTicks(kChordSpread);
    while (from > 0 && notes[from - 1]->tick >= rolledFrom && notes[from - 1]->tick > start - tolerance) --from;
    // Of repeats of the key within the tolerance the press answers the one it is as late for as
    // the player's last answering press was: the one before may have been left out, and a player
    // steadily late comes nearer the next repeat than the own one. The first press answers the
    // earliest.
    const auto drift = [&](int i) { return std::abs(start - notes[i]->tick - cursors.lateness.value_or(0)); };
    int chosen = -1;
    for (int i = from; i < count; ++i) {
        const CKScoreNote* note = notes[i].get();
        if (note->tick > start + tolerance) break;
        // A whole unit away is the next place on the match grid, no longer this note's.
        if ((inMarker || note->key == key) && std::abs(note->tick - start) < tolerance &&
            (i >= cursors.reference || !HoldsNoteAt(record, note->tick, inMarker ? -1 : note->key))) {
            if (chosen < 0 || (cursors.lateness && drift(i) < drift(chosen))) chosen = i;
        }
    }
    if (chosen >= 0) {
        cursors.reference = std::max(cursors.reference, chosen + 1);
        cursors.lateness = start - notes[chosen]->tick;
    }
    return chosen;
}

int CKMidiEditor::OffRhythmReach() const { return std::max(ScaledTicks(kQuarter), MatchTolerance()); }

const CKScoreNote* CKMidiEditor::FindOffRhythmReference(int r, const CKScoreTrack* record, int start, int key) {
    const CKScoreTrack* reference = TrackAt(r);
    if (reference == nullptr || record == nullptr) return nullptr;
    const int reach = OffRhythmReach();
    const auto& notes = reference->notes;
    // Song notes still sounding at the press may have started long before it.
    auto it = std::lower_bound(notes.begin(), notes.end(), int64_t{start} - ScaledTicks(notarix::kLongestHeldNote),
                               [](const auto& note, int64_t from) { return note->tick < from; });
    // A press on time for a song note of another key is a wrong key for it, not a later note played early.
    const int tolerance = MatchTolerance();
    bool onTimeForOther = false;
    for (auto other = it; other != notes.end() && (*other)->tick < int64_t{start} + tolerance; ++other) {
        const CKScoreNote* note = other->get();
        if (note->key != key && std::abs(note->tick - start) < tolerance && !IsAnswered(record, note, reach))
            onTimeForOther = true;
    }
    const CKScoreNote* nearest = nullptr;
    for (; it != notes.end() && (*it)->tick <= int64_t{start} + reach; ++it) {
        const CKScoreNote* note = it->get();
        if (note->key != key) continue;
        const bool sounding = note->tick <= start && NoteEnd(note) > start;
        const bool near = sounding || (std::abs(note->tick - start) <= reach && (note->tick < start || !onTimeForOther));
        if (!near || IsAnswered(record, note, reach)) continue;
        if (nearest == nullptr || std::abs(note->tick - start) < std::abs(nearest->tick - start)) nearest = note;
    }
    return nearest;
}

std::vector<const CKScoreTrack*> CKMidiEditor::KeyboardTracks(int r) const {
    std::vector<const CKScoreTrack*> tracks;
    if (const CKScoreTrack* own = TrackAt(r)) tracks.push_back(own);
    // Both hands on one keyboard: the other hand's staff is played on the same keys.
    const bool handTrack = r >= 0 && (HandTrackIndex(0) == r || HandTrackIndex(1) == r);
    if (handTrack && (editMode == 3 || editMode == 7)) {
        for (int hand = 0; hand < 2; ++hand) {
            const int other = HandTrackIndex(hand);
            if (other != r && other >= 0 && RecordPosition(other) < 0 && TrackAt(other) != nullptr)
                tracks.push_back(TrackAt(other));
        }
    }
    return tracks;
}

bool CKMidiEditor::HeldAsWritten(int r, const CKScoreNote* reference, int length, int tolerance) const {
    if (reference == nullptr) return false;
    const std::vector<const CKScoreTrack*> tracks = KeyboardTracks(r);
    // The notes of the key struck with it, and the song's next strike of the key while they sound.
    const std::vector<int> lengths = LengthsStruckWith(tracks, *reference);
    const int longest = *std::max_element(lengths.begin(), lengths.end());
    int64_t restrike = int64_t{reference->tick} + longest;
    for (const CKScoreTrack* track : tracks) {
        for (auto it = FirstAfter(*track, reference->tick); it != track->notes.end() && (*it)->tick < restrike; ++it)
            if ((*it)->key == reference->key) restrike = (*it)->tick;
    }
    for (int held : lengths) {
        held = static_cast<int>(std::min<int64_t>(held, restrike - reference->tick));
        if (std::abs(length - held) <= tolerance) return true;
    }
    return false;
}

int64_t CKMidiEditor::SoundingLength(int r, const CKScoreNote* reference) const {
    if (reference == nullptr) return 0;
    const std::vector<const CKScoreTrack*> tracks = KeyboardTracks(r);
    const std::vector<int> lengths = LengthsStruckWith(tracks, *reference);
    const int longest = *std::max_element(lengths.begin(), lengths.end());
    // No held note is followed past the longest one the recorder keeps.
    const int64_t reach = int64_t{reference->tick} + std::max(longest, ScaledTicks(notarix::kLongestHeldNote));
    std::vector<std::pair<int, int>> later;  // start, end
    for (const CKScoreTrack* track : tracks) {
        for (auto it = FirstAfter(*track, reference->tick); it != track->notes.end() && (*it)->tick < reach; ++it)
            if ((*it)->key == reference->key) later.emplace_back((*it)->tick, NoteEnd(it->get()));
    }
    std::sort(later.begin(), later.end());
    int64_t soundsUntil = int64_t{reference->tick} + longest;
    for (const auto& [start, end] : later)
        if (start < soundsUntil) soundsUntil = std::max<int64_t>(soundsUntil, end);
    return soundsUntil - reference->tick;
}

const CKScoreNote* CKMidiEditor::NearestReferenceNote(int r, int key, int tick) const {
    const CKScoreTrack* reference = TrackAt(r);
    if (reference == nullptr) return nullptr;
    const int tolerance = MatchTolerance();
    const auto& notes = reference->notes;
    auto it = std::lower_bound(notes.begin(), notes.end(), int64_t{tick} - tolerance,
                               [](const auto& note, int64_t from) { return note->tick < from; });
    const CKScoreNote* nearest = nullptr;
    for (; it != notes.end() && (*it)->tick <= int64_t{tick} + tolerance; ++it) {
        if ((*it)->key != key || std::abs((*it)->tick - tick) >= tolerance) continue;
        if (nearest == nullptr || std::abs((*it)->tick - tick) < std::abs(nearest->tick - tick)) nearest = it->get();
    }
    return nearest;
}

const CKScoreNote* CKMidiEditor::FindOverlappingReference(int r, int start, int length, int key, bool inMarker) {
    const CKScoreTrack* reference = TrackAt(r);
    if (reference == nullptr) return nullptr;
    ReadTimeSignature(start);
    int tolerance = MatchTolerance();
    if (inMarker) tolerance /= 2;
    if (InWholeRestMeasure(reference, start) || length <= 0) return nullptr;
    TrackCursors& cursors = Cursors(r);
    const int count = static_cast<int>(reference->notes.size());
    for (int i = std::max(cursors.previousReference - kOverlapBackStep, 0); i < count; ++i) {
        const CKScoreNote* note = reference->notes[i].get();
        if (note->tick > start + tolerance) break;
        if (!inMarker && note->key != key) continue;
        const int64_t overlap = int64_t{std::min(NoteEnd(note), start + length)} - std::max(note->tick, start);
        int64_t percent = overlap * 100 / length;
        if (note->duration > 0) percent = std::max(percent, overlap * 100 / note->duration);
        if (percent <= kOverlapPercent) continue;
        if (i >= cursors.reference) {
            cursors.previousReference = cursors.reference;
            cursors.reference = i + 1;
        }
        return note;
    }
    return nullptr;
}

void CKMidiEditor::MatchByOverlap(CKScoreTrack* track, CKScoreNote* note, int r) {
    // A missed mark stands for a note nobody played: shortened or stretched, it stays missed.
    if (note == nullptr || note->matchResult == kMatchHit || note->matchResult == kMatchMissed) return;
    const int halfUnit = UnitOf(timeForMatch) / 2;
    const CKScoreNote* reference = FindOverlappingReference(r, note->tick, note->duration, note->key,
                                                            MarkerRangeAt(track, note->tick) != nullptr);
    // A note linked to its song note keeps it: the overlap may reach the note before.
    if (reference == nullptr || (note->referenceNote != nullptr && reference != note->referenceNote)) return;
    // Held to the end of the key's sounding, the song's later strikes of it left out, is held too.
    const bool close = std::abs(note->tick - reference->tick) <= halfUnit &&
                       (std::abs(note->duration - reference->duration) <= halfUnit ||
                        std::llabs(note->duration - SoundingLength(r, reference)) <= halfUnit ||
                        HeldAsWritten(r, reference, note->duration, halfUnit));
    note->matchResult = close ? kMatchHit : kMatchPartial;
    note->referenceNote = reference;
}

void CKMidiEditor::MatchLastRecordedNote(int t, int r) {
    CKScoreTrack* track = TrackAt(t);
    if (track == nullptr || track->notes.empty()) return;
    // The last note and the notes still sounding when it began (a final chord, a held voice):
    // no note after them closes their gaps.
    const int lastStart = track->notes.back()->tick;
    for (auto it = track->notes.rbegin(); it != track->notes.rend(); ++it) {
        CKScoreNote* note = it->get();
        if (note != track->notes.back().get() && NoteEnd(note) <= lastStart) continue;
        if (lastStart - note->tick > ScaledTicks(notarix::kLongestHeldNote)) break;
        // A missed mark stands for a note nobody played: it never becomes a hit.
        if (note->matchResult == kMatchHit || note->matchResult == kMatchMissed) continue;
        if (!OnBeat(NoteEnd(note))) note->duration = NextBeat(NoteEnd(note)) - note->tick;
        const CKScoreNote* reference = FindOverlappingReference(r, note->tick, note->duration, note->key,
                                                                MarkerRangeAt(track, note->tick) != nullptr);
        if (reference == nullptr || (note->referenceNote != nullptr && reference != note->referenceNote)) continue;
        const bool same = reference->tick == note->tick && reference->duration == note->duration;
        note->matchResult = same ? kMatchHit : kMatchPartial;
        note->referenceNote = reference;
    }
}

int CKMidiEditor::AddMissedNotes(int t, int r, int clock) {
    const CKScoreTrack* reference = TrackAt(r);
    CKScoreTrack* track = TrackAt(t);
    if (reference == nullptr || track == nullptr) return -1;
    TrackCursors& cursors = Cursors(r);
    if (clock < cursors.lastMissedClock) {
        cursors.reference = cursors.previousReference = cursors.missed = 0;
        cursors.lateness.reset();
    }
    const int64_t due = int64_t{clock} - ScaledTicks(notarix::kMissedLag);
    const int count = static_cast<int>(reference->notes.size());
    const int reach = OffRhythmReach();
    int first = -1;
    // The cursor stays at the first note still sounding, so that a note held under shorter ones
    // is marked once it has ended. A note is marked only once the reach after its start has passed
    // too: a press of its key that late still plays it, in the wrong rhythm.
    bool sounding = false;
    for (int i = std::max(cursors.missed, 0); i < count && reference->notes[i]->tick < due; ++i) {
        const CKScoreNote* missed = reference->notes[i].get();
        if (std::max<int64_t>(NoteEnd(missed), int64_t{missed->tick} + reach) > due) {
            sounding = true;
            continue;
        }
        if (!IsAnswered(track, missed, reach)) {
            const int index = InsertRecordNote(missed->tick, t, missed->duration, missed->key, kMatchMissed, -1, 0, 0);
            if (editMethod && index >= 0) {
                CKScoreNote* entered = track->notes[index].get();
                entered->practiceScore = ScorePlayedNote(t, entered);
            }
            if (first < 0) first = missed->tick;
        }
        if (!sounding) cursors.missed = i + 1;
    }
    cursors.lastMissedClock = clock;
    return first;
}

int CKMidiEditor::AddPlayedRecord(int t, int start, int length, int key) {
    const int position = RecordPosition(t);
    if (recordTrackCount <= 0 || position < 0) return -1;
    auto record = std::make_unique<PlayedNoteRecord>();
    record->time = scoreData != nullptr ? scoreData->TickToTime(start) : -1;
    record->start = start;
    record->length = length;
    record->key = static_cast<uint8_t>(std::clamp(key, 0, 127));
    played_[position].push_back(std::move(record));
    return static_cast<int>(played_[position].size()) - 1;
}

int CKMidiEditor::ScorePlayedNote(int t, CKScoreNote* note) {
    const int position = RecordPosition(t);
    if (position < 0 || note == nullptr) return -1;
    const int tolerance = MatchTolerance();
    auto& records = played_[position];
    for (size_t i = static_cast<size_t>(std::max(playedCursor_[position], 0)); i < records.size(); ++i) {
        PlayedNoteRecord& record = *records[i];
        if (record.start < note->tick - tolerance) continue;
        if (record.start > note->tick + tolerance) return 0;
        if ((record.key - note->key) % 12 != 0) continue;
        record.note = note;
        playedCursor_[position] = static_cast<int32_t>(i + 1);
        return NoteLengthScore(note, &record);
    }
    return 0;
}

int CKMidiEditor::NoteLengthScore(const CKScoreNote* note, const PlayedNoteRecord* record) const {
    if (note == nullptr || record == nullptr) return 0;
    const int unit = UnitOf(delayForMatch);
    const int64_t diff = std::llabs(int64_t{record->length} - note->duration);
    if (diff <= unit) return kFullScore;
    if (note->duration <= 0) return kLowestScore;
    const int64_t score = kFullScore - (diff - unit) * 100 / note->duration;
    return static_cast<int>(std::max<int64_t>(score, kLowestScore));
}
