// The engine's relayout of the staff for a view size, until the engine object holds it.
#ifndef NOTARIX_ENGINE_RELAYOUT_H
#define NOTARIX_ENGINE_RELAYOUT_H

class CKMidiStaff;
struct StaffLayout;

namespace notarix {

struct RelayoutOptions {
    int fixedCourses = 0;  // the fixed course count of the fixed-course mode, 0 when off
};

// Creates the sixteen text and notation fonts of the layout from its sizes; their handles
// (slot + 1) fill fontIds.
void CreateLayoutFonts(StaffLayout& layout);

// View size, course layout, fonts, then the measures: 1 when the measures were arranged.
int RelayoutStaff(CKMidiStaff& staff, int width, int height, const RelayoutOptions& options = {});

}  // namespace notarix

#endif
