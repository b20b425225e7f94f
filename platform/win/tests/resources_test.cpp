/*
 * Checks resource lookup by type, id and language, and the handling of entries with missing or
 * empty data. The generated table supplies the intact entries, and a static object adds two
 * damaged ones before the tests run. Found entries are read through load, lock and size, while
 * failed lookups are compared by their error code.
 */
#include "platform/win/resources.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/last_error.h"

namespace {

using namespace win;

// Entries of this program whose data is missing (42) or empty (43), beside the generated table.
const unsigned char kNoBytes[] = {0};
const winplat::ResourceEntry kDamaged[] = {
    {"#5", 42, 1031, nullptr, nullptr},
    {"#5", 43, 1031, kNoBytes, kNoBytes},
};
struct RegisterDamaged {
    // The table's own address serves as the anchor because it lies inside this program, the module
    // that a null handle stands for.
    RegisterDamaged() { winplat::RegisterModuleResources(kDamaged, kDamaged, 2); }
} registerDamaged;

// A failed load and an empty resource both lock to null and so give an empty string. The length
// comes from SizeofResource, so the bytes need no terminator.
std::string Text(HRSRC found) {
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    return bytes == nullptr ? std::string() : std::string(bytes, SizeofResource(nullptr, found));
}

TEST(ResourceLanguages, FindResourceExFindsExactlyTheLanguageAsked) {
    struct Case {
        WORD id;
        WORD language;
        const char* text;  // null: not found
        LONG error;
    };
    // Language 2048 is primary language 0 with sublanguage 2 (2 << 10), and it is matched exactly;
    // only the value 0 takes the fallback search. Id 44 has no entry at all, so its error concerns
    // the name and not the language.
    const Case cases[] = {
        {40, 1031, "Deutsch", 0},
        {40, 2048, "neutral", 0},
        {40, LANG_NEUTRAL, "Deutsch", 0},  // no neutral entry: the first
        {40, 1036, nullptr, ERROR_RESOURCE_LANG_NOT_FOUND},
        {41, 1036, "Deutsch", 0},
        {41, LANG_NEUTRAL, "neutral", 0},  // the neutral entry comes first
        {41, 1031, nullptr, ERROR_RESOURCE_LANG_NOT_FOUND},
        {44, 1031, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        HRSRC found = FindResourceExA(nullptr, RT_DIALOG, MAKEINTRESOURCEA(c.id), c.language);
        if (c.text == nullptr) {
            EXPECT_EQ(found, nullptr) << c.id << "/" << c.language;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error)) << c.id << "/" << c.language;
        } else {
            EXPECT_EQ(Text(found), c.text) << c.id << "/" << c.language;
        }
    }
    EXPECT_EQ(Text(FindResourceA(nullptr, MAKEINTRESOURCEA(41), RT_DIALOG)), "neutral");
    EXPECT_EQ(Text(FindResourceW(nullptr, MAKEINTRESOURCEW(40), u"#5")), "Deutsch");
    // Id 40 exists as a dialog but not as a bitmap, and the error must point to the type.
    EXPECT_EQ(FindResourceExA(nullptr, RT_BITMAP, MAKEINTRESOURCEA(40), 1031), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

TEST(ResourceLanguages, MissingDataIsNotLoadableAndNoBytesAreNotLockable) {
    // An entry without data is still found; the failure comes one step later, at the load.
    HRSRC missing = FindResourceExA(nullptr, RT_DIALOG, MAKEINTRESOURCEA(42), 1031);
    ASSERT_NE(missing, nullptr);
    SetLastError(0);
    EXPECT_EQ(LoadResource(nullptr, missing), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));

    // Here begin equals end but is not null, so the load succeeds and only the lock gives null.
    HRSRC empty = FindResourceExA(nullptr, RT_DIALOG, MAKEINTRESOURCEA(43), 1031);
    ASSERT_NE(empty, nullptr);
    HGLOBAL loaded = LoadResource(nullptr, empty);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(LockResource(loaded), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, empty), 0u);
    EXPECT_EQ(LockResource(nullptr), nullptr);
}

}  // namespace
