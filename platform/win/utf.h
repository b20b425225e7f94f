// UTF-8 and UTF-16 conversions for the A and W forms of the calls.
#ifndef PLATFORM_WIN_UTF_H
#define PLATFORM_WIN_UTF_H

#include <string>

namespace winplat {

// Malformed input becomes U+FFFD; unpaired surrogates in UTF-16 likewise.
std::u16string Utf16FromUtf8(const std::string& text);
std::string Utf8FromUtf16(const std::u16string& text);

// Null-safe forms of the above on terminated texts.
std::u16string Utf16FromUtf8(const char* text);
std::string Utf8FromUtf16(const char16_t* text);

// Stored REG_SZ bytes as UTF-16LE code units and back; an odd last byte is left out.
std::u16string UnitsFromLeBytes(const std::string& bytes);
std::string LeBytesFromUnits(const std::u16string& units);

}  // namespace winplat

#endif
