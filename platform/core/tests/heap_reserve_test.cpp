#include "platform/core/heap_reserve.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST(HeapReserve, LaterBlocksComeFromTheReserveAndStayUsable) {
    char* const before = static_cast<char*>(sbrk(0));
    platform::ReserveHeap(8u << 20);
    char* const reserved = static_cast<char*>(sbrk(0));
    if (reserved == before) GTEST_SKIP() << "this C library keeps no program break (a sanitizer's allocator)";

    // Small and large blocks up to 4 MB in all fit in the grown heap: the break stays put.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (size_t size : {size_t{16}, size_t{4096}, size_t{300} << 10, size_t{1} << 20}) {
        for (int i = 0; i < 3; ++i) {
            blocks.emplace_back(new char[size]);
            std::memset(blocks.back().get(), i + 1, size);
        }
    }
    EXPECT_EQ(static_cast<char*>(sbrk(0)), reserved);
    EXPECT_EQ(blocks.back()[(1 << 20) - 1], 3);
}

}  // namespace
