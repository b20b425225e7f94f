// Layout: where a drawn row puts a track: the system it shows and the vertical shift of its measures.
#ifndef NOTARIX_LAYOUT_ROW_PLACEMENT_H
#define NOTARIX_LAYOUT_ROW_PLACEMENT_H

class CKScoreTrack;
struct StaffLayout;

// Gives the track its slot among the shown tracks of the drawn rows and the offset that centres
// the rows on the page, before it is drawn there.
void PlaceTrackSlot(CKScoreTrack& track, int slot, int centreOffset);

// Places the track's shown measures firstPart .. firstPart + partCount - 1 in `system` (the
// screen row, or the print system) before they are drawn there: the track's current system, the
// print header margin, and each measure's yShift from the row's staff top.
void PlaceTrackRow(CKScoreTrack& track, StaffLayout& layout, int system, int firstPart, int partCount);

#endif
