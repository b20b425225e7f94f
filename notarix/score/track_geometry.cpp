// Score model: a track's heights, margins, line space and the y of staff positions and notes.
#include <algorithm>
#include <climits>

#include "score/staff_model.h"
#include "score/staff_layout.h"
#include "score/base_track.h"
#include "score/score_track.h"

namespace {

// Note-name modes 2 and 3 show no lyrics; in print the mode comes from the print arguments.
bool HidesLyrics(const StaffLayout& page) { return page.noteNameMode == 2 || page.noteNameMode == 3; }

}  // namespace

// A track without a staff counts as not in print, so callers can read staff after a true result.
bool CKBaseTrack::IsPrintLayout() const {
    return staff != nullptr && (staff->layout.layoutFlags & StaffLayout::kPrint) != 0;
}

// A lineSpace of 0 means none was set, and the height stands in for it.
int CKBaseTrack::GetLineSpace() const {
    if (lineSpace != 0) return lineSpace;
    return static_cast<int16_t>(GetHeight());
}

int CKBaseTrack::GetHeight() const { return GetSystemHeight(curSystem); }

// Systems have their own heights in print alone. Elsewhere, or for an index with no entry yet, the
// track's common height is used; -1 means the track has no staff.
int CKBaseTrack::GetSystemHeight(int i) const {
    if (staff == nullptr) return -1;
    if (IsPrintLayout() && i >= 0 && i < static_cast<int>(systemHeights.size()))
        return static_cast<int>(systemHeights[i]);
    return height;
}

int CKBaseTrack::GetSystemTopPad(int i) const {
    if (!IsPrintLayout() || i < 0 || i >= static_cast<int>(systemTopPads.size())) return 0;
    return systemTopPads[i];
}

int CKBaseTrack::GetSystemSpan(int i) const { return GetSystemHeight(i) + GetSystemTopPad(i); }

// Sums the first n entries of the shown list, for this track's current system. An entry with an
// invalid index adds nothing but still uses up one of the n.
int CKBaseTrack::GetTracksHeight(int n) const {
    if (staff == nullptr) return -1;
    int sum = 0;
    for (int k = 0; k < n && k < static_cast<int>(staff->auxList.size()); ++k) {
        const int index = staff->auxList[k];
        if (index < 0 || index >= static_cast<int>(staff->tracks.size())) continue;
        if (const CKScoreTrack* track = staff->tracks[index].get()) sum += track->GetSystemSpan(curSystem);
    }
    return sum;
}

// Place of this track in the shown list, or -1 if it isn't shown. GetStaffTopY gives the track at
// place 0 extra room.
int CKBaseTrack::ShownSlot() const {
    if (staff == nullptr) return -1;
    const auto& shown = staff->auxList;
    for (size_t k = 0; k < shown.size(); ++k) {
        const int index = shown[k];
        if (index >= 0 && index < static_cast<int>(staff->tracks.size()) && staff->tracks[index].get() == this)
            return static_cast<int>(k);
    }
    return -1;
}

// The offset comes from the layout passed in, but whether it applies is decided by the track's own
// staff.
int CKBaseTrack::GetTopMargin(const StaffLayout* layout) const {
    if (staff == nullptr) return -1;
    const StaffLayout* page = layout ? layout : &staff->layout;
    return topMargin + (IsPrintLayout() ? page->printTopOffset : 0);
}

// Appends the height and pad of system i. Call it once for each system in order, because the note
// room is added to the last entry.
void CKBaseTrack::AddSystemHeight(int i) {
    float h = static_cast<float>(height);
    if (IsPrintLayout() && printLyrics) {
        const StaffLayout& page = staff->layout;
        if (page.printStyle[PrintStyle::PrintLyrics] && !HidesLyrics(page) && !systemStarts.empty()) {
            // A system past the last known start uses the last one, so the lookup stays in range.
            const int start = systemStarts[std::clamp<int>(i, 0, static_cast<int>(systemStarts.size()) - 1)];
            const int rows = GetSystemLyricRows(GetVisiblePart(start));
            const int count = std::max(rows, 1);
            const int extra = (count - 1) * page.chordRowGap + page.lyricRowHeight * count;
            // height already includes a lyric row. A system without lyrics gives it back: rows 0
            // makes count 1, so extra is one lyricRowHeight. While lyrics are being edited the row
            // stays.
            if (rows == 0 && !View().editLyric) h -= extra;
            else if (rows == 1) h += page.lyricRowHeight - extra;
        }
    }
    systemHeights.push_back(h);
    // The pads grow in step with the heights, and both entries must exist before
    // ReserveSystemNoteRoom changes them.
    systemTopPads.resize(systemHeights.size());
    systemTopPads.back() = 0;
    if (IsPrintLayout()) ReserveSystemNoteRoom(i);
}

// The fixed print band leaves a few ledger lines of room; a system whose heads, stems or
// octave lines reach further gets a pad above its band or a taller band below its staff.
void CKBaseTrack::ReserveSystemNoteRoom(int i) {
    if (systemHeights.empty() || staff == nullptr) return;
    int first = 0, next = 0;
    GetSystemPartRange(i, &first, &next);
    const StaffLayout* page = &staff->layout;
    const int l = GetLineSpace();
    const int staffTop = GetStaffTopY(page);
    // Same scale as GetPositionY: a step up the staff is half a line space. With l = 10 and
    // staffTop = 65, position 0 is at y 115 and position 10 at 65.
    const auto y = [&](int position) { return staffTop + 5 * l - (l * position) / 2; };
    int top = INT_MAX, bottom = INT_MIN;
    for (int k = first; k < next; ++k) {
        const CKScorePart* part = GetVisiblePart(k);
        if (part == nullptr) continue;
        for (int v = 0; v < 2; ++v) {
            // posRange holds the lowest and highest position of a voice. Low above high means the
            // voice is empty and must not widen the extent.
            if (part->posRange[2 * v] > part->posRange[2 * v + 1]) continue;
            top = std::min(top, y(part->posRange[2 * v + 1]) - l);
            bottom = std::max(bottom, y(part->posRange[2 * v]) + l);
            // The part's line range is cut to the lines that exist in the voice.
            const int from = std::max(part->firstLine[v], 0);
            const int to = std::min<int>(part->firstLine[v] + part->lineCount[v], noteLines[v].size());
            for (int j = from; j < to; ++j) {
                const CKScoreNoteLine* line = noteLines[v][j].get();
                if (line == nullptr || line->IsRest() || line->GetNoteCount() == 0) continue;
                const int stem = GetStemLength();
                // Starts from the outer notes with one space for the head; the stem length is
                // added just on the side the stem points to, 1 for up and 2 for down.
                const int lineTop = y(line->GetStemEnd(1)) - l - (line->stemDir2 == 1 ? stem : 0);
                const int lineBottom = y(line->GetStemEnd(2)) + l + (line->stemDir2 == 2 ? stem : 0);
                // An octave line and its label sit a few spaces past the heads and stems it covers.
                top = std::min(top, lineTop - (line->octaveShift < 0 ? 4 * l : 0));
                bottom = std::max(bottom, lineBottom + (line->octaveShift > 0 ? 4 * l : 0));
            }
        }
    }
    // Nothing was found in this system, so its height and zero pad stay as they are.
    if (top == INT_MAX) return;
    const int at = static_cast<int>(systemHeights.size()) - 1;
    // y below zero lies above the band: a top of -12 gives a pad of 12.
    systemTopPads[at] = std::max(0, -top);
    const int savedSystem = curSystem;
    // GetStaffAreaHeight reads the height through curSystem, so it is switched to the new system
    // for this call and then restored.
    curSystem = at;
    const int areaBottom = GetStaffAreaHeight(GetVisiblePart(first));
    curSystem = savedSystem;
    // Just the overhang is added: a bottom of 190 in an area of 170 makes the system 20 taller.
    systemHeights[at] += static_cast<float>(std::max(0, bottom - areaBottom));
}

int CKBaseTrack::GetScaledLineSpace() const { return GetLineSpace() * spaceFactor; }

int CKBaseTrack::GetMinItemY(const StaffLayout* layout) const {
    if (layout == nullptr) return -1;
    return std::max(layout->chordTextSize, layout->printTopOffset + static_cast<int>(GetLineSpace() * minYFactor));
}

// The gap under the text is four units for each fifth of the line space, rounded, and at least 4.
// A line space of 12 gives 2.9, cut to 2, so 8.
int CKBaseTrack::GetNoteNameTextY(const StaffLayout* layout) const {
    if (layout == nullptr) return 0;
    return layout->noteTextSize2 + 4 * std::max(1, static_cast<int>(GetLineSpace() / 5.0 + 0.5));
}

// In print the band depends on the rows its system needs: 2 rows of 10 with a gap of 2 take 22. On
// screen it is a fixed number of line spaces.
int CKBaseTrack::GetLyricBandHeight(const CKScorePart* part) const {
    if (part == nullptr || staff == nullptr) return -1;
    if (!IsPrintLayout()) return GetLineSpace() * lyricFactor;
    const StaffLayout& page = staff->layout;
    if (HidesLyrics(page)) return 0;
    const int rows = GetSystemLyricRows(part);
    if (rows == 0) return 0;
    return rows * page.lyricRowHeight + (rows - 1) * page.chordRowGap;
}

// Height left for the staff and its notes. Printing without courseFit[0] takes off the spaces
// between the staff lines: height 120, line space 10 and five lines leave 80. Otherwise the lyric
// band comes off, and in print the track gap too.
int CKBaseTrack::GetStaffAreaHeight(const CKScorePart* part) const {
    if (part == nullptr || staff == nullptr) return -1;
    if (!IsPrintLayout()) return GetHeight() - GetLyricBandHeight(part);
    if (!View().courseFit[0]) {
        const int lines = (flags & kGuitarTab) ? 6 : (flags & kUkuleleTab) ? 4 : 5;
        return GetHeight() - GetLineSpace() * (lines - 1);
    }
    return GetHeight() - staff->layout.printStyle[PrintStyle::TrackGap] - GetLyricBandHeight(part);
}

// Print is decided by the layout passed in. There the first shown track sits 42 lower than the
// others, as in 65 + 42 = 107, and tab and drum staves go by line space. roomAboveStaff counts
// outside print only.
int CKBaseTrack::GetStaffTopY(const StaffLayout* layout) const {
    if (staff == nullptr || layout == nullptr) return 0;
    const int l = GetLineSpace();
    const int y = layout->printTopOffset;
    if (layout->layoutFlags & StaffLayout::kPrint) {
        const bool tab = IsTabTrack();
        if (ShownSlot() == 0) return IsDrumKit() ? y + 5 * l + 42 : tab ? y + 4 * l + 42 : y + 107;
        return IsDrumKit() ? y + 5 * l : tab ? y + 4 * l : y + 65;
    }
    int base = l * topFactor;
    if ((layout->layoutFlags & StaffLayout::kScreen) && (layout->layoutFlags & StaffLayout::kManyCourses) &&
        textSize > 14 && View().zoomMode && !IsDrumKit() && !IsTabTrack())
        base -= l;
    return y + base + roomAboveStaff;
}

// Three and a half line spaces, with the half rounded down: 10 gives 35 and 9 gives 31.
int CKBaseTrack::GetStemLength() const {
    const int l = GetLineSpace();
    return 3 * l + l / 2;
}

// Higher positions give a smaller y. With usePartTrack the line space and staff top both come from
// the part's own track, so the two always match.
int CKBaseTrack::GetPositionY(const StaffLayout* layout, const CKScorePart* part, int position,
                              bool usePartTrack) const {
    if (layout == nullptr || part == nullptr) return 0;
    const CKBaseTrack* track = usePartTrack && part->track != nullptr ? part->track : this;
    const int l = track->GetLineSpace();
    return track->GetStaffTopY(layout) + 5 * l - (l * position) / 2 + part->yShift;
}

int CKBaseTrack::GetNoteY(const CKScoreNote* note, const StaffLayout* layout, const CKScorePart* part,
                          bool usePartTrack) const {
    return note ? GetPositionY(layout, part, note->position, usePartTrack) : 0;
}

int CKBaseTrack::GetGraceNoteY(const CKGraceNote* grace, const StaffLayout* layout, const CKScorePart* part) const {
    return grace ? GetPositionY(layout, part, grace->position, false) : 0;
}

int CKBaseTrack::GetLedgerLineWidth() const { return static_cast<int>(1.5 * GetLineSpace()); }

// Rows of lyrics for the whole system that holds the part, so its measures share one band height.
// Outside print it is 1.
int CKBaseTrack::GetSystemLyricRows(const CKScorePart* part) const {
    if (staff == nullptr) return 0;
    if (!IsPrintLayout()) return 1;
    if (!staff->layout.printStyle[PrintStyle::PrintLyrics] || part == nullptr) return 0;
    const int v = std::max(part->visibleIndex, 0);
    int first = 0, next = 0;
    GetSystemPartRange(GetSystemOfPart(v), &first, &next);
    // A joined measure draws its second pass's words on a row of their own.
    const auto secondPassHasLyric = [this](const CKScorePart* p) {
        // repeatCount is read as the index of the second-pass part, unless kExplicitRepeatCount
        // marks it as a real count.
        return p->repeatCount >= 0 && p->repeatCount < static_cast<int>(parts.size()) &&
               (p->barFlags & CKScorePart::kExplicitRepeatCount) == 0 && parts[p->repeatCount]->hasLyric != 0;
    };
    int rows = 0;
    for (int k = first; k < next; ++k) {
        const CKScorePart* p = GetVisiblePart(k);
        if (p->hasLyric) rows = std::max(rows, 1);
        // The following measure may belong to the next system, so the bound is the number of
        // visible parts, not next.
        const CKScorePart* after = k + 1 < VisiblePartCount() ? GetVisiblePart(k + 1) : nullptr;
        if (p->HasMarkGroupA() && p->mergeEnd == 0 &&
            ((after != nullptr && after->hasLyric) || View().editLyric || secondPassHasLyric(p)))
            return 2;
    }
    return rows;
}

// Keeps the starts sorted and returns the new one's index: adding 6 to 0, 4, 8 returns 2. The
// indexes of later starts move up by one.
int CKBaseTrack::AddSystemStart(int v) {
    auto at = std::lower_bound(systemStarts.begin(), systemStarts.end(), v);
    at = systemStarts.insert(at, v);
    return static_cast<int>(at - systemStarts.begin());
}

// Builds on the top of system i - 1 and on the heights of that system in all visible tracks, so
// those must be set first and the tops filled in ascending order.
void CKBaseTrack::SetSystemTop(int i) {
    if (staff == nullptr || i < 0) return;
    if (static_cast<int>(systemTops.size()) <= i) systemTops.resize(i + 1, 0);
    if (i == 0) {
        systemTops[0] = 0;
        return;
    }
    int sum = 0;
    for (int k = 0; k < staff->VisibleTrackCount(false); ++k)
        if (const CKScoreTrack* track = staff->VisibleTrack(k)) sum += track->GetSystemSpan(i - 1);
    systemTops[i] = systemTops[i - 1] + sum;
}

int CKBaseTrack::GetSystemTop(int i) const {
    if (i < 0 || i >= static_cast<int>(systemTops.size())) return 0;
    return systemTops[i];
}

// In print this is the height of the current system over the shown tracks; on screen the layout's
// systemHeight is used as it is.
int CKBaseTrack::GetTotalHeight() const {
    if (staff == nullptr) return 0;
    if (!IsPrintLayout()) return staff->layout.systemHeight;
    // Hidden tracks keep the height of an earlier layout; only shown ones take room.
    int sum = 0;
    for (int i = 0; i < staff->VisibleTrackCount(false); ++i)
        if (const CKScoreTrack* track = staff->VisibleTrack(i)) sum += track->GetSystemSpan(curSystem);
    return sum;
}
