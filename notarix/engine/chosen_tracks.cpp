// A host's own choice of the shown tracks and their clefs, beside the staff view modes.
#include <array>
#include <vector>

#include "engine/notarix_engine.h"
#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "score/score_track.h"

namespace {

constexpr std::array<int, 4> kClefChoices = {0, 1, 4, 5};  // own, treble, bass, low bass
constexpr int kMaxShownTracks = 32;

bool IsClefChoice(int clef) {
    for (int c : kClefChoices)
        if (c == clef) return true;
    return false;
}

}  // namespace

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
        for (int i = 0; clefs != nullptr && i < count; ++i) {
            CKScoreTrack* track = staff_->TrackAt(tracks[i]);
            if (clefs[i] == 0 || track == nullptr || track->clef == clefs[i]) continue;
            track->chosenClef = clefs[i];
            staff_->RebuildTrack(track, track->transpose, track->firstKeySig, track->firstKeyMode, track->lyricVerse);
            // The relayout below arranges the measures of the rebuilt track.
            staff_->layout.arrangedSize = 0;
        }
        staff_->SetVisibleTracks(tracks, count);
        if (CKScoreTrack* first = staff_->VisibleTrack(0)) first->AttachChordSymbols();
    }
    Relayout(viewWidth_, viewHeight_);
    pageDirty_ = 1;
    return count;
}
