// Page update while record tracks exist: the record tracks' notation follows the recording and
// only their changed measures are drawn again.
#include <algorithm>

#include "engine/notarix_engine.h"
#include "layout/mng_part_len.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

// Redraws the page while recording: the record tracks are arranged anew from the measure before
// the first changed tick up to the playing position, then either the whole page or just those
// measures are drawn. managerLock_ keeps note events and recorder cycles from changing the tracks
// meanwhile, and the page list's lock is taken after it. A partial update waits until the position
// is 60 ms past the first changed tick.
constexpr int32_t kRedrawIntervalMs = 60;

}  // namespace

bool CNotarix::RenderPageWithRecordTracks(bool full) {
    if (!staff_ || !staff_->scoreData) return false;
    ScopedLock lock(&managerLock_);
    const int32_t time = currentTime_;
    if (!full) {
        const int32_t changedAt = ClockToTime(noteInput_.firstChangedTick);
        if (time < changedAt + kRedrawIntervalMs) return false;
    }
    const int32_t clock = TimeToClock(time);
    // Past the song's end nothing is recorded, but a page of another system is still drawn.
    if (clock >= staff_->scoreData->songEndTick) return full && RenderPage(time) == 1;
    int p1 = 0, p2 = 0;
    for (int hand = 0; hand < 2; ++hand) {
        const int t = FindRecordTrackIndex(hand, false);
        if (t < 0) continue;
        CKScoreTrack* track = staff_->tracks[t].get();
        if (track->parts.empty()) continue;
        const CKScorePart& lastPart = *track->parts.back();
        const int32_t lastTick = lastPart.startTick + lastPart.length - 1;
        // Held to the last tick the parts cover, so the lookup stays inside the final measure: one
        // that starts at 1440 with length 480 ends at 1919.
        const int32_t first = std::min(noteInput_.firstChangedTick, lastTick);
        p1 = std::max(track->FindPartByTick(first, nullptr, true), 0);
        p2 = std::max(track->FindPartByTick(std::min(clock, lastTick), nullptr, true), 0);
        track->visibleStart = std::max(p1 - 1, 0);
        track->visibleEnd = p2;
        track->ArrangeEditNotation();
    }
    // The next partial update starts from here, unless a recorder cycle adds a missed note further
    // back and lowers the value.
    noteInput_.firstChangedTick = clock;
    staff_->gradeMarkGroups = 0;
    if (staff_->partLen) staff_->partLen->ArrangeRecordTracks();
    if (time == -1) {
        rtStop_ = true;
        return false;
    }
    if (full) return RenderPage(time) == 1;
    ScopedLock pageLock(&pageList_.Lock());
    staff_->DrawRecordTracks(&pageList_, std::max(p1 - 1, 0), p2, time);
    return true;
}

int CNotarix::UpdateRecordTrackPage(int, bool full) { return RenderPageWithRecordTracks(full) ? 1 : 0; }
