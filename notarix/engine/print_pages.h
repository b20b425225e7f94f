// Page breaks of the print layout: systems stacked on A4 pages below the title block.
#ifndef NOTARIX_ENGINE_PRINT_PAGES_H
#define NOTARIX_ENGINE_PRINT_PAGES_H

#include <vector>

class CKMidiStaff;

namespace notarix {

constexpr int kPrintPageWidth = 2480;
constexpr int kPrintPageHeight = 3508;

struct PrintPage {
    int start = 0;   // y of the page in the tall print layout
    int height = 0;  // content height
};

// Systems of the given heights in order on pages of usableHeight, the first page below a title
// block. A page closes when the next system would overflow it, but never before it holds a
// system. The last page's height is the running height (title block included for one page).
std::vector<PrintPage> BreakPrintPages(const std::vector<int>& systemHeights, int usableHeight, int titleBlock);

// Height of the first page's title block: the print top offset, title lines and the two header
// rows, at least 280. The song header starts the first system at the same y.
int PrintTitleBlock(const CKMidiStaff& staff);

// Pages of a staff laid out for print: sets the shown tracks' system tops and breaks the
// systems of the first shown track; empty without a shown track.
std::vector<PrintPage> ComputePrintPages(CKMidiStaff& staff);

}  // namespace notarix

#endif
