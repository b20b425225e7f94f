// Printer: which score pages a print call prints.
#include "quillon/page_selection.h"

namespace quillon {

std::vector<int> SelectPrintPages(int pageCount, int page) {
    std::vector<int> pages;
    for (int i = 0; i < pageCount; ++i)
        if (page < 0 || page == i) pages.push_back(i);
    return pages;
}

}  // namespace quillon
