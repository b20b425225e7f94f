// Layout: what a page shows and where its tracks' measures lie, placed for all its rows before
// any row is drawn.
#ifndef NOTARIX_LAYOUT_ROW_PLACEMENT_H
#define NOTARIX_LAYOUT_ROW_PLACEMENT_H

#include <cstdint>
#include <vector>

class CKMidiStaff;
class CKScoreTrack;
struct StaffLayout;

// The layout values a screen page is placed and drawn with, for the page's lifetime: no scroll
// and the given top margin. The scroll and the margin come back when the page is done.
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

// One row of a page as placed: the system its tracks are drawn in (the screen slot, or the print
// system), its shown measures, and the shown tracks drawn there, top first. A screen row without
// measures is placed with no tracks.
struct PlacedRow {
    int system = 0;
    int firstPart = 0;
    int partCount = 0;
    std::vector<CKScoreTrack*> tracks;
};

// The shown measures firstPart .. firstPart + partCount - 1 are the ones a row or page draws.
void PlaceRowMeasures(StaffLayout& layout, int firstPart, int partCount);

// The screen row of a slot of the staff's courses: the measures of its system, every shown track's
// slot, and the tracks drawn there (only the first half while play overwrites the second).
PlacedRow PlaceScreenRow(CKMidiStaff& staff, int slot);

// A grade page at the time: the measures of the time's system, and that system as the one drawn.
void PlaceGradeSystem(CKMidiStaff& staff, int time);

// The grade page's second row, the notes alone over the page's measures: every shown track.
PlacedRow PlaceGradeNoteRow(CKMidiStaff& staff);

// A print page drawing the shown measures firstPart .. firstPart + partCount - 1: its measures,
// no centring offset, the systems that hold them as the staff's drawn systems, and every shown
// track placed in each of them.
std::vector<PlacedRow> PlacePrintRows(CKMidiStaff& staff, int firstPart, int partCount);

// The record tracks' measures firstPart .. lastPart on the rows of the page: one row per slot,
// track and measure, in that order.
std::vector<PlacedRow> PlaceRecordRows(CKMidiStaff& staff, int firstPart, int lastPart);

// The row's tracks take its system as their current one, which the track geometry reads while
// the row is drawn.
void EnterRow(const PlacedRow& row);

// Gives the track its slot among the shown tracks of the drawn rows and the offset that centres
// the rows on the page, before it is drawn there.
void PlaceTrackSlot(CKScoreTrack& track, int slot, int centreOffset);

// Places the track's shown measures firstPart .. firstPart + partCount - 1 in `system` (the
// screen row, or the print system) before they are drawn there: the track's current system, the
// print header margin, and each measure's yShift from the row's staff top.
void PlaceTrackRow(CKScoreTrack& track, StaffLayout& layout, int system, int firstPart, int partCount);

#endif
