#include <algorithm>

#include "layout/midi_staff.h"
#include "layout/staff_layout.h"
#include "score/base_track.h"
#include "score/score_track.h"

bool CKBaseTrack::IsPrintLayout() const {
    return staff != nullptr && (staff->layout.layoutFlags & StaffLayout::kPrint) != 0;
}

int CKBaseTrack::GetLineSpace() const {
    if (lineSpace != 0) return lineSpace;
    return static_cast<int16_t>(GetHeight());
}

int CKBaseTrack::GetHeight() const { return GetSystemHeight(curSystem); }

int CKBaseTrack::GetSystemHeight(int i) const {
    if (staff == nullptr) return -1;
    if (IsPrintLayout() && i >= 0 && i < static_cast<int>(systemHeights.size()))
        return static_cast<int>(systemHeights[i]);
    return height;
}

int CKBaseTrack::GetTracksHeight(int n) const {
    if (staff == nullptr) return -1;
    int sum = 0;
    for (int k = 0; k < n && k < static_cast<int>(staff->auxList.size()); ++k) {
        const int index = staff->auxList[k];
        if (index < 0 || index >= static_cast<int>(staff->tracks.size())) continue;
        if (const CKScoreTrack* track = staff->tracks[index].get()) sum += track->GetSystemHeight(curSystem);
    }
    return sum;
}

int CKBaseTrack::GetTopMargin(const StaffLayout*) const { return -1; }

void CKBaseTrack::AddSystemHeight(int) {}

int CKBaseTrack::GetScaledLineSpace() const { return GetLineSpace() * spaceFactor; }

int CKBaseTrack::GetMinItemY(const StaffLayout*) const { return -1; }

int CKBaseTrack::GetNoteNameTextY(const StaffLayout*) const { return 0; }

int CKBaseTrack::GetLyricBandHeight(const CKScorePart*) const { return -1; }

int CKBaseTrack::GetStaffAreaHeight(const CKScorePart*) const { return -1; }

int CKBaseTrack::GetStaffTopY(const StaffLayout*) const { return 0; }

int CKBaseTrack::GetStemLength() const {
    const int l = GetLineSpace();
    return 3 * l + l / 2;
}

int CKBaseTrack::GetPositionY(const StaffLayout*, const CKScorePart*, int, bool) const { return 0; }

int CKBaseTrack::GetNoteY(const CKScoreNote*, const StaffLayout*, const CKScorePart*, bool) const {
    return 0;
}

int CKBaseTrack::GetGraceNoteY(const CKGraceNote*, const StaffLayout*, const CKScorePart*) const {
    return 0;
}

int CKBaseTrack::GetPositionYInPart(const int32_t*, const StaffLayout*, int, int) const { return 0; }

int CKBaseTrack::GetNoteYInPart(const int32_t*, const StaffLayout*, const CKScoreNote*, int) const {
    return 0;
}

int CKBaseTrack::GetLedgerLineWidth() const { return static_cast<int>(1.5 * GetLineSpace()); }

int CKBaseTrack::GetSystemLyricRows(const CKScorePart*) const { return 0; }

int CKBaseTrack::AddSystemStart(int v) {
    auto at = std::lower_bound(systemStarts.begin(), systemStarts.end(), v);
    at = systemStarts.insert(at, v);
    return static_cast<int>(at - systemStarts.begin());
}

void CKBaseTrack::SetSystemTop(int) {}

int CKBaseTrack::GetSystemTop(int i) const {
    if (i < 0 || i >= static_cast<int>(systemTops.size())) return 0;
    return systemTops[i];
}

int CKBaseTrack::GetTotalHeight() const { return 0; }
