// Note lists of the rap track and the hand tracks, with their times in ms.
#include <algorithm>
#include <climits>
#include <utility>

#include "engine/notarix_engine.h"
#include "midi/midi_track.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/score_note.h"
#include "score/score_track.h"

namespace {

// Turns notes of the loaded song into start and end times in ms, for the rap track and for each
// hand, and finds where the first rap track starts. The lists are built on first request and kept
// in the engine with a built flag; FreeNoteLists drops both. Callers get pointers into these
// vectors, so a pointer must not be used after the lists are freed.
constexpr uint32_t kHandRoles = CKMidiStaff::kRap1 | CKMidiStaff::kRap2;

NoteTimeInfo NoteTimes(const ScoreData& song, const CKScoreNote& note) {
    NoteTimeInfo info;
    const bool tempo = song.tempoMap && !song.tempoMap->entries.empty();
    info.startTime = song.TickToTime(note.tick);
    // Without tempo entries the end is -1, while the start still comes from TickToTime.
    info.endTime = tempo ? song.TickToTime(note.tick + note.duration) : -1;
    info.key = note.key;
    return info;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

void CNotarix::FreeNoteLists() {
    rap1Notes_.clear();
    rap1NotesBuilt_ = false;
    for (int i = 0; i < 2; ++i) {
        handNotes_[i].clear();
        handNotesBuilt_[i] = false;
    }
}

NoteTimeInfo* CNotarix::GetRap1Notes(int* count) {
    if (count) *count = 0;
    if (!IsSongLoaded() || hasRap1_ == 0 || rap1Track_ == nullptr || !staff_->scoreData) return nullptr;
    if (!rap1NotesBuilt_) {
        rap1Notes_.clear();
        for (const auto& note : rap1Track_->notes) {
            const NoteTimeInfo info = NoteTimes(*staff_->scoreData, *note);
            // Of neighbouring notes with the same start in ms only the first is kept: starts 500,
            // 500, 750 give two entries.
            if (!rap1Notes_.empty() && rap1Notes_.back().startTime == info.startTime) continue;
            rap1Notes_.push_back(info);
        }
        // A flag of its own, so that an empty result also counts as built.
        rap1NotesBuilt_ = true;
    }
    if (count) *count = static_cast<int>(rap1Notes_.size());
    return rap1Notes_.empty() ? nullptr : rap1Notes_.data();
}

// The song must be loaded, since staff_ is read unchecked. In the role search a track carrying
// both role bits matches neither hand, and tracks with a sourceTrack are skipped.
const CKScoreTrack* CNotarix::HandTrack(int hand) const {
    if (FollowsNoSongConventions()) {
        // The piano staves: the upper is the right hand, the lower the left; a staff alone is
        // the left hand's only when it is the piano part's left hand.
        const std::vector<int>& staves = pianoStaves_.tracks;
        const CKScoreTrack* upper = staves.empty() ? nullptr : staff_->TrackAt(staves[0]);
        const CKScoreTrack* lower = staves.size() > 1 ? staff_->TrackAt(staves[1]) : nullptr;
        if (lower == nullptr && upper != nullptr && upper == staff_->pianoPart.lower) std::swap(upper, lower);
        return hand == 0 ? upper : lower;
    }
    // A song file's roles: the upper voice is the right hand, the lower the left.
    const uint32_t role = hand == 0 ? CKMidiStaff::kRap1 : CKMidiStaff::kRap2;
    for (const auto& t : staff_->tracks)
        if (t && t->sourceTrack == nullptr && (t->voice & kHandRoles) == role) return t.get();
    return nullptr;
}

NoteTimeInfo* CNotarix::GetNormalTrackNotes(int track, int* count) {
    if (count) *count = 0;
    if (!IsSongLoaded() || track < 0 || track > 1 || !staff_->scoreData) return nullptr;
    const CKScoreTrack* t = HandTrack(track);
    if (t == nullptr) return nullptr;
    // Cached per hand, not per track: changed notes or another track for the hand show only after
    // FreeNoteLists.
    if (!handNotesBuilt_[track]) {
        handNotes_[track].clear();
        for (const auto& note : t->notes) handNotes_[track].push_back(NoteTimes(*staff_->scoreData, *note));
        handNotesBuilt_[track] = true;
    }
    if (count) *count = static_cast<int>(handNotes_[track].size());
    return handNotes_[track].empty() ? nullptr : handNotes_[track].data();
}

int CNotarix::GetRapStartTime() const {
    if (!IsSongLoaded() || !staff_->scoreData) return -1;
    int earliest = INT_MAX;
    for (const auto& track : staff_->tracks) {
        if (!track) continue;
        const std::string name = track->name.value_or(std::string());
        if (IsPlayedTrackName(name) || name == "NewMelodyTrack" || name == "NewObligatoTrack")
            continue;
        // Either role bit is enough here, unlike the exact match in HandTrack.
        const bool rap = (track->voice & kHandRoles) != 0 || (name.size() > 2 && StartsWith(name, "RAP"));
        if (!rap || track->notes.empty()) continue;
        // Only the first note of each track is read, which relies on notes being in tick order.
        earliest = std::min(earliest, staff_->scoreData->TickToTime(track->notes.front()->tick));
    }
    return earliest == INT_MAX ? -1 : earliest;
}
