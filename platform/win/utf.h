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

}  // namespace winplat

#endif
