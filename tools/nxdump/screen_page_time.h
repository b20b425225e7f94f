// The time at which the tools draw a screen page.
#ifndef TOOLS_NXDUMP_SCREEN_PAGE_TIME_H
#define TOOLS_NXDUMP_SCREEN_PAGE_TIME_H

#include <algorithm>

#include "layout/midi_staff.h"
#include "midi/score_data.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace nxdump {

// Time in the middle of the first measure of screen page N's first system (systems from
// (N - 1) x coursesPerPage), or at the song's end when that comes first, as a host's play
// time does in a short song; -1 without one.
inline int ScreenPageTime(const CKMidiStaff& staff, int page) {
    const CKScoreTrack* track = staff.VisibleTrack(0);
    if (track == nullptr || page < 1 || staff.layout.coursesPerPage < 1 || staff.scoreData == nullptr) return -1;
    const long long system = static_cast<long long>(page - 1) * staff.layout.coursesPerPage;
    if (system >= static_cast<long long>(track->systemStarts.size())) return -1;
    const CKScorePart* part = track->GetVisiblePart(track->GetSystemStart(static_cast<int>(system)));
    if (part == nullptr) return -1;
    const int middle = part->startTick + part->length / 2;
    return staff.scoreData->TickToTime(std::max(part->startTick, std::min(middle, staff.scoreData->songEndTick)));
}

}  // namespace nxdump

#endif
