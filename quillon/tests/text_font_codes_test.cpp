/*
 * Checks the two-byte codes given to text characters and the PDF text that results from them. The
 * first tests call the code, map and encoding functions directly; the WriterTest ones draw a page
 * through the fixture and examine the saved file with the pdffonts and pdftotext commands. Codes
 * are handed out in order of first use within one document, so the expected hex strings depend on
 * the order of the texts.
 */
#include "quillon/text_font_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "midi/text_encoding.h"
#include "quillon/tests/pdf_reader.h"
#include "quillon/tests/writer_fixture.h"

namespace quillontest {
namespace {

// Both bytes count from 1 to 255: the lead is n / 255 + 1 and the trail n % 255 + 1. So 254 gives
// 0x01FF and 255 gives 0x0201. The last code is number 255 * 255 - 1, and 0 is returned once the
// codes have run out.
TEST(TextFontCodesTest, CodesRunThroughLeadBytesWithoutZeroBytes) {
    struct Case {
        size_t n;
        uint16_t code;
    };
    for (const Case& c : {Case{0, 0x0101}, Case{1, 0x0102}, Case{254, 0x01FF}, Case{255, 0x0201},
                          Case{255 * 255 - 1, 0xFFFF}, Case{255 * 255, 0}})
        EXPECT_EQ(quillon::TextCodeAt(c.n), c.code) << c.n;
}

// A bfchar block may list at most 100 entries, so 150 codes make blocks of 100 and 50. The second
// block opens with n = 100, which is code 0x0165 (100 + 1 = 0x65) and character 0xAC00 + 0x64.
TEST(TextFontCodesTest, ToUnicodeMapListsEachCodeInBlocksOfAHundred) {
    std::vector<std::pair<uint16_t, char16_t>> codes;
    for (size_t n = 0; n < 150; ++n) codes.emplace_back(quillon::TextCodeAt(n), static_cast<char16_t>(0xAC00 + n));
    const std::string cmap = quillon::TextCodeToUnicodeCMap(codes);
    EXPECT_NE(cmap.find("100 beginbfchar\n<0101> <AC00>\n"), std::string::npos) << cmap;
    EXPECT_NE(cmap.find("50 beginbfchar\n<0165> <AC64>\n"), std::string::npos) << cmap;
    EXPECT_EQ(CountMatches(cmap, std::regex("<01[0-9A-F]{2}> <AC[0-9A-F]{2}>\n")), 150);
}

TEST(TextFontCodesTest, WithoutAFontNothingIsEncoded) {
    quillon::TextFontCodes codes;
    // Starts out non-empty, so the zero expected at buffer[0] must have been written by Encode.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(codes.Encode(u"Hi", sizeof buffer, buffer), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(codes.Finish());
}

NoteItem TextAt(const std::u16string& text, int y) {
    NoteItem item = NewRecord(kNoteItemText);
    SetText(&item, text);
    item.x[0] = 200;
    item.y[0] = y;
    item.size = 40;
    return item;
}

TEST_F(WriterTest, TextFontCarriesTheUsedCharactersOnlyAndItsTextsCanBeRead) {
    UseFolderTextFont(false);  // the Korean text font
    const std::string content = DrawOnePage({TextAt(u"Hello song", 300), TextAt(u"\xBD04\xB178\xB798 hello", 400)});
    const std::string pdf = ReadFileBytes(pdfPath_);
    // Space first, then each new character in order of first use.
    EXPECT_NE(content.find("<0102010301040104010501010106010501070108> Tj"), std::string::npos) << content;
    // The three Korean characters take the next codes, 0109 to 010B. The small h is a new
    // character beside the capital H and gets 010C, while the space, e, l and o keep the codes
    // from the first text.
    EXPECT_EQ(TextHex(pdf, u"\xBD04\xB178\xB798 hello"), "<0109010A010B0101010C0103010401040105>");

    // Widths of the eleven characters only, one run.
    static const std::regex widths("/W \\[ 257 \\[ (\\d+ ){12}\\] \\]");
    // The texts use twelve different characters, codes 0x0101 to 0x010C, and 257 is 0x0101.
    EXPECT_EQ(CountMatches(pdf, widths), 1);
    int status = -1;
    const std::string fonts = RunCommand("pdffonts " + pdfPath_ + " 2>&1", &status);
    ASSERT_EQ(status, 0);
    // The three yes columns say that the font is embedded, is a subset and has a Unicode map.
    EXPECT_EQ(CountMatches(fonts, std::regex("CID TrueType +Identity-H +yes yes yes")), 1) << fonts;
    EXPECT_EQ(fonts.find("Error"), std::string::npos) << fonts;
    // Finding the words again depends on the Unicode map, since the page itself holds only the
    // codes.
    const std::string text = RunCommand("pdftotext " + pdfPath_ + " - 2>&1", &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(text.find("Hello song"), std::string::npos) << text;
    EXPECT_NE(text.find("봄노래 hello"), std::string::npos) << text;
}

// The cut draws common texts until a text needs the whole font, which then draws the rest.
TEST_F(WriterTest, TextsOfCommonCharactersUseTheCutAndOthersLoadTheWholeFont) {
    // With the folder font gone, the whole font is the NanumGothic one that the patterns below
    // look for.
    UseFolderTextFont(false);
    const std::filesystem::path cut = std::filesystem::path(NOTATION_FONT_DIR) / "VirellanGothicCommon.ttf";
    if (!std::filesystem::exists(cut)) GTEST_SKIP() << "no common cut of the text font was built";
    // The link puts the cut into the font folder made by SetUp; without it there only the whole
    // font could be used.
    std::filesystem::create_symlink(cut, std::filesystem::path(fontFolder_) / cut.filename());
    struct Case {
        std::vector<std::u16string> texts;
        bool cut, whole;
    };
    const std::u16string korean = u"\xBD04\xB178\xB798";
    // Each case draws with a new writer, so the choice of font starts afresh. Korean text needs
    // the whole font: after "Song 1" both fonts end up in the file, but when the Korean comes
    // first the later "Song" also uses the whole font and the cut is absent.
    for (const Case& c : {Case{{u"Caf\u00E9 song", u"Key = C"}, true, false}, Case{{korean}, false, true},
                          Case{{u"Song 1", korean + u" 2", u"Song 3"}, true, true},
                          Case{{korean, u"Song"}, false, true}}) {
        std::vector<NoteItem> records;
        for (size_t i = 0; i < c.texts.size(); ++i) records.push_back(TextAt(c.texts[i], 300 + 100 * static_cast<int>(i)));
        DrawOnePage(records);
        int status = -1;
        const std::string fonts = RunCommand("pdffonts " + pdfPath_ + " 2>&1", &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(CountMatches(fonts, std::regex("VirellanGothicCommon +CID TrueType +Identity-H +yes yes yes")),
                  c.cut ? 1 : 0) << fonts;
        EXPECT_EQ(CountMatches(fonts, std::regex("NanumGothic +CID TrueType +Identity-H +yes yes yes")), c.whole ? 1 : 0)
            << fonts;
        const std::string text = RunCommand("pdftotext " + pdfPath_ + " - 2>&1", &status);
        for (const std::u16string& t : c.texts) {
            const std::string utf8 = Utf16ToUtf8String(t.c_str());
            EXPECT_NE(text.find(utf8), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace quillontest
