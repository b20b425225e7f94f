// Printer: the "TEXT-H" encoding that gives the text font's characters codes on first use.
#include "quillon/text_font_codes.h"

#include <hpdf_doc.h>
#include <hpdf_encoder.h>
#include <hpdf_font.h>
#include <hpdf_fontdef.h>
#include <hpdf_list.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quillon {
namespace {

// Neither byte of a code is zero, so that coded texts stay zero-terminated strings.
constexpr size_t kCodesPerLead = 255;
// That is 65025 codes, from 0x0101 for the first to 0xFFFF for the last.
constexpr size_t kCodeCount = kCodesPerLead * kCodesPerLead;
// A CMap block holds at most 100 entries.
constexpr size_t kEntriesPerBlock = 100;
constexpr HPDF_CidRange_Rec kTextCodeSpace = {0x0101, 0xFFFF, 0};
constexpr char16_t kFirstUnit = u' ';

// Keys of the encoding CMap that do not belong in a ToUnicode stream.
constexpr const char* kEncodingCMapKeys[] = {"Type", "CMapName", "CIDSystemInfo", "WMode"};

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Compares the keys in the dictionary's own element list, so a missing key is a plain false and
// the value is neither fetched nor checked for its class.
bool HasKey(HPDF_Dict dict, const char* key) {
    for (HPDF_UINT i = 0; i < dict->list->count; ++i) {
        auto element = static_cast<HPDF_DictElement>(HPDF_List_ItemAt(dict->list, i));
        if (element != nullptr && std::strcmp(element->key, key) == 0) return true;
    }
    return false;
}

// libHaru's code maps are indexed low byte first.
void MapCode(HPDF_Encoder encoder, uint16_t code, char16_t unit) {
    // The CID equals the code, which lets FinishFont index widths and glyphs by code. Code 0x0102
    // lands in both maps at [0x02][0x01].
    auto attr = static_cast<HPDF_CMapEncoderAttr>(encoder->attr);
    attr->unicode_map[code & 0xFF][code >> 8] = unit;
    attr->cid_map[code & 0xFF][code >> 8] = code;
}

HPDF_Encoder EncoderOf(HPDF_Font font) { return static_cast<HPDF_FontAttr>(font->attr)->encoder; }

// Serves for the first and the second byte of a code alike, since either may be 1 to 255.
HPDF_BOOL TEXT_H_IsCodeByte(HPDF_Encoder, HPDF_BYTE b) { return b != 0; }

HPDF_STATUS TEXT_H_Init(HPDF_Encoder encoder) {
    // Has to come first: it sets up encoder->attr, which the steps below cast and fill.
    HPDF_STATUS ret = HPDF_CMapEncoder_InitAttr(encoder);
    if (ret != HPDF_OK) return ret;
    if (HPDF_CMapEncoder_AddCodeSpaceRange(encoder, kTextCodeSpace) != HPDF_OK) return encoder->error->error_no;
    auto attr = static_cast<HPDF_CMapEncoderAttr>(encoder->attr);
    attr->is_lead_byte_fn = TEXT_H_IsCodeByte;
    attr->is_trial_byte_fn = TEXT_H_IsCodeByte;
    // libHaru names an "Identity-H" ordering as the font's encoding: codes are CIDs.
    std::strncpy(attr->registry, "Adobe", HPDF_LIMIT_MAX_NAME_LEN);
    std::strncpy(attr->ordering, "Identity-H", HPDF_LIMIT_MAX_NAME_LEN);
    attr->suppliment = 0;
    // libHaru refuses a font whose encoding maps no code yet.
    MapCode(encoder, TextCodeAt(0), kFirstUnit);
    encoder->type = HPDF_ENCODER_TYPE_DOUBLE_BYTE;
    return HPDF_OK;
}

bool Rewrite(HPDF_Dict stream, const std::string& bytes) {
    // Writing to the stream appends, so the old content must go first or the new bytes would
    // follow it.
    HPDF_MemStream_FreeData(stream->stream);
    return HPDF_Stream_Write(stream->stream, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                             static_cast<HPDF_UINT>(bytes.size())) == HPDF_OK;
}

// Rewrites one font's widths, CID-to-glyph map and ToUnicode map for the codes of the units.
bool FinishFont(HPDF_Font font, const std::vector<char16_t>& units) {
    // Needs units in code order and not empty. AddFont stores the space before it stores the first
    // font, so units.size() - 1 cannot wrap. The checks down to the ToUnicode stream return before
    // anything in the font is changed.
    auto attr = static_cast<HPDF_FontAttr>(font->attr);
    HPDF_Font cidFont = attr->descendant_font;
    HPDF_Dict glyphMap = attr->map_stream;
    if (cidFont == nullptr || glyphMap == nullptr || glyphMap->stream == nullptr || !HasKey(font, "ToUnicode"))
        return false;
    auto toUnicode = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(font, "ToUnicode", HPDF_OCLASS_DICT));
    if (toUnicode == nullptr || toUnicode->stream == nullptr) return false;

    HPDF_Array widths = HPDF_Array_New(font->mmgr);
    if (widths == nullptr || HPDF_Dict_Add(cidFont, "W", widths) != HPDF_OK) return false;
    HPDF_Array run = nullptr;
    // The glyph map holds two bytes per CID, high byte first, from CID 0 up to the last code.
    // Three units end at 0x0103 = 259, which makes 520 bytes, with the glyph of 0x0101 at bytes
    // 514 and 515. CIDs that are no code stay zero, which is glyph 0.
    std::string gids(2 * (static_cast<size_t>(TextCodeAt(units.size() - 1)) + 1), '\0');
    std::vector<std::pair<uint16_t, char16_t>> unicode;
    bool ok = true;
    for (size_t n = 0; n < units.size(); ++n) {
        const uint16_t code = TextCodeAt(n);
        const HPDF_UINT16 glyph = HPDF_TTFontDef_GetGlyphid(attr->fontdef, units[n]);
        gids[2 * code] = static_cast<char>(glyph >> 8);
        gids[2 * code + 1] = static_cast<char>(glyph & 0xFF);
        // One run of widths per lead byte.
        if (n % kCodesPerLead == 0) {
            // Each run follows its first code in the widths array: 256 units give 0x0101 with 255
            // widths, then 0x0201 with one. A run cannot go on into the next lead byte because
            // 0x0200 is not a code.
            run = HPDF_Array_New(font->mmgr);
            ok = ok && run != nullptr && HPDF_Array_AddNumber(widths, code) == HPDF_OK &&
                 HPDF_Array_Add(widths, run) == HPDF_OK;
        }
        // After a failure ok short-circuits, so a null run is not touched while the loop goes on
        // filling gids and unicode.
        ok = ok && HPDF_Array_AddNumber(run, HPDF_TTFontDef_GetGidWidth(attr->fontdef, glyph)) == HPDF_OK;
        // Text is coded unit by unit, so each half of a surrogate pair has its own code. A half
        // names no character alone, so it gets a width and a glyph but no ToUnicode entry.
        if (!IsSurrogate(units[n])) unicode.emplace_back(code, units[n]);
    }
    ok = ok && Rewrite(glyphMap, gids);
    for (const char* key : kEncodingCMapKeys)
        if (HasKey(toUnicode, key)) HPDF_Dict_RemoveElement(toUnicode, key);
    // The rewrite stands before ok so that it runs even after a failure above, which ok still
    // reports.
    return Rewrite(toUnicode, TextCodeToUnicodeCMap(unicode)) && ok;
}

}  // namespace

HPDF_STATUS UseTextCodeEncoding(HPDF_Doc pdf) {
    if (!HPDF_HasDoc(pdf)) return HPDF_INVALID_DOCUMENT;
    char name[] = "TEXT-H";
    // TEXT_H_Init is handed over as a callback: libHaru fills the encoder through it, not this
    // function directly.
    HPDF_Encoder encoder = HPDF_CMapEncoder_New(pdf->mmgr, name, TEXT_H_Init);
    return HPDF_Doc_RegisterEncoder(pdf, encoder);
}

uint16_t TextCodeAt(size_t n) {
    if (n >= kCodeCount) return 0;
    // Counts in base 255 with one added to each digit. For n = 300 the lead is 1 + 1 and the
    // second byte 45 + 1, giving 0x022E; n = 65024 gives 0xFFFF.
    return static_cast<uint16_t>((n / kCodesPerLead + 1) << 8 | (n % kCodesPerLead + 1));
}

std::string TextCodeToUnicodeCMap(const std::vector<std::pair<uint16_t, char16_t>>& codes) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n"
        "12 dict begin\n"
        "begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n"
        "/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (size_t first = 0; first < codes.size(); first += kEntriesPerBlock) {
        // 250 codes make blocks of 100, 100 and 50; an empty list makes no block.
        const size_t n = std::min(codes.size() - first, kEntriesPerBlock);
        cmap += std::to_string(n) + " beginbfchar\n";
        for (size_t k = first; k < first + n; ++k) {
            char line[32];
            std::snprintf(line, sizeof line, "<%04X> <%04X>\n", codes[k].first, static_cast<unsigned>(codes[k].second));
            cmap += line;
        }
        cmap += "endbfchar\n";
    }
    cmap +=
        "endcmap\n"
        "CMapName currentdict /CMap defineresource pop\n"
        "end\n"
        "end\n";
    return cmap;
}

void TextFontCodes::AddFont(HPDF_Font font) {
    if (font == nullptr) return;
    // The space takes index 0 because TEXT_H_Init maps the first code to it; another unit there
    // would disagree with the encoder.
    if (units_.empty()) {
        codes_[kFirstUnit] = TextCodeAt(0);
        units_.push_back(kFirstUnit);
    }
    // Fonts of one document share the encoder, so this only matters for a font of another.
    for (size_t n = 0; n < units_.size(); ++n) MapCode(EncoderOf(font), TextCodeAt(n), units_[n]);
    fonts_.push_back(font);
}

uint16_t TextFontCodes::CodeOf(char16_t unit) {
    auto it = codes_.find(unit);
    if (it != codes_.end()) return it->second;
    // The index in units_ decides the code, so units may only be appended, never moved or removed.
    // When the codes run out, 0 is returned and nothing is recorded.
    const uint16_t code = TextCodeAt(units_.size());
    if (code == 0) return 0;
    for (HPDF_Font font : fonts_) MapCode(EncoderOf(font), code, unit);
    codes_.emplace(unit, code);
    units_.push_back(unit);
    return code;
}

size_t TextFontCodes::Encode(const char16_t* text, size_t size, char* buffer) {
    if (buffer == nullptr || size == 0) return 0;
    size_t out = 0;
    // Each round needs two bytes for the code and one for the closing zero. A buffer of 7 takes
    // three codes and the zero at index 6; one of 1 or 2 bytes gets just the zero.
    for (size_t i = 0; !fonts_.empty() && text != nullptr && text[i] != 0 && size - out >= 3; ++i) {
        const uint16_t code = CodeOf(text[i]);
        if (code == 0) continue;
        buffer[out++] = static_cast<char>(code >> 8);
        buffer[out++] = static_cast<char>(code & 0xFF);
    }
    buffer[out] = 0;
    return out;
}

bool TextFontCodes::Finish() {
    bool ok = !fonts_.empty();
    // FinishFont stands before ok so that one failed font does not keep later ones from being
    // rewritten. The maps cover the units coded so far, so texts have to be encoded before this.
    for (HPDF_Font font : fonts_) ok = FinishFont(font, units_) && ok;
    return ok;
}

}  // namespace quillon
