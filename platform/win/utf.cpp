/*
 * Converts text between UTF-8 and UTF-16 one code point at a time: a loop decodes the source and
 * an append helper encodes the result. Malformed input turns into U+FFFD and the conversion
 * carries on, so callers get no error signal. The two little-endian byte functions at the end move
 * raw 16-bit units without looking at surrogates, so stored data with unpaired halves survives a
 * round trip.
 */
#include "platform/win/utf.h"

namespace winplat {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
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

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Taking off 0x10000 leaves 20 bits, ten for each half: 0x1F600 becomes 0xF600, which
        // gives 0xD83D and 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

}  // namespace

std::u16string Utf16FromUtf8(const std::string& text) {
    std::u16string out;
    // Enough for the whole result, since no sequence yields more units than it has bytes.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        // A stray continuation byte or a sequence cut off by the end is replaced byte by byte: a
        // final E2 82 gives two U+FFFD.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            AppendUtf16(out, extra == 0 ? lead : kReplacement);
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: for E2 82 AC it leaves 2, and the loop goes on
        // to 0x82 and then 0x20AC.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (next & 0x3F);
        }
        // The least code point for each length; C0 80 decodes to 0, below 0x80, and is refused as
        // overlong.
        static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            AppendUtf16(out, kReplacement);
            // Step over the lead alone, so that the valid byte in C3 41 still comes out as 'A'.
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string Utf8FromUtf16(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf16FromUtf8(const char* text) { return text == nullptr ? std::u16string() : Utf16FromUtf8(std::string(text)); }

std::string Utf8FromUtf16(const char16_t* text) { return text == nullptr ? std::string() : Utf8FromUtf16(std::u16string(text)); }

std::u16string UnitsFromLeBytes(const std::string& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Without the unsigned casts a byte from 0x80 up would sign-extend and overwrite the other
        // half of the unit.
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return units;
}

std::string LeBytesFromUnits(const std::u16string& units) {
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t c : units) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}  // namespace winplat
