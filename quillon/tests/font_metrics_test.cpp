/*
 * Holds the printer's own font metrics to libHaru's results. The first test loads each font both
 * ways and compares the glyph and width of each 16-bit code; the measurer test compares whole text
 * widths, with HaruWidth as the reference. Others cover refused files, the cache's reaction to a
 * changed file, the match between the common cut and its source, and a measurer with no font. Font
 * paths come from the constants at the top and NOTATION_FONT_DIR, and scratch files go through
 * WriteTemp.
 */
#include "quillon/font_metrics.h"

#include <gtest/gtest.h>
#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_fontdef.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quillon/print_files.h"
#include "quillon/print_fonts.h"
#include "quillon/staff_encoding.h"
#include "quillon/text_measurer.h"
#include "tests/support/test_paths.h"

namespace quillontest {
namespace {

namespace fs = std::filesystem;

const std::string kNanum = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
std::string NotationFont() { return std::string(NOTATION_FONT_DIR) + "/GLYVANTA.ttf"; }
std::string CommonTextFont() { return std::string(NOTATION_FONT_DIR) + "/VirellanGothicCommon.ttf"; }

// The parameter is a font path, or the word "notation" or "common" for a font in
// NOTATION_FONT_DIR.
class FontMetricsMatchTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FontMetricsMatchTest, GlyphsAndWidthsOfEveryCodeAreLibHarus) {
    const std::string path =
        GetParam() == "notation" ? NotationFont() : GetParam() == "common" ? CommonTextFont() : GetParam();
    if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed";
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    ASSERT_NE(doc, nullptr);
    // HPDF_FALSE leaves the font unembedded; only its definition is needed, for glyph and width
    // queries.
    const char* name = HPDF_LoadTTFontFromFile(doc, path.c_str(), HPDF_FALSE);
    ASSERT_NE(name, nullptr);
    HPDF_FontDef def = HPDF_Doc_FindFontDef(doc, name);
    ASSERT_NE(def, nullptr);
    const quillon::FontMetrics* metrics = quillon::CachedFontMetrics(path);
    ASSERT_NE(metrics, nullptr);
    int glyphMismatches = 0, widthMismatches = 0;
    // The counter is wider than 16 bits: a uint16_t would wrap from 0xFFFF to 0 and the loop would
    // not end.
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const auto c = static_cast<uint16_t>(code);
        if (metrics->GlyphId(c) != HPDF_TTFontDef_GetGlyphid(def, c) && glyphMismatches++ < 5)
            ADD_FAILURE() << "glyph of " << code;
        if (metrics->CharWidth(c) != HPDF_TTFontDef_GetCharWidth(def, c) && widthMismatches++ < 5)
            ADD_FAILURE() << "width of " << code;
    }
    EXPECT_EQ(glyphMismatches, 0);
    EXPECT_EQ(widthMismatches, 0);
    HPDF_Free(doc);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontMetricsMatchTest, ::testing::Values(kNanum, kLiberation, kDejaVu, "notation", "common"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest allows no '-' in a test name, so
                             // "LiberationSans-Regular" becomes "LiberationSansRegular";
                             // "notation" and "common" pass through unchanged.
                             std::string name = fs::path(info.param).stem().string();
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const std::string path = testsupport::TempPath(name);
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(FontMetricsTest, RefusesWhatIsNoReadableTrueTypeFont) {
    std::ifstream in(kLiberation, std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(font.size(), 1000u);
    // Only the four-byte tag changes, to the one that marks CFF outlines; the rest is still the
    // TrueType file, so the tag alone has to cause the refusal.
    std::string cff = font;
    cff.replace(0, 4, "OTTO");
    const std::vector<std::string> refused = {
        "/nonexistent/font.ttf",
        WriteTemp("metrics_cff.ttf", cff),
        WriteTemp("metrics_cut.ttf", font.substr(0, 200)),
        WriteTemp("metrics_text.ttf", "not a font at all"),
        WriteTemp("metrics_empty.ttf", ""),
    };
    for (const std::string& path : refused) {
        EXPECT_EQ(quillon::FontMetrics::Read(path), nullptr) << path;
        EXPECT_EQ(quillon::CachedFontMetrics(path), nullptr) << path;
        fs::remove(path);
    }
}

TEST(FontMetricsTest, CacheReadsAFileOnceAndAgainWhenItChanges) {
    std::ifstream in(kLiberation, std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = WriteTemp("metrics_cache.ttf", font);
    const quillon::FontMetrics* first = quillon::CachedFontMetrics(path);
    ASSERT_NE(first, nullptr);
    // The same pointer shows that the second call was answered from the cache. The new contents
    // have another length and are no font, so the next lookup must answer null, not the old
    // metrics.
    EXPECT_EQ(quillon::CachedFontMetrics(path), first);
    std::ofstream(path, std::ios::binary) << "replaced by something else";
    EXPECT_EQ(quillon::CachedFontMetrics(path), nullptr);
    fs::remove(path);
}

// What the printer measured before font metrics: libHaru's width of the text in a "UTF-8" or
// "STAFF-H" font on a page, rounded; 0 when libHaru refuses the size.
int HaruWidth(HPDF_Doc doc, HPDF_Page page, HPDF_Font font, double fontSize, const char* bytes) {
    double measured = 0;
    HPDF_Page_BeginText(page);
    if (HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(fontSize)) == HPDF_OK)
        measured = HPDF_Page_TextWidth(page, bytes) * HPDF_Page_GetTextMatrix(page).a;
    // A refused size leaves an error in the document, which is cleared before the next call;
    // measured is then still 0.
    HPDF_ResetError(doc);
    HPDF_Page_EndText(page);
    // Adding 0.5 before the cut to int rounds a non-negative width: 12.4 gives 12 and 12.5 gives
    // 13.
    return static_cast<int>(measured + 0.5);
}

TEST(FontMetricsTest, MeasurerGivesTheWidthsOfLibHarusFonts) {
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    HPDF_UseUTFEncodings(doc);
    quillon::HPDF_UseStaffEncodings(doc);
    HPDF_Page page = HPDF_AddPage(doc);
    HPDF_Font text = HPDF_GetFont(doc, HPDF_LoadTTFontFromFile(doc, kNanum.c_str(), HPDF_TRUE), "UTF-8");
    HPDF_Font staff = HPDF_GetFont(doc, HPDF_LoadTTFontFromFile(doc, NotationFont().c_str(), HPDF_TRUE), "STAFF-H");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(staff, nullptr);
    if (HPDF_GetError(doc) != HPDF_OK) HPDF_ResetError(doc);
    quillon::PrintFontFiles files;
    files.text = quillon::CachedFontMetrics(kNanum);
    files.staff = quillon::CachedFontMetrics(NotationFont());
    const quillon::MeasurerLoan loan(files);

    const std::u16string texts[] = {u"Hello", u"\xD55C\xAE00 \xB178\xB798 Song", u"a b  c", u"\xD83C\xDFB5 note",
                                    u"", std::u16string(300, u'\xAC00')};
    for (const std::u16string& t : texts) {
        // libHaru takes font sizes above 0 and up to 600, so 0, -5 and 601 must measure as 0 while
        // 600 still gives a width.
        for (int size : {1, 33, 40, 60, 0, -5, 600, 601}) {
            // The 300 Hangul syllables need 900 bytes in UTF-8. Here 519 bytes and the zero fit,
            // so HaruWidth sees 173 of them and Measure has to arrive at the same width.
            char bytes[520];
            quillon::WideToUtf8(t.c_str(), bytes, sizeof bytes);
            int width = -1, height = -1;
            ASSERT_EQ(loan.Measure(t.c_str(), size, 2, &width, &height), 1);
            EXPECT_EQ(width, HaruWidth(doc, page, text, size, bytes)) << size << " " << t.size();
            EXPECT_EQ(height, size);
            if (HPDF_GetError(doc) != HPDF_OK) HPDF_ResetError(doc);
        }
    }
    // 1024 and 2000 lie past the last glyph and write no code, so only 1023 and 5 count. Of the
    // 300 copies of glyph 60, 259 fit the buffer: 518 bytes, after which fewer than 3 remain.
    const std::u16string glyphs[] = {{52, 256}, {1023, 5, 1024, 2000}, {7}, std::u16string(300, char16_t{60})};
    for (const std::u16string& g : glyphs) {
        for (int size : {100, 101, 1, 1714, 1715, 0}) {
            char codes[520];
            quillon::GlyphTextToStaffCodes(g.c_str(), sizeof codes, codes);
            int width = -1, height = -1;
            ASSERT_EQ(loan.Measure(g.c_str(), size, 0, &width, &height), 1);
            EXPECT_EQ(width, HaruWidth(doc, page, staff, size / quillon::kGlyphSizeDivisor, codes)) << size << " " << g.size();
            if (HPDF_GetError(doc) != HPDF_OK) HPDF_ResetError(doc);
        }
    }
    HPDF_Free(doc);
}

TEST(FontMetricsTest, TheCommonCutIsACutOfItsSourceAlone) {
    const quillon::FontMetrics* cut = quillon::CachedFontMetrics(CommonTextFont());
    const quillon::FontMetrics* nanum = quillon::CachedFontMetrics(kNanum);
    const quillon::FontMetrics* liberation = quillon::CachedFontMetrics(kLiberation);
    if (cut == nullptr || nanum == nullptr || liberation == nullptr) GTEST_SKIP() << "fonts not installed";
    EXPECT_TRUE(quillon::IsCutOf(*cut, *nanum));
    EXPECT_FALSE(quillon::IsCutOf(*cut, *liberation));
    // The relation runs one way: the full font is no cut of its own cut.
    EXPECT_FALSE(quillon::IsCutOf(*nanum, *cut));
    for (char16_t c : std::u16string(u"Az09 .,!?\u00E9\u0141\u2014\u266F")) EXPECT_NE(cut->GlyphId(c), 0) << int(c);
    // Hangul, Han and kana are left out of the cut, so texts with these characters fail
    // CommonTextCovers.
    for (char16_t c : std::u16string(u"\uD55C\u4E00\u3042")) EXPECT_EQ(cut->GlyphId(c), 0) << int(c);
}

TEST(FontMetricsTest, MeasurerWithoutAFontGivesZeroWidth) {
    const quillon::MeasurerLoan loan(quillon::PrintFontFiles{});
    // Starting at -1 shows that Measure writes both values even without a font.
    int width = -1, height = -1;
    EXPECT_EQ(loan.Measure(u"Hello", 40, 2, &width, &height), 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 40);
}

}  // namespace
}  // namespace quillontest
