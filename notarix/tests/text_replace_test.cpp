/*
 * Checks ReplaceAll on a table of texts, patterns and replacements.
 */
#include <gtest/gtest.h>

#include "midi/text_replace.h"

namespace {

// Four ampersands shrink to three, two and then one. A replacement containing the pattern must
// still finish, and an empty pattern changes nothing.
TEST(ReplaceAll, SearchesAgainFromTheStart) {
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"Tom && Jerry", "&&", "&", "Tom & Jerry"},
        {"a &&&& b", "&&", "&", "a & b"},
        {"no marks", "&&", "&", "no marks"},
        {"", "&&", "&", ""},
        {"abc", "", "x", "abc"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"a-b-c", "-", "+", "a+b+c"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.text;
}

}  // namespace
