// Lists of the grade view: the graded notes, the measures that hold them and their x.
#include <algorithm>

#include "score/staff_model.h"
#include "score/base_track.h"

namespace {

// Grades that mark a note as not graded.
constexpr int32_t kNoGrade = 0;
constexpr int32_t kSkippedGrade = -100;

bool Contains(const std::vector<int32_t>& list, int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

void CKBaseTrack::ClearSectionLists() {
    gradeNotes.clear();
    gradeParts.clear();
    gradeValues.clear();
}

// Rebuilds all three lists from scratch. Grades are indexed like the notes, so entry i belongs to
// note i, and grades beyond the last note are ignored.
void CKBaseTrack::BuildGradeLists(const int32_t* grades, int count) {
    ClearSectionLists();
    // Grades of an earlier call would otherwise still draw their ghost heads.
    for (auto& note : notes) note->grade = 0;
    if (grades == nullptr || count <= 0) return;
    const int graded = std::min(count, static_cast<int>(notes.size()));
    for (int i = 0; i < graded; ++i) {
        if (grades[i] == kNoGrade || grades[i] == kSkippedGrade) continue;
        gradeNotes.push_back(i);
        notes[i]->grade = grades[i];
    }
    // Only lines of the first voice contribute measures; a graded note held solely by the second
    // voice is still listed in gradeNotes.
    for (const auto& line : noteLines[0]) {
        bool holdsGraded = false;
        for (int e = 0; e < line->GetNoteCount() && !holdsGraded; ++e)
            holdsGraded = Contains(gradeNotes, line->GetNoteIndex(e));
        if (!holdsGraded) continue;
        const CKScorePart* part = GetPartAtTick(line->tick, nullptr, true);
        // Each measure is listed once, however many graded lines it has. Skipping here keeps
        // gradeParts and gradeValues the same length, so one index serves both.
        if (part == nullptr || Contains(gradeParts, part->index)) continue;
        gradeParts.push_back(part->index);
        // The x is copied, so the lists must be rebuilt after the parts move.
        gradeValues.push_back(part->x);
    }
}

// Out-of-range indexes are clamped rather than refused: with three parts, 7 gives the third and -2
// the first. Only an empty list gives -1.
int CKBaseTrack::GetSectionPart(int i) const {
    if (gradeParts.empty()) return -1;
    return gradeParts[std::clamp(i, 0, static_cast<int>(gradeParts.size()) - 1)];
}

int CKBaseTrack::GetSectionValue(int i) const {
    if (gradeValues.empty()) return -1;
    return gradeValues[std::clamp(i, 0, static_cast<int>(gradeValues.size()) - 1)];
}

// Answers 0 outside the grade view even while the lists are filled.
int CKBaseTrack::IsSectionNoteLine(int noteIndex) const {
    if (staff == nullptr || (staff->layout.layoutFlags & StaffLayout::kGradeView) == 0) return 0;
    return Contains(gradeNotes, noteIndex) ? 1 : 0;
}

int CKBaseTrack::IsSectionPart(const CKScorePart* part) const {
    if (part == nullptr || staff == nullptr || (staff->layout.layoutFlags & StaffLayout::kGradeView) == 0) return 0;
    return Contains(gradeParts, part->index) ? 1 : 0;
}
