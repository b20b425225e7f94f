// The "TEXT-H" encoding of the text font: codes for the characters a document uses, given out
// on first use, so that the font carries widths, glyph map and ToUnicode entries for those only.
#ifndef QUILLON_TEXT_FONT_CODES_H
#define QUILLON_TEXT_FONT_CODES_H

#include <hpdf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon {

// Registers a fresh "TEXT-H" encoder with the document; the document's status. Codes are two
// bytes without a zero byte (0x0101, 0x0102, ... 0x01FF, 0x0201, ...), read as CIDs
// (Identity-H); the space holds the first code.
HPDF_STATUS UseTextCodeEncoding(HPDF_Doc pdf);

// The n-th code given out (n from 0), or 0 past the last one.
uint16_t TextCodeAt(size_t n);

// A ToUnicode CMap of single codes, each to its UTF-16 unit.
std::string TextCodeToUnicodeCMap(const std::vector<std::pair<uint16_t, char16_t>>& codes);

// The codes of the text fonts of one document loaded with "TEXT-H": they share the encoding,
// so a character has one code whichever of them draws it.
class TextFontCodes {
public:
    TextFontCodes() = default;
    explicit TextFontCodes(HPDF_Font font) { AddFont(font); }

    // Adds a font loaded with "TEXT-H"; nothing for null.
    void AddFont(HPDF_Font font);

    // Writes the codes of the text's units (a unit without a code left is dropped), high byte
    // first, and a closing zero; stops when fewer than 3 bytes remain. Nothing is coded before
    // a font is added. Bytes before the zero.
    size_t Encode(const char16_t* text, size_t size, char* buffer);

    // Gives each font widths, a CID-to-glyph map and a ToUnicode map of the codes used; call
    // once before the document is saved. False when a font lacks a part to rewrite.
    bool Finish();

private:
    uint16_t CodeOf(char16_t unit);

    std::vector<HPDF_Font> fonts_;
    std::unordered_map<char16_t, uint16_t> codes_;
    std::vector<char16_t> units_;  // in code order
};

}  // namespace quillon

#endif
