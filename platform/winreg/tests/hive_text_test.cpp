/*
 * Pins down the text form of registry hives in both directions. Single values are rendered to a
 * line and parsed back, a whole dump is compared character by character, and bad input is checked
 * for the problems it reports. Everything runs on strings in memory: ParseRegistryText returns the
 * hives and the problems side by side, so a test can check both.
 */
#include "platform/winreg/hive_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using winplat::ParseRegistryText;
using winplat::RegistryValue;

RegistryValue Value(const std::u16string& name, uint32_t type, const std::string& bytes) {
    RegistryValue value;
    value.name = name;
    value.type = type;
    value.bytes = bytes;
    return value;
}

TEST(HiveText, EveryStoredValueComesBackExactly) {
    // Byte strings with embedded zeros carry explicit lengths, since the first zero would
    // otherwise end them. String data is UTF-16LE: \x00\xD8 is the unit 0xD800 without a partner,
    // \x3D\xD8\x00\xDE a proper pair.
    const RegistryValue cases[] = {
        Value(u"", 1, std::string("A\0B\0", 4)),
        Value(u"with \"quote\" and \\", 1, std::string("\"\0\\\0\n\0\0\0", 8)),
        Value(u"odd", 1, std::string("A\0B", 3)),
        Value(u"lone surrogate", 1, std::string("\x00\xD8x\0", 4)),
        Value(u"pair", 2, std::string("\x3D\xD8\x00\xDE", 4)),
        Value(u"korean", 7, std::string("\xDC\xC2\0\0\0\0", 6)),
        Value(u"dword", 4, std::string("\x44\xAC\0\0", 4)),
        Value(u"short dword", 4, std::string("\x44\xAC", 2)),
        Value(u"qword", 11, std::string("12345678", 8)),
        Value(u"binary", 3, std::string("\x00\xFF\x10", 3)),
        Value(u"empty", 3, std::string()),
        Value(u"none", 0, std::string("\x01", 1)),
    };
    for (const RegistryValue& value : cases) {
        // A value line needs a key block above it. The key is written as K and looked up as k, so
        // the lookup depends on the case-insensitive compare.
        std::string text = "[HKLM\\K]\n" + winplat::RenderValueLine(value) + "\n";
        winplat::ParsedRegistry parsed = ParseRegistryText(text);
        ASSERT_TRUE(parsed.problems.empty()) << text << parsed.problems[0];
        const winplat::KeyNode* key = parsed.hives["HKLM"].Child(u"k");
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(key->values.size(), 1u) << text;
        EXPECT_TRUE(key->values.begin()->second == value) << text;
    }
}

TEST(HiveText, DumpOrderIsCaseInsensitiveWithParentsFirst) {
    // The HKCR block lands in HKLM and creates SOFTWARE first, so that spelling stays; likewise
    // asio from the second block outlives the later ASIO.
    winplat::ParsedRegistry parsed = ParseRegistryText(
        "[HKCR\\CLSID\\{B}]\n"
        "[HKLM\\software\\asio\\b driver]\n"
        "\"Description\"=REG_SZ(2):\"b\"\n"
        "\"clsid\"=REG_SZ(2):\"c\"\n"
        "@=REG_SZ(2):\"d\"\n"
        "[HKLM\\SOFTWARE\\ASIO\\A Driver]\n"
        "[HKCU\\Software]\n");
    ASSERT_TRUE(parsed.problems.empty());
    std::string dump;
    for (const auto& hive : parsed.hives) {
        std::string part = winplat::RenderBlocks(winplat::FlattenHive(hive.first, hive.second));
        dump += (dump.empty() || part.empty() ? "" : "\n") + part;
    }
    // Plain byte order would put Classes before asio and Description before clsid.
    EXPECT_EQ(dump,
              "[HKCU\\Software]\n"
              "\n"
              "[HKLM\\SOFTWARE]\n"
              "\n"
              "[HKLM\\SOFTWARE\\asio]\n"
              "\n"
              "[HKLM\\SOFTWARE\\asio\\A Driver]\n"
              "\n"
              "[HKLM\\SOFTWARE\\asio\\b driver]\n"
              "@=REG_SZ(2):\"d\"\n"
              "\"clsid\"=REG_SZ(2):\"c\"\n"
              "\"Description\"=REG_SZ(2):\"b\"\n"
              "\n"
              "[HKLM\\SOFTWARE\\Classes]\n"
              "\n"
              "[HKLM\\SOFTWARE\\Classes\\CLSID]\n"
              "\n"
              "[HKLM\\SOFTWARE\\Classes\\CLSID\\{B}]\n");
}

TEST(HiveText, BadLinesAreSkippedAndNamed) {
    winplat::ParsedRegistry parsed = ParseRegistryText(
        "\"orphan\"=REG_DWORD:0x1\n"
        "[HKXX\\Nope]\n"
        "[HKLM\\Yes]\n"
        "\"count\"=REG_SZ(3):\"ab\"\n"
        "\"bin\"=REG_BINARY:abc\n"
        "\"ok\"=REG_DWORD:0x00000001\n"
        "[HKLM\\Unclosed\n");
    ASSERT_EQ(parsed.problems.size(), 5u);
    EXPECT_EQ(parsed.problems[0].rfind("line 1:", 0), 0u);
    EXPECT_EQ(parsed.problems[4].rfind("line 7:", 0), 0u);
    EXPECT_EQ(parsed.hives["HKLM"].Child(u"Yes")->values.size(), 1u);
}

}  // namespace
