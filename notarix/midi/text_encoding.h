// Converters between EUC-KR (code page 949), UTF-8 and UTF-16, and small string helpers.
#ifndef NOTARIX_MIDI_TEXT_ENCODING_H
#define NOTARIX_MIDI_TEXT_ENCODING_H

#include <cstddef>
#include <string>

// UTF-16 to UTF-8. The destination holds 3n + 1 bytes; returns the bytes written.
int Utf16ToUtf8(const char16_t* src, int n, char* dest);
std::string Utf16ToUtf8String(const char16_t* src);
// Writes a character only when it and the closing NUL fit in capacity bytes.
int Utf16ToUtf8Bounded(const char16_t* src, char* dest, size_t capacity);

// UTF-8 to UTF-16. The destination holds one unit per source byte plus one.
// Lenient: continuation bytes are not checked and a four-byte lead starts a three-byte
// sequence; a sequence cut by the terminator gives no unit.
int Utf8ToUtf16(const char* src, char16_t* dest);
std::u16string Utf8ToUtf16String(const char* src);
// At most capacity - 1 units and the NUL.
int Utf8ToUtf16Bounded(const char* src, char16_t* dest, size_t capacity);
// Destination of 10 units: at most 9 units and the NUL.
int Utf8ToUtf16Short(const char* src, char16_t* dest);

// Code page 949 <-> UTF-8. Every caller passes the charset "euc-kr"; the text is always
// taken as code page 949 and ends at its first NUL. Bytes that are no character decode
// as U+FFFD; characters the code page lacks encode as '?'.
std::string ToUtf8ByCharset(const std::string& text, const char* charset);
std::string FromUtf8ByCharset(const std::string& utf8, const char* charset);
// A text that does not fit is cut at a character boundary.
void CharsetToUtf8Buffer(const char* text, char* dest, size_t size);
// Converts 1 to 999 bytes (up to a NUL among them); the destination holds 3 * length + 1
// bytes and is emptied first. False for a null destination or another length.
bool EucKrTextToUtf8(const unsigned char* bytes, int length, char* dest);

void TrimString(std::string& s);
void ToUpperString(std::string& s);
void ToLowerString(std::string& s);
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the romanised text of Hangul syllables as a NUL-terminated byte string; other
// units give their low byte ('?' for a zero one). The destination holds 8 bytes per
// source unit plus one.
void RomanizeHangul(const char16_t* src, char* dest);

// Folder of the engine library as UTF-8; 0 for a null destination, else 1.
int GetModuleDirUtf8(std::string* dest);

#endif
