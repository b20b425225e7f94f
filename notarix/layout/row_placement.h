// Layout: what a page, row or print system shows and where its tracks' measures lie, placed before drawing.
#ifndef NOTARIX_LAYOUT_ROW_PLACEMENT_H
#define NOTARIX_LAYOUT_ROW_PLACEMENT_H

#include <cstdint>

class CKMidiStaff;
class CKScoreTrack;
struct StaffLayout;

// The layout values a screen row is drawn with, placed for the row's lifetime: no scroll and the
// given top margin. The scroll and the margin come back when the row is done.
class PlacedScreenRow {
public:
    PlacedScreenRow(StaffLayout& layout, int topMargin);
    ~PlacedScreenRow();
    PlacedScreenRow(const PlacedScreenRow&) = delete;
    PlacedScreenRow& operator=(const PlacedScreenRow&) = delete;

private:
    StaffLayout& layout_;
    int32_t origin_[2];
    int32_t topMargin_;
};

// The shown measures firstPart .. firstPart + partCount - 1 are the ones a row or page draws.
void PlaceRowMeasures(StaffLayout& layout, int firstPart, int partCount);

// A print page drawing the shown measures firstPart .. firstPart + partCount - 1: its measures,
// no centring offset, and the systems that hold them as the staff's drawn systems.
void PlacePrintSystems(CKMidiStaff& staff, int firstPart, int partCount);

// A grade page at the time: the measures of the time's system, and that system as the one drawn.
void PlaceGradeSystem(CKMidiStaff& staff, int time);

// Gives the track its slot among the shown tracks of the drawn rows and the offset that centres
// the rows on the page, before it is drawn there.
void PlaceTrackSlot(CKScoreTrack& track, int slot, int centreOffset);

// Places the track's shown measures firstPart .. firstPart + partCount - 1 in `system` (the
// screen row, or the print system) before they are drawn there: the track's current system, the
// print header margin, and each measure's yShift from the row's staff top.
void PlaceTrackRow(CKScoreTrack& track, StaffLayout& layout, int system, int firstPart, int partCount);

#endif
