// Layout: the tracks a transposition of each part moves.
#include "layout/transposed_tracks.h"

#include <algorithm>

#include "layout/midi_staff.h"
#include "score/score_track.h"

namespace notarix {

bool IsPlayedTrack(const CKScoreTrack& track) {
    if (!track.name || track.name->size() <= 5) return false;
    return std::equal(track.name->begin(), track.name->begin() + 5, "ETUDE",
                      [](char a, char b) { return (a & ~0x20) == b; });
}

bool IsSecondPartTrack(const CKScoreTrack& track) {
    return (track.voice & (CKMidiStaff::kRap1Copy | CKMidiStaff::kRap2Copy)) != 0 ||
           (track.flags & CKBaseTrack::kLowBass) != 0;
}

bool IsRolelessSongTrack(const CKScoreTrack& track) {
    if ((track.voice & (CKMidiStaff::kRap1 | CKMidiStaff::kRap2)) != 0) return false;
    return track.sourceTrack == nullptr && !track.IsDrumKit() && !track.IsTabTrack() && !IsSecondPartTrack(track) &&
           !IsPlayedTrack(track);
}

}  // namespace notarix
