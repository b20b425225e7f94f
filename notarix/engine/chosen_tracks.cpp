// A host's own choice of the shown tracks and their clefs, beside the staff view modes.
#include <array>
#include <string>
#include <vector>

#include "engine/font_queries.h"
#include "engine/notarix_engine.h"
#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "score/score_track.h"

namespace {

constexpr std::array<int, 4> kClefChoices = {0, 1, 4, 5};  // own, treble, bass, low bass
constexpr int kMaxShownTracks = NX_MAX_SHOWN_STAVES;

bool IsClefChoice(int clef) {
    for (int c : kClefChoices)
        if (c == clef) return true;
    return false;
}

}  // namespace

void CNotarix::GiveClefs(const int* tracks, const int* clefs, int count) {
    const int n = static_cast<int>(staff_->tracks.size());
    constexpr int kUnlisted = -1;
    std::vector<int> chosen(static_cast<size_t>(n), kUnlisted);
    for (int i = 0; i < count; ++i)
        if (tracks[i] >= 0 && tracks[i] < n) chosen[tracks[i]] = clefs[i];
    for (int i = 0; i < n; ++i) {
        // A print's staves leave the clefs of the screen's other tracks as the host chose them.
        if (chosen[i] == kUnlisted && printSaved_) continue;
        CKScoreTrack* track = staff_->TrackAt(i);
        const int clef = chosen[i] == kUnlisted ? 0 : chosen[i];
        if (track == nullptr || track->chosenClef == clef) continue;
        // A track whose own clef is the one asked for needs no rebuild, but keeps that clef when a
        // transposition moves its notes to the other side of middle C.
        const bool ownClef = track->chosenClef == 0 && track->clef == clef;
        track->chosenClef = clef;
        if (ownClef) continue;
        staff_->RebuildTrack(track, track->transpose, track->firstKeySig, track->firstKeyMode, track->lyricVerse);
        // The next relayout arranges the measures of the rebuilt track.
        staff_->layout.arrangedSize = 0;
    }
}

void CNotarix::ShowTrackList(const int* tracks, int count) {
    staff_->SetVisibleTracks(tracks, count);
    if (CKScoreTrack* first = staff_->VisibleTrack(0)) first->AttachChordSymbols();
}

int CNotarix::ApplyStaffPlan(int mode, bool reset) {
    const notarix::StaffPlan plan =
        mode == NX_VIEW_PIANO_STAVES ? pianoStaves_ : notarix::ChooseNoteTrackStaves(staff_->tracks);
    const int count = static_cast<int>(plan.tracks.size());
    if (count < 1 || count > kMaxShownTracks) return -1;
    GiveClefs(plan.tracks.data(), plan.clefs.data(), count);
    appliedViewMode_ = mode;
    staff_->staffViewMode = mode;
    ShowTrackList(plan.tracks.data(), count);
    if (reset) {
        staff_->layout.viewOrigin[0] = 0;
        staff_->layout.viewOrigin[1] = 0;
    }
    return 1;
}

int CNotarix::ShownStaff(int index, char* name, int nameSize) const {
    const CKScoreTrack* t = staff_ ? staff_->VisibleTrack(index) : nullptr;
    if (t == nullptr) return -1;
    notarix::CopyUtf8Cut(t->name ? *t->name : std::string(), name, nameSize);
    if (t->IsDrumKit()) return NX_STAFF_PERCUSSION;
    if (t->IsTabTrack()) return NX_STAFF_TAB;
    return t->clef;
}

int CNotarix::ShowTracks(const int* tracks, const int* clefs, int count) {
    if (!staff_ || tracks == nullptr || count < 1 || count > kMaxShownTracks) return -1;
    {
        ScopedLock lock(&managerLock_);
        if (!IsSongLoaded()) return -1;
        const int n = static_cast<int>(staff_->tracks.size());
        for (int i = 0; i < count; ++i) {
            if (tracks[i] < 0 || tracks[i] >= n) return -1;
            if (clefs != nullptr && !IsClefChoice(clefs[i])) return -1;
        }
        if (clefs != nullptr) GiveClefs(tracks, clefs, count);
        ShowTrackList(tracks, count);
    }
    Relayout(viewWidth_, viewHeight_);
    pageDirty_ = 1;
    return count;
}
