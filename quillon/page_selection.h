// Which score pages a print call prints.
#ifndef QUILLON_PAGE_SELECTION_H
#define QUILLON_PAGE_SELECTION_H

#include <vector>

namespace quillon {

// 0-based score pages to print of pageCount: all for page < 0, else page alone when it exists.
std::vector<int> SelectPrintPages(int pageCount, int page);

// One chosen page is printed over the watermark.
inline bool PrintsWatermark(int page) { return page >= 0; }

}  // namespace quillon

#endif
