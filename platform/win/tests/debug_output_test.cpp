/*
 * Checks that debug strings reach the file named by NOTARIX_DEBUG only while that variable is set.
 */
#include "platform/win/debug_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "platform/win/test_support/sim_root.h"

namespace {

TEST(DebugOutput, GoesToTheSinkOnlyWhenItIsTurnedOn) {
    winplattest::SimRoot root;
    std::string sink = root.path() + "/debug.txt";
    unsetenv("NOTARIX_DEBUG");
    win::OutputDebugStringA("silent\r\n");
    setenv("NOTARIX_DEBUG", sink.c_str(), 1);
    win::OutputDebugStringA("bForce = 0, nIndex = 1\r\n");
    // Three UTF-16 Hangul characters must arrive as nine UTF-8 bytes, three for each, with the
    // line ending unchanged.
    win::OutputDebugStringW(u"\uC2DC\uC2A4\uD15C\r\n");
    unsetenv("NOTARIX_DEBUG");
    EXPECT_EQ(winplattest::ReadWholeFile(sink), "bForce = 0, nIndex = 1\r\n\xEC\x8B\x9C\xEC\x8A\xA4\xED\x85\x9C\r\n");
}

}  // namespace
