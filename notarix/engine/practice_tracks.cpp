// Record tracks of a practice load, the empty song of a free recording, and the replay of the
// played tracks of an etude file.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/notarix_engine.h"
#include "engine/record_units.h"
#include "engine/relayout.h"
#include "layout/transposed_tracks.h"
#include "midi/midi_stream_ex.h"
#include "midi/midi_track.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

constexpr const char* kRecordTrackNames[2] = {"NewMelodyTrack", "NewObligatoTrack"};
constexpr const char* kFreeTrackName = "New track 1";
constexpr int32_t kRecordLowerClef = 4;

const CMidiTrack* EtudeTrack(const CMidiStreamEx* stream, int k) {
    if (stream == nullptr) return nullptr;
    for (const CMidiTrack* t = stream->Tracks().FirstTrack(); t != nullptr; t = t->nextTrack) {
        if (t->etude && k-- == 0) return t;
    }
    return nullptr;
}

// Measures, marks and notation of a record track after its notes changed, in its source's key.
void RebuildRecordTrack(const CKMidiStaff& staff, CKScoreTrack* track) {
    notarix::BuildRecordTrack(staff, *track, track->sourceTrack != nullptr ? track->sourceTrack->transpose : 0);
}

}  // namespace

int CNotarix::CreateRecordTrack(int division) {
    if (!staff_ || division < 1 || division > std::numeric_limits<uint16_t>::max()) return 0;
    ScopedLock lock(&managerLock_);
    staff_->Unload();
    // The old song's stream would otherwise be saved with the new recording.
    FreeStream();
    auto song = std::make_unique<ScoreData>();
    song->ticksPerQuarter = division;
    song->baseDenominator = staffBaseDenom > 0 ? staffBaseDenom : 32;
    song->owner = staff_.get();
    song->PrepareAfterLoad();
    staff_->scoreData = std::move(song);
    staff_->editMethod = false;
    staff_->etudeMark = false;
    songLoaded_ = 1;
    etudeCount_ = 0;
    ClearRecordTrackSlots();
    CKScoreTrack* track = staff_->NewRecordTrack(kFreeTrackName);
    rtTracks_[0] = track;
    const int index = static_cast<int>(staff_->tracks.size()) - 1;
    staff_->SetVisibleTracks(&index, 1);
    staff_->recordTrackCount = 1;
    track->BuildParts(true, 0);
    track->ArrangeNotation();
    RelayoutAfterLoad();
    track->curSystem = -1;
    return 1;
}

void CNotarix::AddPracticeRecordTracks(const CMidiStreamEx* stream) {
    if (realTimeEditMode.load() == 0) realTimeEditMode = 1;
    const int mode = realTimeEditMode.load();
    staff_->editMode = mode;
    staffViewMode = mode == 1 ? 1 : 3;
    ApplyStaffViewMode(staffViewMode, false);
    // A plain song's right hand is the upper of its piano staves.
    if (mode == 1 && ViewModeForSong(3) == NX_VIEW_PIANO_STAVES) {
        GiveClefs(pianoStaves_.tracks.data(), pianoStaves_.clefs.data(), 1);
        ShowTrackList(pianoStaves_.tracks.data(), 1);
    }
    AddRecordTracksForHands(stream);
}

void CNotarix::AddRecordTracksForHands(const CMidiStreamEx* stream) {
    const int mode = realTimeEditMode.load();
    const bool etude = etudeCount_ > 0;
    std::vector<int> created;
    int pairs = 0;
    for (int hand = 0; hand < 2; ++hand) {
        if ((mode & (1 << hand)) == 0) continue;
        CKScoreTrack* source = staff_->VisibleTrack(hand);
        if (source == nullptr) continue;
        for (int copy = 0; copy < (etude ? 2 : 1); ++copy) {
            CKScoreTrack* record = staff_->NewRecordTrack(kRecordTrackNames[hand]);
            record->sourceTrack = source;
            record->CopyMarksFromSource();
            record->rangeTop = source->rangeTop;
            record->rangeBottom = source->rangeBottom;
            record->clef = source->clef;
            record->lowerClef = kRecordLowerClef;
            record->clefExtra = 0;
            record->flags = source->flags;
            record->voice = source->voice;
            if (!etude) RebuildRecordTrack(*staff_, record);
            created.push_back(static_cast<int>(staff_->tracks.size()) - 1);
            if (etude) etudePairs_[pairs][copy] = record;
        }
        if (!etude) rtTracks_[hand] = staff_->tracks[created.back()].get();
        ++pairs;
    }
    staff_->recordTrackCount = etude ? pairs : static_cast<int>(created.size());
    if (!etude) {
        for (int index : created) staff_->ShowTrack(index);
        staff_->editMethod = rtEditMethod;
        return;
    }
    FillEtudePairs(stream);
}

void CNotarix::FillEtudePairs(const CMidiStreamEx* stream) {
    ResetNoteInput();
    for (int k = 0; k < 2; ++k) {
        const CMidiTrack* played = EtudeTrack(stream, k);
        if (etudePairs_[k][0] == nullptr || played == nullptr) continue;
        RefillEtudePair(k, played);
        if (!rtEditMethod) staff_->ShowTrack(staff_->PlaceOf(etudePairs_[k][0]));
    }
    staff_->recordTrackCount = 0;
}

void CNotarix::RefillEtudePair(int k, const CMidiTrack* played) {
    // A refill after a key change starts from no events, as the first fill does.
    if (CKScoreTrack* first = etudePairs_[k][0]) {
        first->ClearEvents();
        first->ClearNotes();
        first->ClearNoteLines();
        ReplayRecordedEvents(staff_->PlaceOf(first), played, false);
        RebuildRecordTrack(*staff_, first);
    }
    if (CKScoreTrack* second = etudePairs_[k][1]) {
        // Notes too: the source notes are inserted again below.
        second->ClearEvents();
        second->ClearNotes();
        second->ClearNoteLines();
        const int index = staff_->PlaceOf(second);
        ReplayRecordedEvents(index, played, true);
        RebuildRecordNotes(second->sourceTrack, index);
        RebuildRecordTrack(*staff_, second);
    }
}

void CNotarix::ReplayRecordedEvents(int trackIndex, const CMidiTrack* source, bool direct) {
    const int n = staff_ ? staff_->recordTrackCount : 0;
    if (n <= 0 || source == nullptr || staff_->TrackAt(trackIndex) == nullptr) return;
    const int s = static_cast<int>(staff_->tracks.size());
    const int offset = staff_->etudeMark ? 2 * n - s + trackIndex : trackIndex - (s - n);
    if (offset < 0) return;
    const int hand = staff_->etudeMark ? offset / 2 : offset;
    if (hand > 1 || etudePairs_[hand][0] == nullptr) return;
    rtTracks_[hand] = etudePairs_[hand][0];
    rtStop_ = false;
    // Reference notes passed unplayed are marked missed before each played event, as the live
    // recorder's cycles mark them. A note pressed at this very event is not recorded yet, so the
    // marking stops short of the notes it may still answer.
    const int reference = direct ? -1 : ReferenceTrackIndex(hand, trackIndex);
    int64_t marked = 0;  // never back: the search would start afresh
    const auto markMissedUpTo = [&](int64_t clock) {
        if (reference < 0) return;
        for (const NoteInputSlot& slot : noteInput_.slots[hand])
            if (slot.pending[0] >= 0)
                clock = std::min<int64_t>(clock, slot.pending[0] + staff_->ScaledTicks(notarix::kMissedLag));
        marked = std::max(marked, clock);
        staff_->AddMissedNotes(trackIndex, reference, static_cast<int32_t>(marked));
    };
    std::array<int32_t, 128> starts;
    starts.fill(-1);
    int64_t tick = 0;
    for (const CMidiEvent* event = source->FirstEvent(); event != nullptr; event = event->next) {
        tick = std::min<int64_t>(tick + event->deltaTicks, std::numeric_limits<int32_t>::max());
        const CMidiMessageEvent* message = event->AsMessage();
        if (message == nullptr) continue;
        const int type = message->status & 0xF0;
        const bool on = type == 0x90 && message->data2 > 0;
        const bool off = type == 0x80 || (type == 0x90 && message->data2 == 0);
        if (!on && !off) continue;
        const int key = message->data1 & 0x7F;
        const int32_t at = static_cast<int32_t>(tick);
        if (!direct) {
            markMissedUpTo(at);
            // Notes pressed before are recorded as the live cycles record them, while the
            // reference cursor still stands at them.
            GrowHeldNotes(hand, trackIndex, reference, at);
            OnNoteEvent(hand, key, on, ClockToTime(at));
        } else if (on) {
            starts[key] = at;
        } else if (starts[key] >= 0) {
            staff_->AddPlayedRecord(trackIndex, starts[key], at - starts[key], key);
            starts[key] = -1;
        }
    }
    FinishRecordTrack(hand, splitKey.load());
    if (realTimeEditMode.load() == 7) FinishRecordTrack(hand, splitKey.load() - 1);
    // The reference notes after the last played one.
    if (reference >= 0) staff_->AddMissedNotes(trackIndex, reference, std::numeric_limits<int32_t>::max() / 2);
    rtTracks_[hand] = nullptr;
    rtStop_ = true;
}

void CNotarix::RebuildRecordNotes(CKScoreTrack* source, int trackIndex) {
    CKScoreTrack* record = staff_ ? staff_->TrackAt(trackIndex) : nullptr;
    if (source == nullptr || record == nullptr) return;
    for (const auto& note : source->notes) {
        const int index = staff_->InsertRecordNote(note->tick, trackIndex, note->duration, note->key, 3, -1, 0, 0);
        if (index < 0 || index >= static_cast<int>(record->notes.size())) continue;
        CKScoreNote* inserted = record->notes[index].get();
        inserted->practiceScore = staff_->ScorePlayedNote(trackIndex, inserted);
    }
}

void CNotarix::RetransposeTracks() {
    if (!staff_) return;
    ScopedLock lock(&managerLock_);
    // Transposition renews the reference tracks' notes.
    ForgetReferenceNotes();
    if (etudeCount_ <= 0) return;
    staff_->recordTrackCount = etudeCount_;
    ResetNoteInput();
    // The replay searches the reference notes from the start again.
    staff_->ResetTrackCursors();
    staff_->ClearPlayedRecords();
    // The played records are replayed as at load, so that the per-note scores come back.
    for (int k = 0; k < std::min(etudeCount_, 2); ++k) {
        if (const CMidiTrack* played = EtudeTrack(stream_.get(), k)) RefillEtudePair(k, played);
    }
    staff_->recordTrackCount = 0;
}

void CNotarix::SetRtEditMethod(bool method) {
    rtEditMethod = method;
    if (!IsSongLoaded() || etudeCount_ <= 0) return;
    ScopedLock lock(&managerLock_);
    if (etudeCount_ == 1) staffViewMode = 1;
    else if (etudeCount_ == 2) staffViewMode = 3;
    ApplyStaffViewMode(staffViewMode, false);
    // The pair's own track rather than a position counted from the end, which lands on a song
    // track when a hand got no pair.
    for (int k = 0; k < std::min(etudeCount_, 2); ++k) {
        const int index = staff_->PlaceOf(etudePairs_[k][method ? 1 : 0]);
        if (index >= 0) staff_->ShowTrack(index);
    }
    RelayoutAfterLoad();
}

EtudeNoteInfo* CNotarix::GetEtudeNotes(int rate, int* count) {
    if (!IsSongLoaded()) return nullptr;
    std::vector<const CKScoreTrack*> chosen;
    for (const auto& track : staff_->tracks) {
        if (track && notarix::IsPlayedTrack(*track)) chosen.push_back(track.get());
        if (chosen.size() == 2) break;
    }
    etudeNotes_.clear();
    const double factor = rate / 1000.0;
    for (const CKScoreTrack* track : chosen) {
        for (const auto& note : track->notes) {
            const int32_t end = ClockToTime(note->tick + note->duration);
            EtudeNoteInfo info{};
            info.start = TruncToInt32(note->time * factor);
            info.length = TruncToInt32((end - note->time) * factor);
            info.channel = static_cast<uint8_t>(track->channel & 0xFF);
            info.key = note->key;
            info.velocity = note->velocity;
            etudeNotes_.push_back(info);
        }
    }
    if (etudeNotes_.empty()) return nullptr;
    if (count != nullptr) *count = static_cast<int>(etudeNotes_.size());
    return etudeNotes_.data();
}
