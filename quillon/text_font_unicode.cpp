// Printer: a valid ToUnicode map for text fonts of libHaru's "UTF-8" encoding.
#include "quillon/text_font_unicode.h"

#include <hpdf_list.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>

#include <cstdio>
#include <cstring>

namespace quillon {
namespace {

// A CMap block holds at most 100 entries.
constexpr int kRangesPerBlock = 100;
constexpr int kFirstSurrogateLead = 0xD8;
constexpr int kLastSurrogateLead = 0xDF;

// Keys of the encoding CMap that do not belong in a ToUnicode stream.
constexpr const char* kEncodingCMapKeys[] = {"Type", "CMapName", "CIDSystemInfo", "WMode"};

// Looks through the element list by key alone, so callers can test for an entry before they fetch
// or remove it.
bool HasKey(HPDF_Dict dict, const char* key) {
    for (HPDF_UINT i = 0; i < dict->list->count; ++i) {
        auto element = static_cast<HPDF_DictElement>(HPDF_List_ItemAt(dict->list, i));
        if (element != nullptr && std::strcmp(element->key, key) == 0) return true;
    }
    return false;
}

}  // namespace

std::string Ucs2ToUnicodeCMap() {
    std::string ranges[256];
    int count = 0;
    for (int lead = 0; lead <= 0xFF; ++lead) {
        // Leaves out the lead bytes 0xD8 to 0xDF, so 248 of the 256 ranges remain and count, not
        // the array size, bounds the loops below.
        if (lead >= kFirstSurrogateLead && lead <= kLastSurrogateLead) continue;
        char line[32];
        // The range stays within one lead byte because only the last byte of a code may vary
        // inside a bfrange. Lead 0x04 gives <0400> <04FF> <0400>, which maps each code to itself.
        std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", lead, lead, lead);
        ranges[count++] = line;
    }
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n"
        "12 dict begin\n"
        "begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n"
        "/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (int first = 0; first < count; first += kRangesPerBlock) {
        // The last block takes what is left: 248 ranges make blocks of 100, 100 and 48.
        const int n = count - first < kRangesPerBlock ? count - first : kRangesPerBlock;
        cmap += std::to_string(n) + " beginbfrange\n";
        for (int k = first; k < first + n; ++k) cmap += ranges[k];
        cmap += "endbfrange\n";
    }
    cmap +=
        "endcmap\n"
        "CMapName currentdict /CMap defineresource pop\n"
        "end\n"
        "end\n";
    return cmap;
}

// Every check that can return false early comes before the first change, so a font without a
// usable ToUnicode stream keeps what it has. After that the foreign keys go, then the old data,
// and the new map is written last; a false from that write means the old map is already gone.
bool ReplaceTextFontToUnicode(HPDF_Font font) {
    if (font == nullptr) return false;
    auto dict = static_cast<HPDF_Dict>(font);
    if (!HasKey(dict, "ToUnicode")) return false;
    auto map = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(dict, "ToUnicode", HPDF_OCLASS_DICT));
    if (map == nullptr || map->stream == nullptr) return false;
    for (const char* key : kEncodingCMapKeys)
        if (HasKey(map, key)) HPDF_Dict_RemoveElement(map, key);
    HPDF_MemStream_FreeData(map->stream);
    return HPDF_Stream_WriteStr(map->stream, Ucs2ToUnicodeCMap().c_str()) == HPDF_OK;
}

}  // namespace quillon
