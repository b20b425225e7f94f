// Drawing: a curve drawn thick by repeating it a few strokes apart.
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

// Adds one curve to the item list several times with its two end points fixed and its two inner
// points one unit further out per stroke, so the strokes meet at the ends and spread in the
// middle.
constexpr int kScreenStrokes = 2;
constexpr int kPrintStrokes = 8;

}  // namespace

void DrawThickCurve(NoteItemList* list, const CKStaffModel* staff, const ItemPoint points[4], bool downward,
                    uint32_t colour) {
    if (list == nullptr || staff == nullptr || points == nullptr) return;
    const int n = staff->layout.IsPrint() ? kPrintStrokes : kScreenStrokes;
    const int sign = downward ? 1 : -1;
    for (int k = 0; k < n; ++k) {
        ItemPoint stroke[4] = {points[0], points[1], points[2], points[3]};
        stroke[1].y += sign * k;
        stroke[2].y += sign * k;
        list->AddCurve(stroke, colour);
    }
}

// Takes the direction from the first two points; equal y values count as upward, so the strokes
// spread toward smaller y.
void DrawThickCurveAuto(NoteItemList* list, const CKStaffModel* staff, const ItemPoint points[4], uint32_t colour) {
    if (staff == nullptr || staff->scoreData == nullptr || points == nullptr) return;
    DrawThickCurve(list, staff, points, points[0].y < points[1].y, colour);
}
