/*
 * Checks the conversion between identifiers and their braced text in both directions, including
 * byte layout, letter case, malformed input and the exact buffer size.
 */
#include "platform/win/guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/com_memory.h"

namespace {

TEST(Guid, ParsesToTheInMemoryLayoutAndFormatsBack) {
    win::CLSID clsid{};
    ASSERT_EQ(win::CLSIDFromString(u"{F613633D-6F16-4BF5-8830-B43A2D315C4C}", &clsid), win::S_OK);
    // The first three fields are stored little-endian, so F613633D becomes 3D 63 13 F6, while the
    // last eight bytes keep the order of the text.
    const uint8_t expected[16] = {0x3D, 0x63, 0x13, 0xF6, 0x16, 0x6F, 0xF5, 0x4B,
                                  0x88, 0x30, 0xB4, 0x3A, 0x2D, 0x31, 0x5C, 0x4C};
    EXPECT_EQ(std::memcmp(&clsid, expected, 16), 0);

    char16_t* text = nullptr;
    ASSERT_EQ(win::StringFromCLSID(clsid, &text), win::S_OK);
    EXPECT_EQ(std::u16string(text), u"{F613633D-6F16-4BF5-8830-B43A2D315C4C}");
    // StringFromCLSID allocates the text, and the caller has to free it.
    win::CoTaskMemFree(text);
}

TEST(Guid, LowerCaseDigitsParseToTheSameIdentifier) {
    win::CLSID upper{}, lower{};
    ASSERT_EQ(win::CLSIDFromString(u"{98FAFBDC-8417-4604-AD1C-55EE84E61F2B}", &upper), win::S_OK);
    ASSERT_EQ(win::CLSIDFromString(u"{98fafbdc-8417-4604-ad1c-55ee84e61f2b}", &lower), win::S_OK);
    EXPECT_TRUE(win::IsEqualGUID(upper, lower));
}

TEST(Guid, MalformedTextsAreRefused) {
    // In turn: empty, no braces, one digit short, one digit too many, a wrong separator, a non-hex
    // letter, no closing brace, and a non-ASCII letter in place of a digit.
    const char16_t* cases[] = {
        u"",
        u"F613633D-6F16-4BF5-8830-B43A2D315C4C",
        u"{F613633D-6F16-4BF5-8830-B43A2D315C4}",
        u"{F613633D-6F16-4BF5-8830-B43A2D315C4CC}",
        u"{F613633D+6F16-4BF5-8830-B43A2D315C4C}",
        u"{G613633D-6F16-4BF5-8830-B43A2D315C4C}",
        u"{F613633D-6F16-4BF5-8830-B43A2D315C4C",
        u"{F613633D-6F16-4BF5-8830-B43A2D315C\u00C4C}",
    };
    for (const char16_t* text : cases) {
        win::CLSID clsid{};
        EXPECT_EQ(win::CLSIDFromString(text, &clsid), win::CO_E_CLASSSTRING) << winplat::GuidText(clsid);
    }
}

TEST(Guid, StringFromGuid2NeedsRoomForTheTerminator) {
    win::GUID guid{0x00000001, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    // The text takes 32 digits, 4 hyphens and 2 braces, so 39 characters with the terminator,
    // which the returned count includes.
    char16_t buffer[39];
    EXPECT_EQ(win::StringFromGUID2(guid, buffer, 38), 0);
    ASSERT_EQ(win::StringFromGUID2(guid, buffer, 39), 39);
    EXPECT_EQ(std::u16string(buffer), u"{00000001-0000-0000-C000-000000000046}");
}

}  // namespace
