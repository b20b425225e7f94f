// Stand-in for the record-track editing until the matching editor is merged: a played note
// takes the start and length of a reference note of its key within 60 ticks, else it is placed
// as played; no missed notes are entered.
#include <algorithm>
#include <cstdlib>

#include "engine/midi_editor.h"
#include "score/score_track.h"

namespace {

// Writes played notes and events into record tracks with a simple fixed-window match.
// AddRecordedNote looks for a reference note and passes the chosen start, length and result to
// InsertRecordNote, which returns the note's index; SetRecordedNoteLength takes such an index to
// judge the length again. Result 1 marks a length that fits its reference, 2 one that does not or
// has no reference. Events and notes are kept in tick order by binary search.
constexpr int kTolerance = 60;

// Gives null for an index outside the track list, so a reference index of -1 simply means no
// reference.
CKScoreTrack* TrackOf(const CKMidiEditor& editor, int t) {
    return t >= 0 && t < static_cast<int>(editor.tracks.size()) ? editor.tracks[t].get() : nullptr;
}

}  // namespace

int CKMidiEditor::AddRecordEvent(int t, int tick, int kind, int key, int velocity) {
    CKScoreTrack* track = TrackOf(*this, t);
    if (track == nullptr) return -1;
    auto event = std::make_unique<CKScoreEvent>();
    event->tick = std::max(tick, 0);
    event->kind = static_cast<uint8_t>(kind);
    event->data1 = static_cast<uint8_t>(key);
    event->data2 = static_cast<uint8_t>(velocity);
    event->tag1 = track->eventTag1;
    event->tag2 = track->eventTag2;
    auto& events = track->events;
    // Lands behind events of the same tick, so simultaneous events keep the order they arrived in.
    // The search needs the list to be sorted already.
    auto at = std::upper_bound(events.begin(), events.end(), event->tick,
                               [](int value, const std::unique_ptr<CKScoreEvent>& e) { return value < e->tick; });
    // Taken before the insert, which invalidates the iterator.
    const int index = static_cast<int>(at - events.begin());
    events.insert(at, std::move(event));
    return index;
}

void CKMidiEditor::MoveRecordEvent(int t, int eventIndex, int tick, int key) {
    CKScoreTrack* track = TrackOf(*this, t);
    if (track == nullptr || eventIndex < 0 || eventIndex >= static_cast<int>(track->events.size())) return;
    // The event keeps its place in the list, so a tick beyond a neighbour's would break the order
    // the binary search needs.
    track->events[eventIndex]->tick = tick;
    track->events[eventIndex]->data1 = static_cast<uint8_t>(key);
}

int CKMidiEditor::AddRecordedNote(int start, int t, int r, int length, int key, const CKScoreNote** outReference,
                                  bool freeMode) {
    if (TrackOf(*this, t) == nullptr || outReference == nullptr || length < 0) return -1;
    const CKScoreTrack* reference = TrackOf(*this, r);
    // Without a reference track a note is taken only in free mode. These early returns leave
    // outReference unwritten.
    if (reference == nullptr && !freeMode) return -1;
    *outReference = nullptr;
    if (reference != nullptr) {
        // The first note in list order within the window wins, not the nearest: with the key at
        // 100 and 150, a press at 150 takes the one at 100.
        for (const auto& note : reference->notes) {
            if (note->key == key && std::abs(note->tick - start) <= kTolerance) {
                *outReference = note.get();
                break;
            }
        }
    }
    const CKScoreNote* match = *outReference;
    if (match == nullptr) return InsertRecordNote(start, t, length, key, 2, r, 0, 0);
    const bool fits = std::abs(length - match->duration) <= kTolerance;
    // The start comes from the reference either way, the length only when it fits. For a reference
    // at 480 lasting 240, a press at 490 of length 200 is stored as 480 and 240 with result 1; one
    // of length 100 keeps 100 and gets result 2.
    return InsertRecordNote(match->tick, t, fits ? match->duration : length, key, fits ? 1 : 2, r, 0, 0);
}

void CKMidiEditor::SetRecordedNoteLength(int t, int noteIndex, int, int, const CKScoreNote* reference, int length) {
    CKScoreTrack* track = TrackOf(*this, t);
    if (track == nullptr || noteIndex < 0 || noteIndex >= static_cast<int>(track->notes.size())) return;
    CKScoreNote& note = *track->notes[noteIndex];
    // A negative length becomes 0 before it is compared, so a short reference of up to 60 ticks
    // still fits it.
    length = std::max(length, 0);
    // Without a reference the played length is kept and the result is 2. The start is not touched
    // here.
    const bool fits = reference != nullptr && std::abs(length - reference->duration) <= kTolerance;
    note.duration = fits ? reference->duration : length;
    note.matchResult = fits ? 1 : 2;
}

int CKMidiEditor::InsertRecordNote(int start, int t, int length, int key, int result, int, int, int) {
    CKScoreTrack* track = TrackOf(*this, t);
    if (track == nullptr) return -1;
    auto note = std::make_unique<CKScoreNote>();
    note->tick = start;
    note->duration = length;
    note->key = static_cast<uint8_t>(key);
    note->velocity = 100;
    note->matchResult = result;
    auto& notes = track->notes;
    auto at = std::upper_bound(notes.begin(), notes.end(), start,
                               [](int value, const std::unique_ptr<CKScoreNote>& n) { return value < n->tick; });
    // Inserting pushes later notes up by one, so an index held for a note behind this one no
    // longer points to it.
    const int index = static_cast<int>(at - notes.begin());
    // Records the place at insertion time; notes shifted by this insert do not get theirs updated
    // here.
    note->insertIndex = index;
    notes.insert(at, std::move(note));
    return index;
}

// Answers -1, the value for no missed note entered.
int CKMidiEditor::AddMissedNotes(int, int, int) { return -1; }

int CKMidiEditor::QuantizeTick(int tick) const { return tick; }

int CKMidiEditor::HandTrackIndex(int hand) const {
    if (hand < 0 || hand >= static_cast<int>(auxList.size())) return -1;
    return auxList[hand];
}

void CKMidiEditor::MatchLastRecordedNote(int, int) {}

void CKMidiEditor::RemoveEmptyNotes(CKScoreTrack*, int) {}

CKScoreTrack* CKMidiEditor::NewRecordTrack(const char* name) {
    auto track = std::make_unique<CKScoreTrack>(this);
    track->SetName(name);
    track->voice = 8;
    track->eventTag1 = 0;
    track->eventTag2 = 0;
    track->UpdateEventRange(-1);
    // Keeps the song record's track count in step with the list.
    if (scoreData) ++scoreData->trackCount;
    tracks.push_back(std::move(track));
    return tracks.back().get();
}

void CKMidiEditor::ResetTrackCursors() {}

void CKMidiEditor::ClearPlayedRecords() {}

// Keeps no record, so there is no index to return.
int CKMidiEditor::AddPlayedRecord(int, int, int, int) { return -1; }

int CKMidiEditor::ScorePlayedNote(int, CKScoreNote*) { return 0; }
