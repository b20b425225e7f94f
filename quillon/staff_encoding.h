// The "STAFF-H" two-byte encoding that maps notation glyph numbers to codes of the notation font.
#ifndef QUILLON_STAFF_ENCODING_H
#define QUILLON_STAFF_ENCODING_H

#include <hpdf.h>
#include <hpdf_encoder.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillon {

constexpr int kStaffGlyphCount = 1024;

// A run of consecutive two-byte codes.
struct StaffCodeRun {
    uint16_t from;
    uint16_t to;
};

// The glyph codes, in glyph order: 94 + 5 x 178 + 26 + 14 = 1024 codes.
constexpr StaffCodeRun kStaffCodeRuns[] = {
    {0xB0A1, 0xB0FE},
    {0xB141, 0xB15A}, {0xB161, 0xB17A}, {0xB181, 0xB1FE},
    {0xB241, 0xB25A}, {0xB261, 0xB27A}, {0xB281, 0xB2FE},
    {0xB341, 0xB35A}, {0xB361, 0xB37A}, {0xB381, 0xB3FE},
    {0xB441, 0xB45A}, {0xB461, 0xB47A}, {0xB481, 0xB4FE},
    {0xB541, 0xB55A}, {0xB561, 0xB57A}, {0xB581, 0xB5FE},
    {0xB641, 0xB65A}, {0xB661, 0xB66E},
};

// Code ranges and their first CIDs, as the Korean double-byte CMap assigns them.
constexpr HPDF_CidRange_Rec kStaffCidRanges[] = {
    {0x0020, 0x007E, 1},     {0xB0A1, 0xB0FE, 1086},  {0xB141, 0xB15A, 16373}, {0xB161, 0xB17A, 16399},
    {0xB181, 0xB1A0, 16425}, {0xB1A1, 0xB1FE, 1180},  {0xB241, 0xB25A, 16457}, {0xB261, 0xB27A, 16483},
    {0xB281, 0xB2A0, 16509}, {0xB2A1, 0xB2FE, 1274},  {0xB341, 0xB35A, 16541}, {0xB361, 0xB37A, 16567},
    {0xB381, 0xB3A0, 16593}, {0xB3A1, 0xB3FE, 1368},  {0xB441, 0xB45A, 16625}, {0xB461, 0xB47A, 16651},
    {0xB481, 0xB4A0, 16677}, {0xB4A1, 0xB4FE, 1462},  {0xB541, 0xB55A, 16709}, {0xB561, 0xB57A, 16735},
    {0xB581, 0xB5A0, 16761}, {0xB5A1, 0xB5FE, 1556},  {0xB641, 0xB65A, 16793}, {0xB661, 0xB66F, 16819},
    {0xFFFF, 0xFFFF, 0},
};

constexpr HPDF_CidRange_Rec kStaffSingleByteSpace = {0x00, 0x80, 0};
constexpr HPDF_CidRange_Rec kStaffDoubleByteSpace = {0xB0A1, 0xB66F, 0};
constexpr HPDF_CidRange_Rec kStaffNotDefRange = {0x00, 0x1F, 1};

// Entry n is the code of glyph n; a 0xFFFF entry ends the table.
constexpr std::array<uint16_t, kStaffGlyphCount + 1> MakeStaffGlyphCodes() {
    std::array<uint16_t, kStaffGlyphCount + 1> codes{};
    size_t n = 0;
    for (const StaffCodeRun& run : kStaffCodeRuns)
        for (unsigned code = run.from; code <= run.to; ++code) codes[n++] = static_cast<uint16_t>(code);
    codes[n] = 0xFFFF;
    return codes;
}
constexpr std::array<uint16_t, kStaffGlyphCount + 1> kStaffGlyphCodes = MakeStaffGlyphCodes();
static_assert(kStaffGlyphCodes[0] == 0xB0A1 && kStaffGlyphCodes[94] == 0xB141);
static_assert(kStaffGlyphCodes[kStaffGlyphCount - 1] == 0xB66E && kStaffGlyphCodes[kStaffGlyphCount] == 0xFFFF);

// Codes 0x00..0x80 map to themselves, 0xFF to U+F8F7, glyph code k to k.
constexpr size_t kStaffUnicodeEntries = 0x81 + 1 + kStaffGlyphCount;
constexpr std::array<HPDF_UnicodeMap_Rec, kStaffUnicodeEntries + 1> MakeStaffUnicodeMap() {
    std::array<HPDF_UnicodeMap_Rec, kStaffUnicodeEntries + 1> map{};
    size_t n = 0;
    for (uint16_t code = 0; code <= 0x80; ++code) map[n++] = {code, code};
    map[n++] = {0xFF, 0xF8F7};
    for (uint16_t k = 0; k < kStaffGlyphCount; ++k) map[n++] = {kStaffGlyphCodes[k], k};
    map[n] = {0, 0xFFFF};
    return map;
}
constexpr std::array<HPDF_UnicodeMap_Rec, kStaffUnicodeEntries + 1> kStaffUnicodeMap = MakeStaffUnicodeMap();

// Creates the "STAFF-H" encoder and registers it with the document; the document's status.
// Call once per document, after HPDF_UseUTFEncodings and before loading the notation font.
HPDF_STATUS HPDF_UseStaffEncodings(HPDF_Doc pdf);

// Writes the two-byte code of each of count glyph numbers, high byte first, and a closing
// zero. Stops when fewer than 3 bytes remain; glyph numbers of 1024 and above write no code.
// Returns the bytes written before the zero.
size_t GlyphsToStaffCodes(const char16_t* glyphs, size_t count, size_t size, char* buffer);

// The same for a zero-terminated glyph text (which therefore never holds glyph 0).
size_t GlyphTextToStaffCodes(const char16_t* text, size_t size, char* buffer);

}  // namespace quillon

#endif
