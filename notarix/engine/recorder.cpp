// The recorder: live note events become notes of the record tracks, grown by a 100 ms cycle.
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/notarix_engine.h"
#include "engine/record_units.h"
#include "midi/mng_meter.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

// Turns key presses and releases into notes of the record tracks. A press is given a hand and its
// start is parked in the slot of that hand and key; each recorder cycle then adds the note or
// lengthens it up to the playing position, and the release sets the final length and frees the
// slot. Note events, cycles and the closing of held notes share the slots under managerLock_.
// rtStop_ gates both the events and the thread, so a start resets the slots before it clears that
// flag.
constexpr int kBounceWindow = 10;   // ticks at 120 per quarter
constexpr int kBounceMargin = 15;   // ticks at 120 per quarter
constexpr int kCycleMs = 100;
constexpr uint8_t kOnVelocity = 100;
constexpr int kBothHands = 2;  // a hand choice: the key goes to both hands' record tracks

using Clock = std::chrono::steady_clock;

// Index of a note or event of the list: the remembered index when it still holds it, else a
// search; -1 when it is gone.
template <typename List, typename T>
int CurrentIndex(const List& list, int index, const T* item) {
    // The item is compared by address and not read, so a pointer to a note already removed from
    // the list can still be asked for. The search runs from the back, where the latest notes are.
    if (item == nullptr) return -1;
    if (index >= 0 && index < static_cast<int>(list.size()) && &*list[index] == item) return index;
    for (int i = static_cast<int>(list.size()); i-- > 0;)
        if (&*list[i] == item) return i;
    return -1;
}

}  // namespace

// Parked starts form a queue in which -1 marks a free place. A clock goes into the first free
// place and is dropped when there is none; -1 takes the front start away, so 480 followed by 600
// becomes 600 in front.
void NoteInputSlot::StorePending(int32_t clock) {
    if (clock == -1) {
        std::move(pending.begin() + 1, pending.end(), pending.begin());
        pending.back() = -1;
        return;
    }
    for (int32_t& slot : pending) {
        if (slot == -1) {
            slot = clock;
            return;
        }
    }
}

// The parked starts are left alone, so a key still held can begin a new note from the same start.
void NoteInputSlot::ForgetNote() {
    reference = nullptr;
    noteIndex = -1;
    offEventIndex = -1;
    note = nullptr;
    offEvent = nullptr;
}

// Record tracks are the last ones of the staff. With 6 tracks and a count of 2 the search covers
// indices 4 and 5, or 2 to 5 when etude pairs double the count.
int CNotarix::FindRecordTrackIndex(int hand, bool etudePairs) const {
    if (!staff_ || (hand != 0 && hand != 1) || rtTracks_[hand] == nullptr) return -1;
    const int count = static_cast<int>(staff_->tracks.size());
    int n = staff_->recordTrackCount;
    if (etudePairs && staff_->etudeMark) n *= 2;
    for (int i = std::max(count - n, 0); i < count; ++i)
        if (staff_->tracks[i].get() == rtTracks_[hand]) return i;
    return -1;
}

// Gives -1 when the hand's track is the record track itself, so a recording is not matched against
// its own notes.
int CNotarix::ReferenceTrackIndex(int hand, int recordIndex) const {
    const int r = staff_->HandTrackIndex(hand);
    return r == recordIndex ? -1 : r;
}

// Lowest song key of hand 0, or highest of hand 1, in the measure being played; -100 when there is
// no song track or measure to look at. A measure without notes gives 127 for hand 0 and 0 for hand
// 1, which moves the split so that most keys fall to the other hand.
int CNotarix::ReferenceKeyEdge(int hand, int32_t timeMs) {
    const int r = staff_->HandTrackIndex(hand);
    const CKScoreTrack* reference = staff_->TrackAt(r);
    const ScoreData* song = staff_->scoreData.get();
    if (reference == nullptr || reference == rtTracks_[hand] || song == nullptr) return -100;
    const int32_t clock = TimeToClock(timeMs < 0 ? currentTime_ : timeMs);
    if (!song->meterMap) return -100;
    const MeterEntry* entry = song->meterMap->EntryAtTick(clock);
    if (entry == nullptr || entry->ticksPerMeasure <= 0) return -100;
    const int32_t rounded = staff_->RoundToGrid(clock, staff_->UnitOf(staff_->timeForMatch));
    const int count = static_cast<int>(reference->parts.size());
    if (count == 0) return -100;
    // With a meter entry at tick 1920, 480 ticks per measure and first measure 4, tick 2500 gives
    // 580 / 480 + 4 = measure 5.
    const int measure = std::clamp((rounded - entry->startTick) / entry->ticksPerMeasure + entry->firstMeasure, 0,
                                   count - 1);
    const CKScorePart* part = reference->parts[measure].get();
    if (part == nullptr) return -100;
    int lowest = 127;
    int highest = 0;
    for (const auto& note : reference->notes) {
        if (note->tick < part->startTick || note->tick >= part->startTick + part->length) continue;
        lowest = std::min<int>(lowest, note->key);
        highest = std::max<int>(highest, note->key);
    }
    return hand == 1 ? highest : lowest;
}

// The split lies midway between the hands: a lowest key of 60 and a highest of 52 give 56, and
// MapHand sends 56 and above to hand 0. With one hand known it lies 5 keys beyond that hand's
// edge.
float CNotarix::SplitKeyAt(int32_t timeMs) {
    const int low0 = ReferenceKeyEdge(0, timeMs);
    const int high1 = ReferenceKeyEdge(1, timeMs);
    const bool has0 = low0 != -100;
    const bool has1 = high1 != -100;
    if (has0 && has1) return (low0 + high1) * 0.5f;
    if (has0) return static_cast<float>(low0 - 5);
    if (has1) return static_cast<float>(high1 + 5);
    return 60.0f;
}

// Picks the hand whose nearest song note for the key is closer in ticks, so distances of 20 and 35
// choose hand 0. The result is -1 when neither hand has one, and MapHand then falls back to the
// split key.
int CNotarix::HandExpectingKey(int key, int32_t timeMs) {
    const int32_t clock = TimeToClock(timeMs < 0 ? currentTime_ : timeMs);
    if (clock < 0) return -1;
    int distance[2] = {-1, -1};
    const CKScoreNote* nearest[2] = {nullptr, nullptr};
    for (int hand = 0; hand < 2; ++hand) {
        const int r = staff_->HandTrackIndex(hand);
        if (staff_->TrackAt(r) == rtTracks_[hand]) continue;
        nearest[hand] = staff_->NearestReferenceNote(r, key, clock);
        if (nearest[hand] != nullptr) distance[hand] = std::abs(nearest[hand]->tick - clock);
    }
    // The two staves strike the key together: one press answers both.
    if (nearest[0] != nullptr && nearest[1] != nullptr && nearest[0]->tick == nearest[1]->tick) return kBothHands;
    if (distance[0] < 0) return distance[1] < 0 ? -1 : 1;
    // Both hands expect the key equally near: the upper staff takes it.
    return distance[1] < 0 || distance[0] <= distance[1] ? 0 : 1;
}

// In mode 7 a press remembers its hand per key and the release reuses it, because the split may
// have moved in between and the release would then miss the slot that holds the start. A replay
// uses the fixed split key and does not yield kBothHands, so its result can index rtTracks_ once
// -1 is ruled out.
int CNotarix::MapHand(int hand, int key, bool on, int32_t timeMs, bool replay) {
    const int mode = realTimeEditMode.load();
    if (mode == 2) return hand == 0 ? 1 : -1;
    if (mode == 7) {
        if (hand != 0) return -1;
        if (replay) return key < splitKey.load() ? 1 : 0;
        if (!on && noteInput_.splitHand[key] != -1) return noteInput_.splitHand[key];
        int chosen = HandExpectingKey(key, timeMs);
        if (chosen < 0) chosen = key >= SplitKeyAt(timeMs) ? 0 : 1;
        if (on) noteInput_.splitHand[key] = chosen;
        return chosen;
    }
    return hand == 0 || hand == 1 ? hand : -1;
}

void CNotarix::ResetNoteInput() {
    noteInput_.log.clear();
    for (auto& hand : noteInput_.slots) {
        for (NoteInputSlot& slot : hand) slot = NoteInputSlot();
    }
    noteInput_.splitHand.fill(-1);
    noteInput_.firstChangedTick = 0;
}

// A held note then grows by the rules for notes without a song note, and a following press cannot
// count as a bounce, since that needs the last release's reference.
void CNotarix::ForgetReferenceNotes() {
    for (auto& hand : noteInput_.slots) {
        for (NoteInputSlot& slot : hand) {
            slot.reference = nullptr;
            slot.lastRelease.reference = nullptr;
        }
    }
}

void CNotarix::OnNoteEvent(int hand, int key, bool on, int32_t timeMs) {
    if (rtStop_.load() || key < 0 || key > 127 || !staff_) return;
    ScopedLock lock(&managerLock_);
    hand = MapHand(hand, key, on, timeMs, false);
    if (hand == kBothHands) {
        HandNoteEvent(0, key, on, timeMs);
        HandNoteEvent(1, key, on, timeMs);
        return;
    }
    HandNoteEvent(hand, key, on, timeMs);
}

void CNotarix::HandNoteEvent(int hand, int key, bool on, int32_t timeMs) {
    if (hand < 0 || hand > 1 || rtTracks_[hand] == nullptr) return;
    const int t = FindRecordTrackIndex(hand, true);
    if (t < 0) return;
    const int r = ReferenceTrackIndex(hand, t);
    const int32_t clock = TimeToClock(timeMs < 0 ? currentTime_ : timeMs);
    // The log keeps the unquantized clock, with a MIDI status byte whose channel is the hand: 0x91
    // is a press of hand 1.
    noteInput_.log.push_back({clock, static_cast<uint8_t>((on ? 0x90 : 0x80) + hand), static_cast<uint8_t>(key),
                              static_cast<uint8_t>(on ? kOnVelocity : 0)});
    const int32_t quantized = useQuantizing.load() && clock >= 0 ? staff_->QuantizeTick(clock) : clock;
    NoteInputSlot& slot = noteInput_.slots[hand][key];
    if (!on) {
        CommitNoteOff(hand, key, quantized, t, r, clock);
        return;
    }
    const LastRelease& last = slot.lastRelease;
    // A quick release and press in the middle of a note is a key bounce and continues the note; a
    // press that answers a song note of its own is a new note however short the gap before it.
    const CKScoreNote* answered = clock >= 0 ? staff_->NearestReferenceNote(r, key, clock) : nullptr;
    // At 120 ticks per quarter, a song note of 120 pressed at 480 and released at 530 was held 50,
    // less than 120 - 15. A new press at 536 comes 6 ticks after the release, inside the window of
    // 10, and continues the note.
    const bool bounce = clock >= 0 && last.releaseClock >= 0 && last.reference != nullptr &&
                        (answered == nullptr || answered == last.reference) &&
                        clock - last.releaseClock < staff_->ScaledTicks(kBounceWindow) &&
                        staff_->TrackAt(t)->MarkOfVelocity(last.reference->velocity) !=
                            CKBaseTrack::VelocityMark::kMarker &&
                        last.releaseClock - last.startClock <
                            last.reference->duration - staff_->ScaledTicks(kBounceMargin);
    if (bounce) {
        slot.reference = last.reference;
        // With the old start back in front, the next cycle measures the length from the first
        // press, gap included.
        slot.pending[0] = last.startClock;
        slot.noteIndex = last.noteIndex;
        slot.offEventIndex = last.offEventIndex;
        slot.note = last.note;
        slot.offEvent = last.offEvent;
        return;
    }
    // A start of -1 (no tempo map) would drop the held note's start instead of parking one.
    if (quantized >= 0) slot.StorePending(quantized);
}

void CNotarix::AddNoteEvents(NoteInputSlot& slot, int t, int noteIndex, int key, int32_t fallbackEnd) {
    CKScoreTrack* track = staff_->tracks[t].get();
    // In the reference-display method the index is a played record's, not a note's.
    const CKScoreNote* note = !staff_->editMethod && noteIndex < static_cast<int>(track->notes.size())
                                  ? track->notes[noteIndex].get()
                                  : nullptr;
    // The editor may have moved or resized the note while inserting it, so the events take the
    // note's values, not the played ones. The note-off goes in second, so the index kept for it
    // already counts the note-on.
    const int32_t start = note != nullptr ? note->tick : slot.pending[0];
    const int32_t end = note != nullptr ? note->tick + note->duration : fallbackEnd;
    staff_->AddRecordEvent(t, start, CKScoreEvent::kNoteOn, key, kOnVelocity);
    const int off = staff_->AddRecordEvent(t, end, CKScoreEvent::kNoteOff, key, 0);
    slot.noteIndex = noteIndex;
    slot.note = note;
    slot.offEventIndex = off;
    slot.offEvent = off >= 0 && off < static_cast<int>(track->events.size()) ? track->events[off] : nullptr;
}

// The first call for a press adds the note, later ones set its length. False means that the track
// or the note is gone. A note the editor refused still returns true and leaves the index at -1, so
// the next cycle tries again.
bool CNotarix::RecordNoteUpTo(int hand, int key, int t, int r, int32_t clock) {
    NoteInputSlot& slot = noteInput_.slots[hand][key];
    const int32_t start = slot.pending[0];
    CKScoreTrack* track = staff_->TrackAt(t);
    if (track == nullptr) return false;
    if (slot.noteIndex < 0) {
        const CKScoreNote* reference = nullptr;
        const int added = staff_->AddRecordedNote(start, t, r, clock - start, key, &reference,
                                                  realTimeEditMode.load() == 9);
        slot.reference = reference;
        if (added >= 0) AddNoteEvents(slot, t, added, key, clock);
        return true;
    }
    const bool playedRecords = staff_->editMethod;
    const int noteIndex = playedRecords ? slot.noteIndex : CurrentIndex(track->notes, slot.noteIndex, slot.note);
    if (noteIndex < 0) return false;
    staff_->SetRecordedNoteLength(t, noteIndex, start, key, slot.reference, clock - start, r);
    int32_t end = clock;
    // The length may have snapped to the song's value, so the note-off follows the note's end: a
    // note at 480 set to 120 ends at 600 even if the clock is at 590.
    if (!playedRecords) end = track->notes[noteIndex]->tick + track->notes[noteIndex]->duration;
    const int off = CurrentIndex(track->events, slot.offEventIndex, slot.offEvent);
    if (off >= 0) staff_->MoveRecordEvent(t, off, end, key);
    slot.noteIndex = noteIndex;
    slot.offEventIndex = off;
    return true;
}

void CNotarix::CommitNoteOff(int hand, int key, int32_t clock, int t, int r, int32_t releaseClock) {
    NoteInputSlot& slot = noteInput_.slots[hand][key];
    const int32_t start = slot.pending[0];
    // A press shorter than the quantizing grid snaps its release onto its start: it is still a note.
    if (start >= 0) RecordNoteUpTo(hand, key, t, r, std::max(clock, start + 1));
    // Must come before ForgetNote, which clears the fields copied here. A release clock of -1
    // leaves the previous release as it was.
    if (releaseClock >= 0)
        slot.lastRelease = {releaseClock, slot.reference, start, slot.noteIndex, slot.offEventIndex, slot.note,
                            slot.offEvent};
    slot.ForgetNote();
    slot.StorePending(-1);
}

void CNotarix::GrowHeldNotes(int hand, int t, int r, int32_t clock) {
    if (staff_->TrackAt(t) == nullptr) return;
    const int32_t longest = staff_->ScaledTicks(notarix::kLongestHeldNote);
    for (int key = 0; key < 128; ++key) {
        NoteInputSlot& slot = noteInput_.slots[hand][key];
        const int32_t start = slot.pending[0];
        // Quantizing can put a start ahead of the clock; such a press waits until the clock has
        // passed it.
        if (start < 0 || start >= clock) continue;
        // A note the editor removed starts afresh at the next cycle.
        if (!RecordNoteUpTo(hand, key, t, r, clock)) slot.ForgetNote();
        // At 120 ticks per quarter a key held from 480 is let go by the first cycle at 1920 or
        // later. Its release then finds no start and adds nothing.
        if (clock - start >= longest) {
            slot.ForgetNote();
            slot.pending[0] = -1;
        }
    }
}

void CNotarix::RunRecorderCycle() {
    if (!staff_) return;
    ScopedLock lock(&managerLock_);
    if (!IsSongLoaded() || staff_->recordTrackCount < 1) return;
    const int32_t clock = TimeToClock(currentTime_);
    curClock_ = clock;
    const int count = static_cast<int>(staff_->tracks.size());
    // Hands that have a record track take the last indices in order: with 4 tracks and a count of
    // 2, hand 0 gets 2 and hand 1 gets 3.
    int t = count - staff_->recordTrackCount;
    for (int hand = 0; hand < 2; ++hand) {
        if (rtTracks_[hand] == nullptr) continue;
        const int trackIndex = t++;
        const int r = ReferenceTrackIndex(hand, trackIndex);
        const int first = staff_->AddMissedNotes(trackIndex, r, clock);
        if (first >= 0 && first < noteInput_.firstChangedTick) noteInput_.firstChangedTick = first;
        GrowHeldNotes(hand, trackIndex, r, clock);
    }
}

void CNotarix::SleepUntilNextCycle(int64_t elapsedMs) {
    if (elapsedMs >= kCycleMs) return;
    std::unique_lock<std::mutex> hold(recorderWakeMutex_);
    // A cycle that took 30 ms waits 70. The stop flag is the wait's condition, so a stop ends the
    // wait early.
    recorderWake_.wait_for(hold, std::chrono::milliseconds(kCycleMs - elapsedMs), [this] { return rtStop_.load(); });
}

int CNotarix::RecorderThreadProc(CNotarix* engine) {
    if (engine == nullptr) return -1;
    while (!engine->rtStop_.load()) {
        const auto started = Clock::now();
        engine->RunRecorderCycle();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        engine->SleepUntilNextCycle(elapsed);
    }
    engine->rtStop_ = true;
    engine->curClock_ = -1;
    return 0;
}

// The flag is set under the wake mutex so that the notice cannot fall between the thread's test
// and its wait. A caller must not hold managerLock_, since the thread may need it to finish its
// cycle before the join returns.
void CNotarix::StopRecorderAndWait() {
    {
        std::lock_guard<std::mutex> hold(recorderWakeMutex_);
        rtStop_ = true;
    }
    recorderWake_.notify_all();
    if (recorderThread_) recorderThread_->Join();
}

int CNotarix::StartRecording(bool keepTrack, int division, bool runThread) {
    if (!staff_) return 0;
    if (recorderThread_ && recorderThread_->IsRunning()) StopRecorderAndWait();
    if (!keepTrack && CreateRecordTrack(division) == 0) return 0;
    {
        // A note event that passed the stop test just before the stop may still be running.
        ScopedLock lock(&managerLock_);
        ResetNoteInput();
    }
    curClock_ = 0;
    if (!runThread) {
        rtStop_ = false;
        return 1;
    }
    if (!recorderThread_) {
        recorderThread_ = std::make_unique<Vantil::Thread>(
            [](void* arg) { RecorderThreadProc(static_cast<CNotarix*>(arg)); }, this);
    }
    // Cleared before the start, because the thread's loop ends at once when it finds the flag set.
    rtStop_ = false;
    if (recorderThread_->Start() != 0) {
        rtStop_ = true;
        curClock_ = -1;
        return 0;
    }
    return 1;
}

void CNotarix::StopRecording() {
    if (!staff_ || rtStop_.load()) return;
    {
        std::lock_guard<std::mutex> hold(recorderWakeMutex_);
        rtStop_ = true;
    }
    recorderWake_.notify_all();
    // There is no join here, just one cycle's time for the thread to leave its loop;
    // StartRecording joins one that still runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(kCycleMs));
}

void CNotarix::CloseHeldNotes() {
    if (!staff_ || rtStop_.load()) return;
    ScopedLock lock(&managerLock_);
    const int32_t clock = TimeToClock(currentTime_);
    for (int hand = 0; hand < 2; ++hand) {
        const int t = FindRecordTrackIndex(hand, false);
        if (t < 0) continue;
        const int r = ReferenceTrackIndex(hand, t);
        for (int key = 0; key < 128; ++key) {
            const int32_t start = noteInput_.slots[hand][key].pending[0];
            // The clock of -1 keeps this from being remembered as a release, so it cannot start a
            // bounce. Presses that start at or after the clock stay parked.
            if (start >= 0 && start < clock) CommitNoteOff(hand, key, clock, t, r, -1);
        }
    }
}

void CNotarix::FinishRecordTrack(int hand, int key) {
    if (rtStop_.load() || key < 0 || key > 127 || !staff_) return;
    ScopedLock lock(&managerLock_);
    hand = MapHand(hand, key, true, -1, true);
    if (hand < 0 || rtTracks_[hand] == nullptr) return;
    const int t = FindRecordTrackIndex(hand, true);
    if (t < 0) return;
    staff_->MatchLastRecordedNote(t, ReferenceTrackIndex(hand, t));
    // With -1 the last four notes are checked and those of zero length removed.
    CKMidiEditor::RemoveEmptyNotes(staff_->tracks[t].get(), -1);
}

// Only the pointers are dropped here; with them null, HandNoteEvent returns before it logs
// anything.
void CNotarix::ClearRecordTrackSlots() {
    rtTracks_[0] = rtTracks_[1] = nullptr;
    for (auto& pair : etudePairs_) pair[0] = pair[1] = nullptr;
}
