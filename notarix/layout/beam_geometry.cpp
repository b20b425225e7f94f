#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layout/midi_staff.h"
#include "score/score_track.h"

namespace {

constexpr uint32_t kDrumLayoutBit = 0x8;
constexpr uint32_t kRegionStartMarks = 0x8 | 0x10;
constexpr uint32_t kRegionEndMark = 0x40;
constexpr int kStemUp = 1;
constexpr int kStemDown = 2;
// Value codes with more than two beams (thirty-seconds and shorter).
constexpr int kMaxTwoBeamValueCode = 2;

}  // namespace

int CKBaseTrack::ComputeBeamSlope(const StaffLayout* page, const CKScorePart* part, int voiceIndex, int first,
                                  int count, float* outSlope, float* outOffset, bool skipNoteTest) const {
    if (page == nullptr || part == nullptr || voiceIndex < 0 || voiceIndex > 1) return 1;
    if (count != 2 && count != 3) return 1;
    if (IsDrumKit() && (part->staffLayout & kDrumLayoutBit)) return 1;
    if (part->HasMarkGroupA() && visibleLineCount[1] == 0) return 1;
    const CKScoreNoteLine* lines[2] = {GetNoteLine(first, voiceIndex), GetNoteLine(first + count - 1, voiceIndex)};
    const int l = GetLineSpace();
    const int stem = GetStemLength();
    float tip[2];
    float x[2];
    for (int k = 0; k < 2; ++k) {
        const CKScoreNoteLine* line = lines[k];
        if (line == nullptr || line->HasTupletFlag()) return 1;
        if (line->stemDir == kStemUp) tip[k] = static_cast<float>(GetPositionY(page, part, line->stemTop, false) - stem);
        else if (line->stemDir == kStemDown) tip[k] = static_cast<float>(GetPositionY(page, part, line->stemBottom, false) + stem);
        else return 1;
        x[k] = GetTickXFloat(part, line->tick, curSystem);
    }
    const float staffTop = static_cast<float>(GetStaffTopY(page));
    const float staffBottom = staffTop + 4.0f * l;
    auto insideStaff = [&](float y) { return y >= staffTop && y <= staffBottom; };
    const float d = std::fabs(tip[0] - tip[1]);
    if (x[0] == x[1] || !insideStaff(tip[0]) || !insideStaff(tip[1]) || d < l || d > 1.5f * l) return 1;
    const float slope = (tip[0] - tip[1]) / (x[0] - x[1]);
    const float offset = (tip[1] * x[0] - x[1] * tip[0]) / (x[0] - x[1]);
    if (!skipNoteTest) {
        for (int i = first; i < first + count; ++i) {
            const CKScoreNoteLine* line = GetNoteLine(i, voiceIndex);
            if (line == nullptr || line->HasTupletFlag() || line->valueCode <= kMaxTwoBeamValueCode - 1) return 1;
            const float lineX = GetTickXFloat(part, line->tick, curSystem);
            const float beamY = slope * lineX + offset;
            for (int e = 0; e < line->GetNoteCount(); ++e) {
                const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
                if (note == nullptr) continue;
                const float headY = static_cast<float>(GetNoteY(note, page, part, false));
                const float gap = std::fabs(headY - beamY);
                if (gap < 2.0f * l || gap > 4.0f * l || !insideStaff(headY)) return 1;
            }
        }
    }
    if (outSlope) *outSlope = slope;
    if (outOffset) *outOffset = offset;
    return 0;
}

int CKBaseTrack::HasMarkOverlap(int start, int width) const {
    const CKScoreTrack* second = CurrentTrack(1);
    if (second == nullptr) return 0;
    const int q = width / 4;
    const int low = start + q;
    const int high = start + width - q;
    int regionStart = -1;
    for (const auto& mark : second->markCopies) {
        if (mark->flagsD & kRegionStartMarks) regionStart = mark->endTick;
        if ((mark->flagsD & kRegionEndMark) && regionStart >= 0) {
            const int regionEnd = mark->endTick;
            const bool meets = (low >= regionStart && low <= regionEnd) || (high >= regionStart && high <= regionEnd) ||
                               (regionStart >= low && regionStart <= high);
            if (meets) return 1;
        }
    }
    return 0;
}
