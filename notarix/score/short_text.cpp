// Score model: bounded text helpers.
#include "score/short_text.h"

#include <cstdarg>
#include <cstdio>

// Fills caller-owned buffers of fixed size, one with printf-style bytes and one with UTF-16 made
// from UTF-8. Neither function takes a length, so the caller must supply the full kShortTextSize
// bytes or kWideTextUnits units. A null pointer gives 0 and writes nothing; otherwise the text
// ends with a NUL that the returned count leaves out.
int FormatShortText(char* buffer, const char* format, ...) {
    if (buffer == nullptr || format == nullptr) return 0;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, kShortTextSize, format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the whole text needed, so a 70-character result is reported as
    // the 49 stored.
    return n < static_cast<int>(kShortTextSize) ? n : static_cast<int>(kShortTextSize) - 1;
}

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

int Utf8ToWideBounded(const char* text, char16_t* buffer) {
    if (text == nullptr || buffer == nullptr) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int written = 0;
    while (*p != 0 && written < static_cast<int>(kWideTextUnits) - 1) {
        unsigned char lead = *p;
        int extra;
        char32_t code;
        if (lead < 0x80) {
            extra = 0;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else {
            ++p;  // stray continuation or a lead of a longer sequence
            continue;
        }
        int k = 1;
        for (; k <= extra; ++k) {
            if (!IsContinuation(p[k])) break;  // also stops at the NUL
            code = (code << 6) | (p[k] & 0x3F);
        }
        // The bytes E2 82 41 stop at k = 2, so p lands on 41 and that letter is read next.
        p += k;
        if (k <= extra) continue;  // cut sequence: dropped
        buffer[written++] = static_cast<char16_t>(code);
    }
    buffer[written] = 0;
    return written;
}
