// Layout: places a page's systems and measures and each track's measures before any row is drawn.
#include "layout/row_placement.h"

#include <algorithm>
#include <utility>

#include "layout/midi_staff.h"
#include "layout/song_header.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "score/staff_layout.h"

// Settles which measures, system and tracks each row covers, and stores the result in the layout,
// the tracks and their measures before drawing. Screen, grade, print and record rows have their
// own entry points, and all but the record rows go through PlaceRowTracks. There a track takes its
// slot before its row, since PlaceTrackRow reads the slot to find the track that carries the
// header. A track holds only one current system, so EnterRow must select a row again once several
// have been placed.
void PlaceTrackSlot(CKScoreTrack& track, int slot, int centreOffset) {
    track.trackSlot = slot;
    track.topMargin = centreOffset;
}

void PlaceTrackRow(CKScoreTrack& track, StaffLayout& layout, int system, int firstPart, int partCount) {
    track.curSystem = system;
    if (layout.IsPrint()) {
        // The first track's first system carries the song header; the systems start below it.
        if (track.trackSlot == 0 && firstPart == 0) PlaceSongHeader(track, layout);
        // Set after the header is placed and before the staff tops below are asked for.
        layout.topMargin = layout.printStyle[PrintStyle::HeaderHeight];
    }
    // The shift is the distance from the track's plain staff top to its top in this system. Tops
    // of 80 and 500 give 420, which drawing code adds back to the plain top.
    const int shift = track.SystemStaffTop(&layout, system) - track.GetStaffTopY(&layout);
    for (int i = 0; i < partCount; ++i)
        if (CKScorePart* measure = track.GetVisiblePart(firstPart + i)) measure->yShift = shift;
}

// The old origin and margin are saved in the initializers, before the body overwrites them. The
// layout is held by reference and must outlive this object.
PlacedScreenRow::PlacedScreenRow(StaffLayout& layout, int topMargin)
    : layout_(layout),
      origin_{layout.viewOrigin[0], layout.viewOrigin[1]},
      topMargin_(layout.topMargin) {
    layout.topMargin = topMargin;
    layout.viewOrigin[0] = 0;
    layout.viewOrigin[1] = 0;
}

// Restoring in the destructor covers every way out of the scope; nested objects unwind in reverse
// order.
PlacedScreenRow::~PlacedScreenRow() {
    layout_.viewOrigin[0] = origin_[0];
    layout_.viewOrigin[1] = origin_[1];
    layout_.topMargin = topMargin_;
}

// The last part is inclusive: first 4 and count 3 give 4 to 6, and a count of 0 puts the last
// before the first.
void PlaceRowMeasures(StaffLayout& layout, int firstPart, int partCount) {
    layout.drawFirstPart = firstPart;
    layout.drawLastPart = firstPart + partCount - 1;
}

namespace {

// Every shown track takes its slot; the row's tracks are placed in it. With skipSecondHalf the
// second half of the tracks is left where it was.
void PlaceRowTracks(CKMidiStaff& staff, PlacedRow& row, bool skipSecondHalf) {
    const int shown = staff.VisibleTrackCount(false);
    const int half = shown / 2;
    for (int i = 0; i < shown; ++i) {
        CKScoreTrack* track = staff.VisibleTrack(i);
        if (track == nullptr) continue;
        PlaceTrackSlot(*track, i, staff.centreOffset);
        // An odd middle track is still placed: of 5 tracks, only 3 and 4 are skipped. Skipped
        // tracks have their slot but stay out of row.tracks, so EnterRow does not touch them.
        if (skipSecondHalf && i >= shown - half && half > 0) continue;
        PlaceTrackRow(*track, staff.layout, row.system, row.firstPart, row.partCount);
        row.tracks.push_back(track);
    }
}

void PlacePrintSystems(CKMidiStaff& staff, int firstPart, int partCount) {
    PlaceRowMeasures(staff.layout, firstPart, partCount);
    staff.centreOffset = 0;
    staff.courses.clear();
    const CKScoreTrack* track = staff.VisibleTrack(0);
    if (track == nullptr) return;
    const int systems = static_cast<int>(track->systemStarts.size());
    // The first system may begin before firstPart. With systems starting at 0, 4, 8 and 12, parts
    // 5 to 9 select the systems at 4 and 8.
    for (int s = track->GetSystemOfPart(firstPart); s < systems; ++s) {
        if (track->GetSystemStart(s) >= firstPart + partCount) break;
        staff.courses.push_back(s);
    }
}

}  // namespace

// Needs a shown track and a slot within staff.courses. The row's system is the slot on screen,
// while the entry in courses picks the measures.
PlacedRow PlaceScreenRow(CKMidiStaff& staff, int slot) {
    PlacedRow row;
    row.system = slot;
    const CKScoreTrack* first = staff.VisibleTrack(0);
    const int system = staff.courses[slot];
    const int visible = static_cast<int>(first->visibleParts.size());
    row.firstPart = first->GetSystemStart(system);
    const int last = std::min(first->GetSystemStart(system + 1) - 1, visible - 1);
    row.partCount = std::min(last + 1 - row.firstPart, staff.layout.visiblePartCount - row.firstPart);
    // An empty row returns with no tracks and leaves the layout's drawn range alone.
    if (row.partCount <= 0) return row;
    PlaceRowMeasures(staff.layout, row.firstPart, row.partCount);
    PlaceRowTracks(staff, row, staff.overwritePlay == 1);
    return row;
}

// Needs a shown track and at least one visible measure, since clamp requires its bounds in order.
// Afterwards courses holds just the system of that time.
void PlaceGradeSystem(CKMidiStaff& staff, int time) {
    const CKScoreTrack* track = staff.VisibleTrack(0);
    const int measure = std::clamp(staff.MeasureOfTime(time), 0, staff.layout.visiblePartCount - 1);
    staff.SetPagePartRange(time, nullptr);
    staff.courses.assign(1, track->GetSystemOfPart(measure));
}

PlacedRow PlaceGradeNoteRow(CKMidiStaff& staff) {
    PlacedRow row;
    const StaffLayout& layout = staff.layout;
    row.firstPart = layout.pagePartRange[1];
    // The range's end is inclusive and is cut to the visible parts: 4 to 9 with 8 visible parts
    // gives 4 measures.
    row.partCount = std::min(layout.pagePartRange[3], layout.visiblePartCount - 1) + 1 - row.firstPart;
    if (row.partCount <= 0) return row;
    PlaceRowMeasures(staff.layout, row.firstPart, row.partCount);
    PlaceRowTracks(staff, row, false);
    return row;
}

// The requested range only chooses systems; each row then covers its whole system, even where the
// range starts or ends inside it.
std::vector<PlacedRow> PlacePrintRows(CKMidiStaff& staff, int firstPart, int partCount) {
    PlacePrintSystems(staff, firstPart, partCount);
    std::vector<PlacedRow> rows;
    const CKScoreTrack* first = staff.VisibleTrack(0);
    if (first == nullptr) return rows;
    for (const int s : staff.courses) {
        PlacedRow row;
        row.system = s;
        row.firstPart = first->GetSystemStart(s);
        const int end = std::min(first->GetSystemStart(s + 1), staff.layout.visiblePartCount);
        row.partCount = std::max(end - row.firstPart, 0);
        // Every track is placed in the system before any is drawn: a piano score's repeat lines
        // reach down to the next track's staff.
        PlaceRowTracks(staff, row, false);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PlacedRow> PlaceRecordRows(CKMidiStaff& staff, int firstPart, int lastPart) {
    std::vector<PlacedRow> rows;
    const CKScoreTrack* first = staff.VisibleTrack(0);
    if (first == nullptr) return rows;
    const int systems = static_cast<int>(first->systemStarts.size());
    const int shown = staff.VisibleTrackCount(false);
    for (int slot = 0; slot < static_cast<int>(staff.courses.size()); ++slot) {
        const int system = staff.courses[slot];
        if (system < 0 || system >= systems) continue;
        int start = 0, next = 0;
        first->GetSystemPartRange(system, &start, &next);
        // Only the last recordTrackCount shown tracks get rows: 2 of 5 means tracks 3 and 4. A
        // larger count starts at 0.
        for (int i = std::max(shown - staff.recordTrackCount, 0); i < shown; ++i) {
            CKScoreTrack* track = staff.VisibleTrack(i);
            if (track == nullptr) continue;
            // Each measure in both the system and the asked range becomes a row of its own per
            // track. The next system's start is exclusive, so a system of 8 to 12 asked from 10 to
            // 20 gives 10 and 11.
            for (int p = std::max(start, firstPart); p <= std::min(next - 1, lastPart); ++p) {
                PlaceTrackRow(*track, staff.layout, slot, p, 1);
                rows.push_back({slot, p, 1, {track}});
            }
        }
    }
    return rows;
}

// Call it before drawing a row. The vertical shifts need no such step, as they are kept per
// measure.
void EnterRow(const PlacedRow& row) {
    for (CKScoreTrack* track : row.tracks) track->curSystem = row.system;
}
