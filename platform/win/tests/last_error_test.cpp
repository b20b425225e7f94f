/*
 * Checks that the last error is kept per thread: a new thread reads 0, and its 2 leaves the first
 * thread's 5 alone.
 */
#include "platform/win/last_error.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(LastError, EachThreadKeepsItsOwn) {
    win::SetLastError(5);
    win::DWORD seenByOther = 99;
    std::thread other([&] {
        seenByOther = win::GetLastError();
        win::SetLastError(2);
    });
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(win::GetLastError(), 5u);
}

}  // namespace
