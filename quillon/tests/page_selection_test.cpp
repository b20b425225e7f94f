/*
 * Checks that a negative page number selects every page without a watermark, while one from 0 up
 * selects that page alone, or none past the last, with a watermark.
 */
#include <gtest/gtest.h>

#include <vector>

#include "quillon/page_selection.h"

namespace quillon {
namespace {

TEST(SelectPrintPagesTest, EveryPageOrTheOneAsked) {
    struct Case {
        int count, page;
        std::vector<int> pages;
    } cases[] = {
        {3, -1, {0, 1, 2}}, {3, -7, {0, 1, 2}}, {3, 0, {0}}, {3, 2, {2}}, {3, 3, {}}, {0, -1, {}}, {0, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectPrintPages(c.count, c.page), c.pages) << c.count << " " << c.page;
    EXPECT_FALSE(PrintsWatermark(-1));
    EXPECT_TRUE(PrintsWatermark(0));
}

}  // namespace
}  // namespace quillon
