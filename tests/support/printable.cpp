/*
 * Escapes bytes outside 0x20 to 0x7E, so a line feed becomes \x0A, while a backslash passes
 * unchanged.
 */
#include "tests/support/printable.h"

namespace testsupport {

std::string Printable(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so bytes from 0x80 up give valid digit indexes.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

}  // namespace testsupport
