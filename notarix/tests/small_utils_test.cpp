/*
 * Exercises small helpers that do not depend on each other: byte swapping, powers of two, deleting
 * through a pointer, a map keyed by address, a file holder and the debug trace. The trace hook and
 * the environment variable belong to the whole process, so the tests that set them undo it before
 * they end, and temporary files are removed.
 */
#include "midi/small_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "midi/debug_trace.h"
#include "midi/file_holder.h"
#include "midi/ptr_map.h"
#include "tests/support/test_paths.h"

namespace {

TEST(SmallUtils, ByteSwap32ReversesTheBytes) {
    EXPECT_EQ(ByteSwap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(ByteSwap32(0xFF000000u), 0x000000FFu);
    EXPECT_EQ(ByteSwap32(0u), 0u);
}

TEST(SmallUtils, Pow2CoversNegativeAndLargeExponents) {
    // 1023 and -1022 are the largest and smallest exponents of a normal double, so both edges are
    // compared with the library's result.
    for (int n : {0, 1, 2, 10, 31, 62, 1023, -1, -3, -20, -1022})
        EXPECT_EQ(Pow2(n), std::ldexp(1.0, n)) << n;
    EXPECT_TRUE(std::isinf(Pow2(1024)));
    EXPECT_EQ(Pow2(-2000), 0.0);
    // INT32_MIN has no positive counterpart in 32 bits, so an exponent that is simply negated
    // would overflow.
    EXPECT_EQ(Pow2(INT32_MIN), 0.0);
}

// Counts living objects. The virtual destructor is what makes deleting a Derived through a Counted
// pointer well defined.
struct Counted {
    static int alive;
    Counted() { ++alive; }
    virtual ~Counted() { --alive; }
};
int Counted::alive = 0;
struct Derived : Counted {};

TEST(SmallUtils, DeleteAndNullDestroysThroughTheBase) {
    Counted* field = new Derived;
    ASSERT_EQ(Counted::alive, 1);
    DeleteAndNull(field);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(Counted::alive, 0);
    // A second call meets the null left by the first and must do nothing.
    DeleteAndNull(field);
    EXPECT_EQ(field, nullptr);
}

TEST(PtrMapTest, NewEntryFindAndRemove) {
    int a = 0, b = 0;
    PtrMap<std::string> map;
    EXPECT_FALSE(map.Remove(&a));
    map.NewEntry(&a) = "first";
    map.NewEntry(&b) = "second";
    ASSERT_NE(map.Find(&a), nullptr);
    EXPECT_EQ(*map.Find(&a), "first");
    // Asking for a new entry under a key already held empties its value and adds no second entry,
    // so the count stays at 2.
    EXPECT_EQ(map.NewEntry(&a), "");
    EXPECT_EQ(map.Count(), 2u);
    EXPECT_FALSE(map.Remove(&map));
    EXPECT_EQ(map.Count(), 2u);
    EXPECT_TRUE(map.Remove(&a));
    EXPECT_FALSE(map.Remove(&a));
    EXPECT_EQ(map.Find(&a), nullptr);
    EXPECT_EQ(*map.Find(&b), "second");
    map.Init();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.Find(&b), nullptr);
}

TEST(FileHolderTest, OpensUtf8PathsAndClosesTheOldFile) {
    // The name starts with a three-byte UTF-8 character, so the path is not plain ASCII.
    std::string path = testsupport::TempPath("\xED\x95\x9C-file");
    {
        std::ofstream out(path);
        out << "line\n";
    }
    FileHolder holder;
    ASSERT_TRUE(OpenUtf8Path(&holder, path.c_str()));
    char line[8] = {};
    ASSERT_NE(std::fgets(line, sizeof line, holder.File()), nullptr);
    EXPECT_STREQ(line, "line\n");
    EXPECT_FALSE(OpenUtf8Path(&holder, (path + ".missing").c_str()));
    // A failed open still lets go of the file held before, so the holder ends up empty rather than
    // on the old file.
    EXPECT_EQ(holder.File(), nullptr);
    EXPECT_TRUE(OpenUtf8Path(&holder, path.c_str()));
    EXPECT_FALSE(OpenUtf8Path(&holder, nullptr));
    EXPECT_FALSE(OpenUtf8Path(nullptr, path.c_str()));
    holder.Close();
    holder.Close();
    std::remove(path.c_str());
}

void CollectLine(const char* line, void* user) { static_cast<std::string*>(user)->append(line); }

TEST(DebugTraceTest, LongTextArrivesWholeWithLineEnd) {
    std::string text(2000, 'd');
    // The different last character shows whether the end of the text arrived, not just its length.
    text[1999] = 'E';
    std::string seen;
    SetDebugTraceHook(&CollectLine, &seen);
    DebugTrace("%s", text.c_str());
    DebugTrace("%d:%s", 7, "x");
    SetDebugTraceHook(nullptr, nullptr);
    EXPECT_EQ(seen, text + "\r\n7:x\r\n");
}

TEST(DebugTraceTest, AppendsToTheFileNamedByTheEnvironment) {
    std::string path = testsupport::TempPath("trace");
    std::string text(2000, 'f');
    ASSERT_EQ(setenv("NOTARIX_DEBUG", path.c_str(), 1), 0);
    DebugTrace("%s", text.c_str());
    DebugTrace("end");
    unsetenv("NOTARIX_DEBUG");
    // The variable is looked up again after the earlier calls, so once it is unset nothing more
    // reaches the file.
    DebugTrace("not written");
    std::ifstream in(path, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, text + "\r\nend\r\n");
    std::remove(path.c_str());
}

}  // namespace
