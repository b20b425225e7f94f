/*
 * Tests version records stamped into ELF libraries, and the resource table of the test program.
 * Stamped makes a private copy of the built fixture and writes a record into it; the tests then
 * read it through the Win32 version calls, which must also refuse damaged files. The paths of the
 * fixture, the version tool and the blob are macros that come from the build. Error codes are
 * checked next to the failures, because callers tell a missing file from a missing record by them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/test_support/sim_root.h"
#include "platform/win/utf.h"
#include "platform/win/version_record.h"
#include "platform/win/win.h"

namespace {

using namespace win;
using winplattest::ReadWholeFile;
using winplattest::WriteWholeFile;

std::u16string Wide(const std::string& text) { return winplat::Utf16FromUtf8(text); }

// Works on a copy so that the shared fixture keeps the version the build gave it. The copy has one
// fixed name per root, so a second call with the same root replaces the first.
std::string Stamped(const winplattest::SimRoot& root, const std::string& version) {
    std::string path = root.path() + "/module.so";
    WriteWholeFile(path, ReadWholeFile(VERSION_FIXTURE_PATH));
    std::string why;
    EXPECT_TRUE(winplat::StampVersionSection(path, winplat::RecordForVersionText(Wide(version)), &why)) << why;
    return path;
}

TEST(VersionRecord, StampedTextReadsBackThroughTheVersionCalls) {
    winplattest::SimRoot root;
    std::string path = Stamped(root, "3.12.0.7 (test)");
    // Starts at 1 because the call must set it to 0.
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeW(Wide(path).c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> block(size);
    // One byte less than the reported size must be refused, not filled with a truncated record.
    EXPECT_FALSE(GetFileVersionInfoW(Wide(path).c_str(), 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfoW(Wide(path).c_str(), 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // Each half packs two 16-bit numbers, the first in the high word: 3.12 gives 0x0003000C and
    // 0.7 gives 7.
    EXPECT_EQ(fixed->dwFileVersionMS, (3u << 16) | 12u);
    EXPECT_EQ(fixed->dwFileVersionLS, 7u);
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    // One translation takes 4 bytes: a 16-bit language and a 16-bit code page.
    EXPECT_EQ(length, 4u);
    // The lower-case name here and "FileVersion" in the last check reach the same text, so case
    // does not matter.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041204B0\\fileversion", &value, &length));
    // For strings the length counts the terminating null, which is dropped here.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value), length - 1), u"3.12.0.7 (test)");
    // The name exists but under another language, so the lookup must not fall back; the next check
    // has the right language and a name the record lacks.
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\041204b0\\ProductName", &value, &length));
    EXPECT_EQ(winplat::FirstTranslationString(Wide(path), u"FileVersion"), u"3.12.0.7 (test)");
}

TEST(VersionRecord, TheBuildStampsTheFixture) {
    char command[4096];
    std::snprintf(command, sizeof command, "'%s' print '%s'", WINVER_PATH, VERSION_FIXTURE_PATH);
    std::FILE* pipe = ::popen(command, "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    // fgets keeps the newline, which is why the expected text ends in one. The buffer starts
    // zeroed, so a tool that prints nothing compares as empty text.
    std::fgets(line, sizeof line, pipe);
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_STREQ(line, "1.2.3.4 (fixture)\n");
}

TEST(VersionRecord, FilesWithoutAUsableRecordGiveNone) {
    winplattest::SimRoot root;
    const std::string library = ReadWholeFile(VERSION_FIXTURE_PATH);
    std::string stamped = ReadWholeFile(Stamped(root, "1.0"));
    std::string lyingSectionTable = library;
    // The eight-byte section table offset starts at 0x28, so 0x2F is its highest byte in a
    // little-endian file.
    lyingSectionTable[0x2F] = '\x7F';  // section headers far past the end (ELF64)
    std::string tooLong;
    // 300 characters take 600 bytes in UTF-16 before any header, and must be refused rather than
    // cut.
    EXPECT_FALSE(winplat::EncodeVersionRecord(winplat::RecordForVersionText(std::u16string(300, u'9')),
                                              winplat::kVersionRecordSize, &tooLong));
    struct Row {
        const char* name;
        std::string bytes;
        DWORD error;
    };
    const Row rows[] = {
        {"text", "just text", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"empty", "", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"header only", library.substr(0, 64), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"cut in half", stamped.substr(0, stamped.size() / 2), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"cut before the end", stamped.substr(0, stamped.size() - 8), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"section table outside", lyingSectionTable, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const Row& row : rows) {
        std::string path = root.path() + "/broken.so";
        WriteWholeFile(path, row.bytes);
        // Cleared for each row, so that the error left by the previous row cannot satisfy the
        // check.
        SetLastError(0);
        DWORD handle = 0;
        EXPECT_EQ(GetFileVersionInfoSizeW(Wide(path).c_str(), &handle), 0u) << row.name;
        EXPECT_EQ(GetLastError(), row.error) << row.name;
    }
    EXPECT_EQ(GetFileVersionInfoSizeW(Wide(root.path() + "/missing.so").c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    std::string why;
    std::string text = root.path() + "/text";
    WriteWholeFile(text, "plain");
    EXPECT_FALSE(winplat::StampVersionSection(text, winplat::RecordForVersionText(u"1.0"), &why));
    // A failed stamp must leave the file's bytes as they were.
    EXPECT_EQ(ReadWholeFile(text), "plain");
}

TEST(ModuleResources, TheProgramFindsItsOwnTable) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(7), u"test_blob");
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    // The length comes from SizeofResource, so null bytes inside the blob are compared too.
    EXPECT_EQ(std::string(bytes, SizeofResource(nullptr, found)), ReadWholeFile(RESOURCE_BLOB_PATH));
    EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(8), "TEST_EMPTY"), nullptr);

    // The type exists but has no entry 8, which is a different error from the unknown type below.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(8), u"TEST_BLOB"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(7), u"BIN_OTHER"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // Lookups stay within the given module: entry 7 belongs to the program, not to kernel32.
    EXPECT_EQ(FindResourceW(GetModuleHandleA("kernel32"), MAKEINTRESOURCEW(7), u"TEST_BLOB"), nullptr);
}

}  // namespace
