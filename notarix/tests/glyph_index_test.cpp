/*
 * Checks how a glyph index file is read into the three global glyph tables and how the music
 * font's names are filled. Most cases write a made-up index into a folder, point the view settings
 * at it, load it, and compare the tables and names with what the fixture holds. The tables outlive
 * a single test, so the fixture zeroes them before and after each one. Failure is checked at two
 * stages, missing files and bad content, which treat the caller's names differently.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "layout/glyph_index.h"
#include "midi/text_encoding.h"
#include "tests/support/fixture_index.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::FixtureIndex;

class GlyphIndexTest : public ::testing::Test {
protected:
    void SetUp() override { ClearTables(); }
    void TearDown() override { ClearTables(); }
    static void ClearTables() {
        std::memset(SymbolGlyphTable, 0, sizeof SymbolGlyphTable);
        std::memset(NoteGlyphTable, 0, sizeof NoteGlyphTable);
        std::memset(TextGlyphTable, 0, sizeof TextGlyphTable);
    }
    // Both fields are needed: the path says where to look, and the flag marks it as chosen, which
    // rules out the folder beside the library.
    void UseFolder(const std::string& dir) {
        view.fontPath = dir;
        view.fontPathSet = true;
    }
    // Compares whole tables byte for byte, so a single changed code anywhere is noticed.
    static bool TablesHold(const FixtureIndex& index) {
        const GlyphTable* tables[] = {&SymbolGlyphTable, &NoteGlyphTable, &TextGlyphTable};
        for (int t = 0; t < 3; ++t)
            if (std::memcmp(*tables[t], index.tables[t], sizeof(GlyphTable)) != 0) return false;
        return true;
    }
    notarix::ViewSettings view;
};

TEST_F(GlyphIndexTest, LoadsTablesAndNames) {
    FixtureIndex index;
    index.version = 2;
    std::string dir = testsupport::MakeFixtureFontDir(index);
    UseFolder(dir);
    MusicFontNames names;
    // Starts with a wrong value, so the check for None proves that a successful load writes the
    // error too.
    GlyphIndexError error = GlyphIndexError::Truncated;
    ASSERT_TRUE(LoadGlyphIndex(view, &names, &error));
    EXPECT_EQ(error, GlyphIndexError::None);
    EXPECT_TRUE(TablesHold(index));
    // Ties one known cell to table number 1, apart from the bulk comparison: row 17, column 2 of
    // the note table.
    EXPECT_EQ(NoteGlyphTable[17][2], testsupport::FixtureCode(1, 17, 2));
    EXPECT_EQ(names.musicFontPath, dir + "/GLYVANTA.ttf");
    EXPECT_EQ(names.musicFontFace, "GLYVANT Virellan");
    EXPECT_EQ(names.musicFontBase, "GLYVANTA");
    EXPECT_TRUE(names.loaded);
    // Freeing returns 1 for loaded names and leaves all three strings empty.
    EXPECT_EQ(names.FreeMusicFontNames(), 1);
    EXPECT_TRUE(names.musicFontPath.empty() && names.musicFontFace.empty() && names.musicFontBase.empty());
}

// A valid index is loaded first, then each broken one must report its own error and leave the
// valid codes in place. The face is limited twice: 300 units fail on length, while 100 Hangul
// syllables pass that check but need 3 bytes each in UTF-8, and 300 bytes exceed 259. A length of
// 200 is acceptable in itself, so it fails later, when the file runs out.
TEST_F(GlyphIndexTest, HostileIndexFilesFailAndKeepTheTables) {
    FixtureIndex good;
    UseFolder(testsupport::MakeFixtureFontDir(good));
    MusicFontNames names;
    ASSERT_TRUE(LoadGlyphIndex(view, &names));

    struct Case {
        const char* name;
        void (*change)(FixtureIndex&);
        GlyphIndexError error;
    } cases[] = {
        {"lower-case magic", [](FixtureIndex& i) { i.magic = "virellan"; }, GlyphIndexError::BadMagic},
        {"one byte off", [](FixtureIndex& i) { i.magic = "VIRELLAM"; }, GlyphIndexError::BadMagic},
        {"version 0", [](FixtureIndex& i) { i.version = 0; }, GlyphIndexError::BadVersion},
        {"version -1", [](FixtureIndex& i) { i.version = -1; }, GlyphIndexError::BadVersion},
        {"face length 0", [](FixtureIndex& i) { i.faceLengthSet = true, i.faceLength = 0; },
         GlyphIndexError::BadFaceLength},
        {"face length -1", [](FixtureIndex& i) { i.faceLengthSet = true, i.faceLength = -1; },
         GlyphIndexError::BadFaceLength},
        {"face length 300", [](FixtureIndex& i) { i.face = std::u16string(300, u'a'); },
         GlyphIndexError::BadFaceLength},
        {"face over 259 UTF-8 bytes", [](FixtureIndex& i) { i.face = std::u16string(100, u'\uD55C'); },
         GlyphIndexError::FaceTooLong},
        {"length beyond the file", [](FixtureIndex& i) { i.faceLengthSet = true, i.faceLength = 200; },
         GlyphIndexError::Truncated},
        {"last byte missing", [](FixtureIndex& i) { i.truncateTo = 1098 + 32 - 1; }, GlyphIndexError::Truncated},
        {"header only", [](FixtureIndex& i) { i.truncateTo = 17; }, GlyphIndexError::Truncated},
        {"empty file", [](FixtureIndex& i) { i.truncateTo = 0; }, GlyphIndexError::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureIndex bad;
        // Fills the broken index with codes unlike the good ones, so that even a partly copied
        // table would fail the comparison below.
        for (auto& table : bad.tables)
            for (auto& row : table)
                for (auto& code : row) code = 0x1FF;
        c.change(bad);
        UseFolder(testsupport::MakeFixtureFontDir(bad));
        // Once both files are found, a failed load clears old names, so a caller cannot go on
        // using a face that no longer matches.
        names.musicFontFace = "stale";
        GlyphIndexError error = GlyphIndexError::None;
        EXPECT_FALSE(LoadGlyphIndex(view, &names, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(TablesHold(good));
        EXPECT_TRUE(names.musicFontPath.empty() && names.musicFontFace.empty());
        EXPECT_FALSE(names.loaded);
    }
}

// The font is looked for before the index, so with both absent the error is FontMissing. A load
// that stops here has not touched the names, unlike one that fails on the content.
TEST_F(GlyphIndexTest, BothFilesMustExistInTheChosenFolder) {
    FixtureIndex index;
    struct Case {
        bool font, idx;
        GlyphIndexError error;
    } cases[] = {
        {true, false, GlyphIndexError::IndexMissing},
        {false, true, GlyphIndexError::FontMissing},
        {false, false, GlyphIndexError::FontMissing},
    };
    for (const Case& c : cases) {
        UseFolder(testsupport::MakeFixtureFontDir(index, c.font, c.idx));
        MusicFontNames names;
        names.musicFontFace = "kept";
        GlyphIndexError error = GlyphIndexError::None;
        EXPECT_FALSE(LoadGlyphIndex(view, &names, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(names.musicFontFace, "kept");
    }
}

TEST_F(GlyphIndexTest, ASetFolderIsTheOnlyOneTried) {
    // The build places both files beside the library; a set folder without them still fails.
    std::string moduleDir;
    GetModuleDirUtf8(&moduleDir);
    ASSERT_TRUE(std::filesystem::exists(moduleDir + "/ttf/GLYVANTA.ttf"));
    ASSERT_TRUE(std::filesystem::exists(moduleDir + "/ttf/GLYVANTA.idx"));
    UseFolder(testsupport::TempPath("no_font_here"));
    MusicFontNames names;
    GlyphIndexError error = GlyphIndexError::None;
    EXPECT_FALSE(LoadGlyphIndex(view, &names, &error));
    EXPECT_EQ(error, GlyphIndexError::FontMissing);
    // Still zero from SetUp, so nothing was read from the index beside the library.
    EXPECT_EQ(SymbolGlyphTable[0][3], 0);
}

TEST_F(GlyphIndexTest, OverlongFolderFails) {
    UseFolder("/" + std::string(300, 'd'));
    MusicFontNames names;
    GlyphIndexError error = GlyphIndexError::None;
    EXPECT_FALSE(LoadGlyphIndex(view, &names, &error));
    EXPECT_EQ(error, GlyphIndexError::PathTooLong);
    // The error pointer may be left out, and the call still fails cleanly when the names are null
    // as well.
    EXPECT_FALSE(LoadGlyphIndex(view, nullptr));
}

TEST_F(GlyphIndexTest, ReadsLittleEndianBytes) {
    FixtureIndex index;
    // The two bytes differ, so reading them in the wrong order would give 0xB2A1 and fail.
    index.tables[2][11][7] = 0xA1B2;
    std::vector<unsigned char> bytes = testsupport::FixtureIndexBytes(index);
    // 1098 bytes plus the 16-character face at 2 bytes a character: 1098 + 32 = 1130. The
    // missing-last-byte case above cuts at 1129.
    ASSERT_EQ(bytes.size(), 1130u);
    std::u16string face;
    ASSERT_TRUE(ReadGlyphIndexBytes(bytes.data(), bytes.size(), &face, nullptr));
    EXPECT_EQ(face, u"GLYVANT Virellan");
    EXPECT_EQ(TextGlyphTable[11][7], 0xA1B2);
    EXPECT_FALSE(ReadGlyphIndexBytes(nullptr, 0, &face, nullptr));
}

}  // namespace
