/*
 * Checks how staff glyph numbers become two-byte character codes, and how the PDF library reads
 * those codes back. The parameterised cases and the GlyphText test run the conversion alone, the
 * StaffCodeTable tests walk the tables, and the UseStaffEncodings tests register the encoder with
 * the library. HandlerLog collects the numbers passed to the library's error handler, so a test
 * can count reported errors as well as read a return value.
 */
#include "quillon/staff_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <hpdf_doc.h>

namespace {

using quillon::GlyphsToStaffCodes;
using quillon::GlyphTextToStaffCodes;

struct CodeCase {
    const char* name;
    std::u16string glyphs;
    size_t bufferSize;
    std::vector<unsigned char> bytes;  // including the closing zero
};

class GlyphCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(GlyphCodeTest, WritesTwoByteCodesAndAZero) {
    const CodeCase& c = GetParam();
    // Filled with 0x55 so that a closing zero the converter failed to write shows up in the
    // comparison.
    std::vector<char> buffer(c.bufferSize, '\x55');
    size_t written = GlyphsToStaffCodes(c.glyphs.data(), c.glyphs.size(), buffer.size(), buffer.data());
    // The returned count leaves out the closing zero, hence the one added here.
    ASSERT_EQ(written + 1, c.bytes.size());
    std::vector<unsigned char> got(buffer.begin(), buffer.begin() + static_cast<long>(c.bytes.size()));
    EXPECT_EQ(got, c.bytes);
}

// Lead byte 0xB0 starts at trail 0xA1 and holds 94 codes, so glyph 94 opens lead 0xB1 at trail
// 0x41. Glyph 119 is then 0x41 + 25 = 0x5A, and glyph 120 jumps to 0x61. In a buffer of 6 bytes
// two codes and the zero take 5; a third code would need 7, so it is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Codes, GlyphCodeTest,
    ::testing::Values(CodeCase{"first", {0}, 128, {0xB0, 0xA1, 0}},
                      CodeCase{"firstOfSecondLead", {94}, 128, {0xB1, 0x41, 0}},
                      CodeCase{"last", {1023}, 128, {0xB6, 0x6E, 0}},
                      CodeCase{"cutAtWholeCode", {1, 2, 3, 4}, 6, {0xB0, 0xA2, 0xB0, 0xA3, 0}},
                      CodeCase{"outsideTable", {1024}, 128, {0}},
                      CodeCase{"outsideSkipped", {5, 0xFFFF, 6}, 128, {0xB0, 0xA6, 0xB0, 0xA7, 0}},
                      CodeCase{"empty", {}, 128, {0}},
                      CodeCase{"leadBoundary", {271, 272}, 128, {0xB1, 0xFE, 0xB2, 0x41, 0}},
                      CodeCase{"trailGap", {119, 120}, 128, {0xB1, 0x5A, 0xB1, 0x61, 0}}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(GlyphText, EndsAtItsZero) {
    const char16_t text[] = {1, 0, 2};
    char buffer[16];
    // Only glyph 1 is converted, to 0xB0 0xA2, because the zero ends the text before glyph 2.
    EXPECT_EQ(GlyphTextToStaffCodes(text, sizeof buffer, buffer), 2u);
    EXPECT_EQ(std::string(buffer), "\xB0\xA2");
    EXPECT_EQ(GlyphTextToStaffCodes(nullptr, sizeof buffer, buffer), 0u);
    EXPECT_EQ(buffer[0], 0);
}

TEST(StaffCodeTable, UnicodeMapHas1154EntriesBeforeItsEnd) {
    // The search has no other bound than the entry with 0xFFFF, so the map must keep that end
    // entry.
    size_t n = 0;
    while (quillon::kStaffUnicodeMap[n].unicode != 0xFFFF) ++n;
    EXPECT_EQ(n, 1154u);
}

TEST(StaffCodeTable, CodesAscendInsideTheDoubleByteSpaceAndTheCidRanges) {
    for (int k = 0; k < quillon::kStaffGlyphCount; ++k) {
        uint16_t code = quillon::kStaffGlyphCodes[k];
        if (k > 0) {
            // Strictly rising codes also mean that no two glyphs share a code.
            EXPECT_LT(quillon::kStaffGlyphCodes[k - 1], code) << k;
        }
        EXPECT_GE(code & 0xFF, 0x41) << k;
        bool covered = false;
        // A range whose start is 0xFFFF is not counted as covering a code; both ends of the others
        // are inclusive.
        for (const HPDF_CidRange_Rec& range : quillon::kStaffCidRanges)
            covered = covered || (range.from <= code && code <= range.to && range.from != 0xFFFF);
        EXPECT_TRUE(covered) << std::hex << code;
    }
}

struct HandlerLog {
    std::vector<HPDF_STATUS> errors;
};

// The user pointer is the HandlerLog given to HPDF_New, so the log has to outlive the document.
void LogError(HPDF_STATUS error_no, HPDF_STATUS, void* user) { static_cast<HandlerLog*>(user)->errors.push_back(error_no); }

TEST(UseStaffEncodings, RegisteredEncoderMapsEveryGlyphCodeToItsNumber) {
    HandlerLog log;
    HPDF_Doc pdf = HPDF_New(LogError, &log);
    ASSERT_NE(pdf, nullptr);
    ASSERT_EQ(HPDF_UseUTFEncodings(pdf), HPDF_OK);
    ASSERT_EQ(quillon::HPDF_UseStaffEncodings(pdf), HPDF_OK);
    HPDF_Encoder encoder = HPDF_GetEncoder(pdf, "STAFF-H");
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(HPDF_Encoder_GetType(encoder), HPDF_ENCODER_TYPE_DOUBLE_BYTE);
    for (int k = 0; k < quillon::kStaffGlyphCount; ++k) {
        uint16_t code = quillon::kStaffGlyphCodes[k];
        // The encoder's Unicode value is the glyph number itself: 0xB0A1 gives 0 and 0xB66E gives
        // 1023.
        EXPECT_EQ(HPDF_Encoder_GetUnicode(encoder, code), k) << k;
        // CID 0 is the undefined glyph, so no staff code may land on it.
        EXPECT_NE(HPDF_CMapEncoder_ToCID(encoder, code), 0) << k;
    }
    EXPECT_EQ(HPDF_CMapEncoder_ToCID(encoder, 0xB0A1), 1086);
    EXPECT_EQ(HPDF_CMapEncoder_ToCID(encoder, 0xB66E), 16832);
    EXPECT_EQ(HPDF_Encoder_GetUnicode(encoder, 0xFF), 0xF8F7);
    EXPECT_EQ(HPDF_Encoder_GetByteType(encoder, "\xB0\xA1", 0), HPDF_BYTE_TYPE_LEAD);
    EXPECT_EQ(HPDF_Encoder_GetByteType(encoder, "\xB0\xA1", 1), HPDF_BYTE_TYPE_TRIAL);
    EXPECT_TRUE(log.errors.empty());
    HPDF_Free(pdf);
}

TEST(UseStaffEncodings, NoDocumentGivesInvalidDocument) {
    EXPECT_EQ(quillon::HPDF_UseStaffEncodings(nullptr), 0x1025u);
    // A zero-filled record is a non-null pointer that is still no live document, and is refused
    // like null.
    HPDF_Doc_Rec notADocument{};
    EXPECT_EQ(quillon::HPDF_UseStaffEncodings(&notADocument), 0x1025u);
}

TEST(UseStaffEncodings, PendingErrorIsReportedAsInvalidDocument) {
    HandlerLog log;
    HPDF_Doc pdf = HPDF_New(LogError, &log);
    ASSERT_NE(pdf, nullptr);
    // The failed load leaves an error pending in the document, which is the state under test.
    HPDF_LoadTTFontFromFile(pdf, "/nonexistent/font.ttf", HPDF_TRUE);
    ASSERT_NE(HPDF_GetError(pdf), HPDF_OK);
    // Forgets the load error, so that the log afterwards holds just what the staff call reported.
    log.errors.clear();
    EXPECT_EQ(quillon::HPDF_UseStaffEncodings(pdf), 0x1025u);
    EXPECT_EQ(log.errors, std::vector<HPDF_STATUS>{0x1025});
    EXPECT_EQ(HPDF_GetErrorDetail(pdf), 0u);
    HPDF_Free(pdf);
}

}  // namespace
