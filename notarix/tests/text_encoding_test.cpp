/*
 * Runs tables of inputs and expected results through free functions that convert between UTF-16,
 * UTF-8 and code page 949, then through a few string helpers. Destination buffers are mostly sized
 * from the case and prefilled with junk, so a missing terminator or a wrong count shows up as a
 * wrong string. Several decoder inputs pass through an exact-size heap copy, because a sequence
 * cut off by the terminator tempts a decoder to read on. Capacities include the terminator, while
 * returned counts leave it out.
 */
#include "midi/text_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "midi/ck_string.h"

namespace {

// A heap copy with no byte after the terminator, so reading past it trips AddressSanitizer.
std::unique_ptr<char[]> ExactCopy(const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::copy(text.begin(), text.end(), copy.get());
    copy[text.size()] = 0;
    return copy;
}

// Returns as many units as the decoder reports, not as many as precede the first zero, so a
// decoded zero unit stays in the result. The buffer holds one unit per source byte plus the
// terminator, which is enough as long as no byte yields more than one unit.
std::u16string DecodeAll(const std::string& utf8) {
    auto src = ExactCopy(utf8);
    // The nonzero fill makes the terminator check below meaningful: a zero at dest[n] can only
    // have been written by the decoder.
    std::vector<char16_t> dest(utf8.size() + 1, u'\xAAAA');
    int n = Utf8ToUtf16(src.get(), dest.data());
    EXPECT_EQ(dest[static_cast<size_t>(n)], 0);
    return std::u16string(dest.data(), static_cast<size_t>(n));
}

// Each unit is encoded by itself, and surrogates are not paired. The lone unit 0xD83D therefore
// becomes the three bytes ED A0 BD, following the same bit layout as a Hangul syllable.
TEST(Utf16ToUtf8, EncodesEachUnitInOneToThreeBytes) {
    struct Case {
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {u"A", "A"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u0410", "\xD0\x90"},
        {u"\uD55C", "\xED\x95\x9C"},
        {std::u16string(1, char16_t(0xD83D)), "\xED\xA0\xBD"},
        {u"a\u00E9\uD55C", "a\xC3\xA9\xED\x95\x9C"},
    };
    for (const Case& c : cases) {
        // Three bytes is the longest encoding of one unit, and one more byte holds the terminator.
        // For the last row that gives 10 bytes, of which 6 and the terminator are used.
        std::vector<char> dest(3 * c.units.size() + 1, 'x');
        int n = Utf16ToUtf8(c.units.data(), static_cast<int>(c.units.size()), dest.data());
        EXPECT_EQ(std::string(dest.data()), c.utf8);
        EXPECT_EQ(n, static_cast<int>(c.utf8.size()));
        EXPECT_EQ(Utf16ToUtf8String(c.units.c_str()), c.utf8);
    }
}

// A count of zero or less must still write the terminator, which is why the buffer starts as "xyz"
// and its first byte is checked. The string form gives empty text for a null pointer.
TEST(Utf16ToUtf8, CountBelowOneGivesEmptyText) {
    for (int n : {0, -1, -100}) {
        char dest[4] = "xyz";
        EXPECT_EQ(Utf16ToUtf8(u"abc", n, dest), 0);
        EXPECT_EQ(dest[0], 0);
    }
    EXPECT_EQ(Utf16ToUtf8String(nullptr), "");
    EXPECT_EQ(Utf16ToUtf8String(u""), "");
}

// The three characters take 1, 2 and 3 bytes, so the full text needs 7 with the terminator.
// Capacity 3 has one byte left after "a", too little for the two-byte character, and capacity 6
// has two left where three are needed. In both cases the text ends at the last whole character.
TEST(Utf16ToUtf8Bounded, WritesOnlyWholeCharactersThatFitWithTheNul) {
    const char16_t* src = u"a\u00E9\uD55C";
    struct Case {
        size_t capacity;
        std::string expected;
    } cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a\xC3\xA9"}, {6, "a\xC3\xA9"}, {7, "a\xC3\xA9\xED\x95\x9C"}};
    for (const Case& c : cases) {
        std::vector<char> dest(c.capacity, 'x');
        int n = Utf16ToUtf8Bounded(src, dest.data(), c.capacity);
        EXPECT_EQ(std::string(dest.data()), c.expected) << c.capacity;
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
    }
    // A null source, a null destination and a zero capacity each return 0. With zero capacity
    // there is no room even for a terminator.
    char dest[4];
    EXPECT_EQ(Utf16ToUtf8Bounded(nullptr, dest, 4), 0);
    EXPECT_EQ(Utf16ToUtf8Bounded(src, nullptr, 4), 0);
    EXPECT_EQ(Utf16ToUtf8Bounded(src, dest, 0), 0);
}

// Malformed input still gives units instead of an error. F0 9F 98 read as a three-byte sequence
// keeps the bits 0, 1F and 18, which make 0x07D8. A stray continuation byte loses its marker bit:
// 0x80 becomes 0 and 0xBF becomes 0x3F, which is the question mark.
TEST(Utf8ToUtf16, DecodesLenientlyWithinTheText) {
    struct Case {
        std::string utf8;
        std::u16string units;
    } cases[] = {
        {"A", u"A"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xD0\x90", u"\u0410"},
        {"\xED\x95\x9C", u"\uD55C"},
        // A four-byte sequence is taken as three bytes and a stray continuation byte.
        {"\xF0\x9F\x98\x80", std::u16string{char16_t(0x07D8), char16_t(0)}},
        {"A\xBF", u"A?"},
        // A sequence cut by the terminator gives nothing and reads no further.
        {"A\xED\x95", u"A"},
        {"A\xED", u"A"},
        {"A\xC3", u"A"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.utf8), c.units) << c.utf8;
}

// The source ends in the lead byte C3 without its continuation, so the string form must drop it
// just as the buffer form does.
TEST(Utf8ToUtf16, StringFormAgreesAndNullIsEmpty) {
    auto src = ExactCopy("x\xED\x95\x9C\xC3");
    EXPECT_EQ(Utf8ToUtf16String(src.get()), u"x\uD55C");
    EXPECT_EQ(Utf8ToUtf16String(nullptr), u"");
    EXPECT_EQ(Utf8ToUtf16String(""), u"");
}

// Capacity is counted in UTF-16 units, not in source bytes. The five bytes of the source decode to
// three units, so capacity 3 holds two of them and the terminator, and 10 holds the whole text.
TEST(Utf8ToUtf16Bounded, KeepsRoomForTheNul) {
    struct Case {
        size_t capacity;
        std::u16string expected;
    } cases[] = {{1, u""}, {2, u"a"}, {3, u"a\uD55C"}, {10, u"a\uD55Cb"}};
    for (const Case& c : cases) {
        std::vector<char16_t> dest(c.capacity, u'x');
        // The literal is split because b is a hexadecimal digit and would otherwise be read as
        // part of the escape before it.
        int n = Utf8ToUtf16Bounded("a\xED\x95\x9C" "b", dest.data(), c.capacity);
        EXPECT_EQ(std::u16string(dest.data()), c.expected) << c.capacity;
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
    }
    char16_t dest[2];
    EXPECT_EQ(Utf8ToUtf16Bounded(nullptr, dest, 2), 0);
    EXPECT_EQ(Utf8ToUtf16Bounded("a", nullptr, 2), 0);
    EXPECT_EQ(Utf8ToUtf16Bounded("a", dest, 0), 0);
}

// The destination has exactly ten units, nine for text and one for the terminator, so a caller
// must provide at least that many. Twenty letters are cut to nine, and a null source or
// destination returns 0.
TEST(Utf8ToUtf16Short, StopsAtNineUnits) {
    auto dest = std::make_unique<char16_t[]>(10);
    EXPECT_EQ(Utf8ToUtf16Short("abcdefghijklmnopqrst", dest.get()), 9);
    EXPECT_EQ(std::u16string(dest.get()), u"abcdefghi");
    EXPECT_EQ(Utf8ToUtf16Short("\xED\x95\x9C", dest.get()), 1);
    EXPECT_EQ(Utf8ToUtf16Short(nullptr, dest.get()), 0);
    EXPECT_EQ(Utf8ToUtf16Short("a", nullptr), 0);
}

// A byte that cannot start a character gives U+FFFD and the text goes on, so FF followed by A
// keeps the A. A lead byte at the end of the text also gives one U+FFFD.
TEST(ToUtf8ByCharset, ReadsCodePage949) {
    struct Case {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"\xB0\xA1", u"\uAC00"},
        {"\x81\x41", u"\uAC02"},  // outside strict EUC-KR
        {"\xC7\xD1\xB1\xDB", u"\uD55C\uAE00"},
        {"Song 1", u"Song 1"},
        {"\xFF" "A", u"\uFFFD" "A"},
        {"A\xB0", u"A\uFFFD"},
        {"A\0\xB0\xA1", u"A"},
        {"", u""},
    };
    // The expected text is kept as UTF-16 in the table and encoded here, so this test also depends
    // on Utf16ToUtf8String.
    for (const Case& c : cases)
        EXPECT_EQ(ToUtf8ByCharset(c.bytes, "euc-kr"), Utf16ToUtf8String(c.units.c_str())) << c.bytes;
}

// A character with no code in the page becomes one question mark, however many UTF-8 bytes it
// took. The lone surrogate 0xD800 arrives as three bytes and still yields a single mark, and the x
// after it is kept.
TEST(FromUtf8ByCharset, WritesCodePage949WithQuestionMarks) {
    struct Case {
        std::u16string units;
        std::string bytes;
    } cases[] = {
        {u"\uAC00", "\xB0\xA1"},
        {u"\uAC02", "\x81\x41"},
        {u"A \uD55C", "A \xC7\xD1"},
        {u"\u0E01x", "?x"},
        {std::u16string{char16_t(0xD800), u'x'}, "?x"},
        {u"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromUtf8ByCharset(Utf16ToUtf8String(c.units.c_str()), "euc-kr"), c.bytes);
}

// Each of the two syllables takes three UTF-8 bytes. Size 4 holds one with the terminator and 7
// holds both, while 6 leaves only two free bytes after the first and so drops the second.
TEST(CharsetToUtf8Buffer, CutsAtACharacterBoundary) {
    struct Case {
        size_t size;
        std::string expected;
    } cases[] = {{1, ""}, {3, ""}, {4, "\xEA\xB0\x80"}, {6, "\xEA\xB0\x80"}, {7, "\xEA\xB0\x80\xEB\x82\x98"}};
    for (const Case& c : cases) {
        std::vector<char> dest(c.size, 'x');
        CharsetToUtf8Buffer("\xB0\xA1\xB3\xAA", dest.data(), c.size);
        EXPECT_EQ(std::string(dest.data()), c.expected) << c.size;
    }
    // A null source empties the destination, so old text does not remain in it.
    char dest[4] = "xyz";
    CharsetToUtf8Buffer(nullptr, dest, sizeof dest);
    EXPECT_EQ(dest[0], 0);
}

// A refused length returns false and also empties the destination, so a caller that ignores the
// result reads empty text. The limits are tested on both sides: 0 and 1, 999 and 1000.
TEST(EucKrTextToUtf8, AcceptsLengthsOneTo999) {
    std::vector<unsigned char> bytes(1001, 'a');
    struct Case {
        int length;
        bool ok;
        char first;  // first byte of the destination afterwards
    } cases[] = {{0, false, 0}, {-5, false, 0}, {1, true, 'a'}, {999, true, 'a'}, {1000, false, 0}, {1001, false, 0}};
    for (const Case& c : cases) {
        // Sized for the largest length in the table at three bytes for each source byte, so a
        // length that was wrongly accepted would still fit.
        std::vector<char> dest(3 * 1001 + 1, 'x');
        EXPECT_EQ(EucKrTextToUtf8(bytes.data(), c.length, dest.data()), c.ok) << c.length;
        EXPECT_EQ(dest[0], c.first) << c.length;
        if (c.ok) {
            EXPECT_EQ(std::string(dest.data()).size(), static_cast<size_t>(c.length));
        }
    }
    EXPECT_FALSE(EucKrTextToUtf8(bytes.data(), 5, nullptr));
}

// The length bounds the reading, because the source has no terminator. A zero byte inside that
// length still ends the text, so three bytes holding A, zero and B give "A". A lead byte cut off
// by the length becomes U+FFFD, written as EF BF BD.
TEST(EucKrTextToUtf8, ConvertsOnlyTheGivenBytes) {
    struct Case {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"\xB0\xA1", "\xEA\xB0\x80"},
        {"\xB0", "\xEF\xBF\xBD"},
        {std::string("A\0B", 3), "A"},
    };
    for (const Case& c : cases) {
        // No terminator after the bytes.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[c.bytes.size()]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        char dest[16];
        ASSERT_TRUE(EucKrTextToUtf8(exact.get(), static_cast<int>(c.bytes.size()), dest));
        EXPECT_EQ(std::string(dest), c.utf8);
    }
}

// Tabs and line ends count as text. A tab at the edge therefore also protects what lies inside it:
// in the third row the outer spaces go and both tabs stay.
TEST(StringHelpers, TrimRemovesSpacesOnly) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {{"  a b  ", "a b"}, {"\ta\r\n", "\ta\r\n"}, {" \tx\t ", "\tx\t"}, {"   ", ""}, {"", ""}};
    for (const Case& c : cases) {
        std::string s = c.in;
        TrimString(s);
        EXPECT_EQ(s, c.out);
    }
}

// The three bytes of the Hangul syllable must pass through unchanged, since altering one of them
// would break the UTF-8 sequence.
TEST(StringHelpers, CaseChangesAsciiLettersOnly) {
    std::string s = "ob Modify : \xEA\xB0\x80z";
    ToUpperString(s);
    EXPECT_EQ(s, "OB MODIFY : \xEA\xB0\x80Z");
    ToLowerString(s);
    EXPECT_EQ(s, "ob modify : \xEA\xB0\x80z");
}

// Covers a result far longer than a small buffer, and one of 1023 characters that fills exactly
// 1024 bytes with its terminator, where an error of one would cut the last character. A null
// format gives empty text.
TEST(StringHelpers, FormatGrowsPastTheFirstBuffer) {
    EXPECT_EQ(FormatString(nullptr), "");
    EXPECT_EQ(FormatString("%d-%s", 7, "x"), "7-x");
    std::string longText(5000, 'q');
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
    std::string exact(1023, 'e');
    EXPECT_EQ(FormatString("%s", exact.c_str()), exact);
}

// Each syllable starts with a capital, which keeps the borders visible in "SaRangHae". The table
// includes U+AC00 and U+D7A3, the first and last syllables of the Unicode block. ASCII is copied,
// and the ideographic space, which has no ASCII form, becomes a question mark.
TEST(RomanizeHangul, SpellsSyllablesAndCopiesOtherUnits) {
    struct Case {
        std::u16string text;
        std::string roman;
    } cases[] = {
        {u"\uD55C", "Han"},
        {u"\uC544", "A"},
        {u"\uD7A3", "Hit"},
        {u"\uAC00", "Ga"},
        {u"\uC0AC\uB791\uD574", "SaRangHae"},
        {u"\uC6B0\uB9AC 1", "OoRi 1"},
        {u"x\u3000y", "x?y"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        // Allows eight bytes for each unit plus the terminator. The function receives no capacity,
        // so its caller has to provide enough room.
        std::vector<char> dest(8 * c.text.size() + 1, 'z');
        RomanizeHangul(c.text.c_str(), dest.data());
        EXPECT_EQ(std::string(dest.data()), c.roman);
    }
}

// Set reports whether it stored a text. Null is refused and leaves the earlier text in place, so
// it cannot be used to clear the string. Before the first successful Set, Get returns null and not
// an empty string.
TEST(CKStringTest, HoldsOnlyTheLastText) {
    CKString s;
    EXPECT_EQ(s.Get(), nullptr);
    EXPECT_FALSE(s.Set(nullptr));
    EXPECT_TRUE(s.Set("first"));
    EXPECT_TRUE(s.Set("second"));
    EXPECT_STREQ(s.Get(), "second");
    EXPECT_FALSE(s.Set(nullptr));
    EXPECT_STREQ(s.Get(), "second");
}

// The old content must be replaced and not extended, since a path that still began with "stale"
// would not lead to the library. The test relies on the shared library lying in that folder under
// exactly this file name.
TEST(GetModuleDirUtf8, NamesTheFolderOfTheEngineLibrary) {
    EXPECT_EQ(GetModuleDirUtf8(nullptr), 0);
    std::string dir = "stale";
    ASSERT_EQ(GetModuleDirUtf8(&dir), 1);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / "libnotarix.so")) << dir;
}

}  // namespace
