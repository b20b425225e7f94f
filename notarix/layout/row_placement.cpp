// Layout: places a track's measures in the row or print system they are drawn in.
#include "layout/row_placement.h"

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
