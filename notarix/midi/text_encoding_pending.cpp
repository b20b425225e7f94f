// Temporary: the remaining converters land with the text utilities.
#include "midi/text_encoding.h"

// Converts by plain copying: each byte widens to one unit, units narrow to their low byte, and the
// charset functions return their text unchanged.
std::u16string Utf8ToUtf16String(const char* src) {
    std::u16string out;
    for (const char* p = src; p && *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}
std::string ToUtf8ByCharset(const std::string& text, const char*) { return text; }
std::string FromUtf8ByCharset(const std::string& utf8, const char*) { return utf8; }
void RomanizeHangul(const char16_t* src, char* dest) {
    while (*src) *dest++ = static_cast<char>(*src++);
    *dest = 0;
}
