// Layout: places a page's systems and measures and each track's measures before they are drawn.
#include "layout/row_placement.h"

#include <algorithm>

#include "layout/midi_staff.h"
#include "layout/song_header.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "score/staff_layout.h"

void PlaceTrackSlot(CKScoreTrack& track, int slot, int centreOffset) {
    track.trackSlot = slot;
    track.topMargin = centreOffset;
}

void PlaceTrackRow(CKScoreTrack& track, StaffLayout& layout, int system, int firstPart, int partCount) {
    track.curSystem = system;
    if (layout.IsPrint()) {
        // The first track's first system carries the song header; the systems start below it.
        if (track.trackSlot == 0 && firstPart == 0) PlaceSongHeader(track, layout);
        layout.topMargin = layout.printStyle[PrintStyle::HeaderHeight];
    }
    const int shift = track.SystemStaffTop(&layout, system) - track.GetStaffTopY(&layout);
    for (int i = 0; i < partCount; ++i)
        if (CKScorePart* measure = track.GetVisiblePart(firstPart + i)) measure->yShift = shift;
}

PlacedScreenRow::PlacedScreenRow(StaffLayout& layout, int topMargin)
    : layout_(layout),
      origin_{layout.viewOrigin[0], layout.viewOrigin[1]},
      topMargin_(layout.topMargin) {
    layout.topMargin = topMargin;
    layout.viewOrigin[0] = 0;
    layout.viewOrigin[1] = 0;
}

PlacedScreenRow::~PlacedScreenRow() {
    layout_.viewOrigin[0] = origin_[0];
    layout_.viewOrigin[1] = origin_[1];
    layout_.topMargin = topMargin_;
}

void PlaceRowMeasures(StaffLayout& layout, int firstPart, int partCount) {
    layout.drawFirstPart = firstPart;
    layout.drawLastPart = firstPart + partCount - 1;
}

void PlacePrintSystems(CKMidiStaff& staff, int firstPart, int partCount) {
    PlaceRowMeasures(staff.layout, firstPart, partCount);
    staff.centreOffset = 0;
    staff.courses.clear();
    const CKScoreTrack* track = staff.VisibleTrack(0);
    if (track == nullptr) return;
    const int systems = static_cast<int>(track->systemStarts.size());
    for (int s = track->GetSystemOfPart(firstPart); s < systems; ++s) {
        if (track->GetSystemStart(s) >= firstPart + partCount) break;
        staff.courses.push_back(s);
    }
}

void PlaceGradeSystem(CKMidiStaff& staff, int time) {
    const CKScoreTrack* track = staff.VisibleTrack(0);
    const int measure = std::clamp(staff.MeasureOfTime(time), 0, staff.layout.visiblePartCount - 1);
    staff.SetPagePartRange(time, nullptr);
    staff.courses.assign(1, track->GetSystemOfPart(measure));
}
