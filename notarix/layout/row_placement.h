// Layout: where a drawn row puts a track: the system it shows and the vertical shift of its measures.
#ifndef NOTARIX_LAYOUT_ROW_PLACEMENT_H
#define NOTARIX_LAYOUT_ROW_PLACEMENT_H

class CKScoreTrack;
struct StaffLayout;

// Places the track's shown measures firstPart .. firstPart + partCount - 1 in `system` (the
// screen row, or the print system) before they are drawn there: the track's current system, the
// print header margin, and each measure's yShift from the row's staff top.
void PlaceTrackRow(CKScoreTrack& track, StaffLayout& layout, int system, int firstPart, int partCount);

#endif
