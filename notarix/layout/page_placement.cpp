// Layout: which systems and measures a page shows, placed before the page is drawn.
#include <algorithm>
#include <climits>

#include "layout/midi_staff.h"
#include "midi/mng_meter.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/item_box.h"
#include "score/score_track.h"

// Turns a playback time into what the page shows. The time becomes a tick through the tempo map
// and the tick a measure through the meter map, or -1 when either step has no answer. FindPage and
// SetPagePartRange both start from that measure and look up its system on the first visible track:
// FindPage fills courses with system indexes, one per slot, while SetPagePartRange stores part
// indexes in the layout. PartsInRect needs no time and works from the systems at a rectangle's top
// and bottom edges.
int CKMidiStaff::MeasureOfTime(int time) const {
    const ScoreData* song = scoreData.get();
    if (song == nullptr || song->tempoMap == nullptr || song->tempoMap->entries.empty()) return -1;
    const int tick = song->tempoMap->TimeToTick(time);
    if (tick < 0 || song->meterMap == nullptr) return -1;
    const MeterEntry* entry = song->meterMap->EntryAtTick(tick);
    if (entry == nullptr || entry->ticksPerMeasure <= 0) return -1;
    // With firstMeasure 8, startTick 7680 and 1920 ticks per measure, tick 11600 gives 8 + 3920 /
    // 1920 = 10.
    return entry->firstMeasure + (tick - entry->startTick) / entry->ticksPerMeasure;
}

namespace {

// The measures of the meter map; a time after the last one is the sound of notes held on.
int MeterMeasureCount(const ScoreData* song) {
    if (song == nullptr || song->meterMap == nullptr || song->meterMap->entries.empty()) return INT32_MAX;
    const MeterEntry& last = *song->meterMap->entries.back();
    return last.firstMeasure + last.measureCount;
}

}  // namespace

int CKMidiStaff::FindPage(int time) {
    if (VisibleTrackCount(false) <= 0) return 1;
    courses.clear();
    const int perPage = layout.coursesPerPage;
    int measure = MeasureOfTime(time);
    // Notes held on past the last bar line still sound on the last measure's page.
    if (measure >= MeterMeasureCount(scoreData.get()) && time < scoreData->songEndTime)
        measure = std::min(measure, layout.visiblePartCount - 1);
    if (perPage < 1 || measure < 0 || measure >= layout.visiblePartCount) return 1;
    const CKScoreTrack* track = VisibleTrack(0);
    const int systems = static_cast<int>(track->systemStarts.size());
    const int s = track->GetSystemOfPart(measure);
    // Pages begin at multiples of perPage: with 3 slots, system 7 gives pageStart 6 and pos 1, and
    // courses starts out as 6, 7, 8.
    const int pageStart = s / perPage * perPage;
    const int pos = s - pageStart;
    for (int k = pageStart; k < pageStart + perPage && k < systems; ++k) courses.push_back(k);
    if (courses.empty()) return 1;
    const int last = static_cast<int>(courses.size()) - 1;
    const int next = courses[last] + 1;
    if (autoCourses == 0) {
        if (pos == 0) {
            const int prev = courses[0] - 1;
            // A page of one course has no slot to spare: its only slot is the current system's.
            if (prev >= 0 && perPage > 1) {
                // A short last page is filled up with the value systems, one past the last index
                // and so no system. With 3 slots at system 6 of 10, the last slot then goes back
                // to the system before: 6, 7, 5.
                courses.resize(perPage, systems);
                if (perPage > 2 || courses[0] == systems - 1) courses[perPage - 1] = prev;
            }
        } else if (pos == last && next < systems) {
            if (perPage >= 3) {
                // The current system keeps the last slot and the one before it stays beside it,
                // while the earlier slots already move on: 4, 5, 6, 7 becomes 8, 9, 6, 7.
                for (int k = 0; k <= perPage - 3; ++k) courses[k] = std::min(next + k, systems);
                courses[perPage - 2] = s - 1 >= 0 ? s - 1 : std::min(next + perPage - 2, systems);
            } else {
                for (int k = 0; k <= perPage - 2; ++k) courses[k] = std::min(next + k, systems);
            }
        }
    } else if (pos == last && next < systems && perPage > 1) {
        // Here only the current system stays: at system 8 of 12, slots 6, 7, 8 become 9, 10, 8.
        for (int k = 0; k <= perPage - 2; ++k) courses[k] = std::min(next + k, systems);
    }
    return 1;
}

void CKMidiStaff::SetPagePartRange(int time, ItemBox*) {
    if (scoreData == nullptr || VisibleTrackCount(false) <= 0) return;
    const CKScoreTrack* track = VisibleTrack(0);
    const int visible = static_cast<int>(track->visibleParts.size());
    // A time without a measure falls back to the first one here, whereas FindPage leaves courses
    // empty for it.
    int measure = std::max(MeasureOfTime(time), 0);
    measure = std::min(measure, layout.visiblePartCount - 1);
    const int s = track->GetSystemOfPart(measure);
    const int first = std::min(track->GetSystemStart(s), visible - 1);
    const int last = layout.gradeViewMode != 0 ? track->GetSystemEndPart(first)
                                               : track->GetSystemStart(s + 1) - 1;
    layout.pagePartRange[0] = -1;
    layout.pagePartRange[1] = first;
    layout.pagePartRange[2] = first;
    layout.pagePartRange[3] = std::min(last, visible - 1);
}

void CKMidiStaff::PartsInRect(const ItemBox& rect, int* outFirst, int* outCount) {
    int first = 0, count = 0;
    if (VisibleTrackCount(false) > 0) {
        const CKScoreTrack* track = VisibleTrack(0);
        const int top = track->GetSystemAtY(rect.top);
        const int bottom = track->GetSystemAtY(rect.bottom);
        first = track->GetSystemStart(top);
        // The count ends before the first part of the system found at the bottom edge.
        count = std::min(track->GetSystemStart(bottom), layout.visiblePartCount) - first;
        count = std::max(count, 0);
    }
    if (outFirst != nullptr) *outFirst = first;
    if (outCount != nullptr) *outCount = count;
}
