/*
 * Encodes UTF-16 paths as UTF-8 by hand and opens files under the resulting bytes, so the
 * conversion does not depend on the locale.
 */
#include "platform/core/file_path.h"

namespace platform {

std::string PathFromUtf16(const char16_t* path) {
    std::string out;
    if (path == nullptr) return out;
    for (const char16_t* p = path; *p; ++p) {
        unsigned c = *p;
        // Reading p[1] stays in bounds: at worst it is the terminator, which fails the range test.
        // An unpaired surrogate is not rejected but takes the three-byte form below.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

FILE* OpenFileUtf16(const char16_t* path, const char* mode) {
    if (path == nullptr || path[0] == 0 || mode == nullptr) return nullptr;
    return std::fopen(PathFromUtf16(path).c_str(), mode);
}

}  // namespace platform
