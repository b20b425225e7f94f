// Engine: how the shown staves join in the views of every track: each staff stands alone with
// its name, and a brace joins the two staves of a piano.
#include <string>
#include <vector>

#include "layout/hand_tracks.h"
#include "engine/notarix_engine.h"
#include "layout/midi_staff.h"
#include "score/score_track.h"

namespace notarix {

namespace {

bool IsPianoStaffKind(const CKScoreTrack& t) { return !t.IsDrumKit() && !t.IsTabTrack(); }

// Neighbouring staves that are one piano's two hands: the song's piano part, keyboard tracks
// named for the right hand and for the left, or one name on one channel (a part written on two
// staves, or split onto them).
bool ArePianoPair(const CKScoreTrack& upper, const CKScoreTrack& lower, const CKMidiStaff::PianoPart& piano) {
    if (&upper == piano.upper && &lower == piano.lower) return true;
    if (!IsPianoStaffKind(upper) || !IsPianoStaffKind(lower) || !upper.name || !lower.name) return false;
    const Hand a = HandOfTrack(upper);
    const Hand b = HandOfTrack(lower);
    if (a != Hand::None && b != Hand::None) return a != b;
    return !upper.name->empty() && *upper.name == *lower.name && upper.port == lower.port &&
           upper.channel == lower.channel;
}

}  // namespace

std::vector<int> PianoStaffPairs(const std::vector<const CKScoreTrack*>& shown, const CKMidiStaff::PianoPart& piano) {
    std::vector<int> pairs;
    for (size_t k = 0; k + 1 < shown.size(); ++k) {
        if (shown[k] == nullptr || shown[k + 1] == nullptr || !ArePianoPair(*shown[k], *shown[k + 1], piano)) continue;
        pairs.push_back(static_cast<int>(k));
        ++k;
    }
    return pairs;
}

}  // namespace notarix

void CNotarix::JoinShownStaves() {
    constexpr int kEveryTrackMode = 19;
    staff_->staffJoins = CKMidiStaff::StaffJoins();
    if (appliedViewMode_ != kEveryTrackMode && appliedViewMode_ != NX_VIEW_NOTE_TRACKS) return;
    std::vector<const CKScoreTrack*> shown;
    for (int k = 0; k < staff_->VisibleTrackCount(false); ++k) shown.push_back(staff_->VisibleTrack(k));
    staff_->staffJoins.named = true;
    staff_->staffJoins.bracedPairs = notarix::PianoStaffPairs(shown, staff_->pianoPart);
}
