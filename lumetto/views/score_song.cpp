/*
 * Loads a song into the engine, brings the view's measure data, style and end time up to date with
 * it, and later redraws the score as the play time moves. Opening clears view.songLoaded first and
 * sets it again once the measures and style are in place, and following the time does nothing
 * while it is 0. Both work with or without a StaffImage; with one, the item is also told to
 * repaint.
 */
#include "views/score_song.h"

#include <algorithm>

#include "notarix.h"
#include "views/staff_image.h"
#include "views/staff_setting.h"
#include "views/staff_view.h"

bool openSongInView(StaffView& view, StaffImage* item, const QString& path, LeadIn* leadIn) {
    if (view.width() < 0 && item != nullptr)
        view.setStaffSize(static_cast<int>(item->width()), static_cast<int>(item->height()));
    // Cleared before the load, so that after a failure UpdateStaffImage finds no song and draws
    // the background.
    view.songLoaded = 0;
    if (NX_SetMidiFile(reinterpret_cast<const char16_t*>(path.utf16()), 3, false, -1) != 1) {
        if (item != nullptr) item->UpdateStaffImage(0, true);
        return false;
    }
    int count = 0;
    const ScorePartInfo* infos = NX_GetScorePartInfos(&count);
    view.setMeasureInfos(infos, count);
    view.measureCount = infos != nullptr ? count : 0;
    view.updateStartInfo();
    view.updatePageMetrics();
    const StaffSetting* s = view.settings();
    if (s != nullptr) {
        view.showAllPartNo(s->mPartNoType, false);
        view.setStaffStyle(s->mStaffStyle + 1, s->mPartCount);
    }
    view.songLoaded = 1;
    view.updateVisibleTrackCount();
    // The smaller count keeps the last index below within infos.
    view.measureCount = std::min(NX_GetVisiblePartCount(), count);
    view.songEndMs = 0;
    if (view.measureCount > 0 && infos != nullptr) {
        const ScorePartInfo& last = infos[view.measureCount - 1];
        // The length is in ticks, so it is added on the clock scale and the sum turned back to
        // milliseconds.
        view.songEndMs = NX_ConvertClockToTime(NX_ConvertTimeToClock(last.startTime) + last.lengthTicks);
    }
    if (item != nullptr) item->UpdateStaffImage(0, true);
    else view.draw(0, true);
    if (leadIn != nullptr) view.leadInTimes(&leadIn->startMs, &leadIn->lastBeatMs);
    return true;
}

bool followTimeInView(StaffView& view, StaffImage* item, int timeMs) {
    if (timeMs < 0 || view.songLoaded == 0) return false;
    const bool newBeat = view.isNewBeat(timeMs);
    const bool leadInBeat = view.isSectionRepeat() ? false : newBeat && view.isInLeadIn(timeMs);
    const bool cursorBeat = view.isNewCursorBeat(timeMs, 0);
    const StaffSetting* s = view.settings();
    // With tick type 0, calls between beats draw nothing; other tick settings redraw on each call.
    if (s != nullptr && s->mTickEnabled && s->mTickType == 0 && !cursorBeat && !leadInBeat) return false;
    view.drawPage(timeMs, false);
    view.updatePlayNotes(timeMs);
    view.drawPlayNotes(true);
    if (!view.isSectionRepeat()) view.drawLeadInCountdown();
    if (item != nullptr) item->update();
    return true;
}
