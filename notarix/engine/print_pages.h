// Page breaks of the print layout, until the engine's print mode computes them.
#ifndef NOTARIX_ENGINE_PRINT_PAGES_H
#define NOTARIX_ENGINE_PRINT_PAGES_H

#include <vector>

class CKMidiStaff;

namespace notarix {

struct PrintPage {
    int start = 0;   // y of the page in the tall print layout
    int height = 0;  // content height
};

// Pages of a staff laid out for print (filling the shown tracks' system tops); empty without
// a shown track or systems.
std::vector<PrintPage> ComputePrintPages(CKMidiStaff& staff);

}  // namespace notarix

#endif
