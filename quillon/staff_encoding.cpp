// Printer: the "STAFF-H" encoding that maps notation glyph numbers to notation font codes.
#include "quillon/staff_encoding.h"

#include <hpdf_doc.h>

#include <cstring>

namespace quillon {
namespace {

// Together with the trail test, this tells libHaru how to cut a string into one- and two-byte
// codes; both accept more than the codes in kStaffCodeRuns.
HPDF_BOOL STAFF_H_IsLeadByte(HPDF_Encoder, HPDF_BYTE b) { return b >= 0x81 && b <= 0xFE; }

HPDF_BOOL STAFF_H_IsTrailByte(HPDF_Encoder, HPDF_BYTE b) { return b >= 0x41 && b <= 0xFE; }

HPDF_STATUS STAFF_H_AddCodeSpaceRange(HPDF_Encoder encoder) {
    if (HPDF_CMapEncoder_AddCodeSpaceRange(encoder, kStaffSingleByteSpace) != HPDF_OK)
        return encoder->error->error_no;
    if (HPDF_CMapEncoder_AddCodeSpaceRange(encoder, kStaffDoubleByteSpace) != HPDF_OK)
        return encoder->error->error_no;
    return HPDF_OK;
}

// Passed to HPDF_CMapEncoder_New as the init callback; libHaru runs it when the encoding is first
// looked up. HPDF_CMapEncoder_InitAttr must come first, as it allocates the attr that the rest
// fills.
HPDF_STATUS STAFF_H_Init(HPDF_Encoder encoder) {
    HPDF_STATUS ret = HPDF_CMapEncoder_InitAttr(encoder);
    if (ret != HPDF_OK) return ret;
    auto attr = static_cast<HPDF_CMapEncoderAttr>(encoder->attr);

    if (HPDF_CMapEncoder_AddCMap(encoder, kStaffCidRanges) != HPDF_OK) return encoder->error->error_no;
    if ((ret = STAFF_H_AddCodeSpaceRange(encoder)) != HPDF_OK) return ret;
    if (HPDF_CMapEncoder_AddNotDefRange(encoder, kStaffNotDefRange) != HPDF_OK) return encoder->error->error_no;
    // Gives the code of glyph k the Unicode value k, so the font's character map is looked up with
    // the glyph number itself.
    HPDF_CMapEncoder_SetUnicodeArray(encoder, kStaffUnicodeMap.data());

    attr->is_lead_byte_fn = STAFF_H_IsLeadByte;
    attr->is_trial_byte_fn = STAFF_H_IsTrailByte;
    std::strncpy(attr->registry, "Adobe", HPDF_LIMIT_MAX_NAME_LEN);
    std::strncpy(attr->ordering, "Korea1", HPDF_LIMIT_MAX_NAME_LEN);
    attr->suppliment = 1;
    attr->uid_offset = 430;
    attr->xuid[0] = 1;
    attr->xuid[1] = 10;
    attr->xuid[2] = 25409;
    encoder->type = HPDF_ENCODER_TYPE_DOUBLE_BYTE;
    return HPDF_OK;
}

}  // namespace

HPDF_STATUS HPDF_UseStaffEncodings(HPDF_Doc pdf) {
    // HPDF_HasDoc records and reports the invalid-document error for a broken document.
    if (!HPDF_HasDoc(pdf)) return HPDF_INVALID_DOCUMENT;
    // A writable array because libHaru takes a non-const name; it copies the text, so a local is
    // enough.
    char name[] = "STAFF-H";
    HPDF_Encoder encoder = HPDF_CMapEncoder_New(pdf->mmgr, name, STAFF_H_Init);
    return HPDF_Doc_RegisterEncoder(pdf, encoder);
}

size_t GlyphsToStaffCodes(const char16_t* glyphs, size_t count, size_t size, char* buffer) {
    if (buffer == nullptr || size == 0) return 0;
    size_t out = 0;
    // Three bytes are one code and the closing zero. With size 8, codes go in at 0, 2 and 4; at 6
    // only 2 bytes remain, so 6 is returned.
    for (size_t i = 0; glyphs != nullptr && i < count && size - out >= 3; ++i) {
        if (glyphs[i] >= kStaffGlyphCount) continue;
        uint16_t code = kStaffGlyphCodes[glyphs[i]];
        // Glyph 94 has the code 0xB141 and is written as B1 41.
        buffer[out++] = static_cast<char>(code >> 8);
        buffer[out++] = static_cast<char>(code & 0xFF);
    }
    buffer[out] = 0;
    return out;
}

size_t GlyphTextToStaffCodes(const char16_t* text, size_t size, char* buffer) {
    size_t count = 0;
    while (text != nullptr && text[count] != 0) ++count;
    return GlyphsToStaffCodes(text, count, size, buffer);
}

}  // namespace quillon
