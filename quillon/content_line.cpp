// Printer: page operators formatted as libHaru formats them and written in one piece.
#include "quillon/content_line.h"

#include <hpdf_consts.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>

#include <cstdint>
#include <cstring>

namespace quillon {

char* FormatReal(char* out, float value) {
    if (value > HPDF_LIMIT_MAX_REAL)
        value = HPDF_LIMIT_MAX_REAL;
    else if (value < HPDF_LIMIT_MIN_REAL)
        value = HPDF_LIMIT_MIN_REAL;
    if (value < 0) {
        *out++ = '-';
        value = -value;
    }
    char digits[12];
    char* t = digits + sizeof digits;
    if (value == static_cast<float>(static_cast<int32_t>(value))) {
        // Whole numbers, most of a page, have no decimals to round.
        auto whole = static_cast<int32_t>(value);
        do {
            *--t = static_cast<char>('0' + whole % 10);
            whole /= 10;
        } while (whole > 0);
        const auto n = static_cast<size_t>(digits + sizeof digits - t);
        std::memcpy(out, t, n);
        return out + n;
    }
    // The same mixed float and double steps as libHaru, so that every digit agrees.
    const auto whole = static_cast<int32_t>(value + 0.000005);
    auto fraction = static_cast<int32_t>(static_cast<float>(value - whole + 0.000005) * 100000);
    for (int i = 0; i < 5; ++i) {
        *--t = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    *--t = '.';
    if (whole == 0) *--t = '0';
    for (int32_t w = whole; w > 0; w /= 10) *--t = static_cast<char>('0' + w % 10);
    size_t n = static_cast<size_t>(digits + sizeof digits - t);
    // Trailing zeros go, then a trailing point.
    while (t[n - 1] == '0') --n;
    if (t[n - 1] == '.') --n;
    // A sign before a value that rounds to zero stays, as in libHaru ("-0").
    std::memcpy(out, t, n);
    return out + n;
}

ContentLine& ContentLine::Number(float value) {
    if (kBytes - size_ < 13) {
        full_ = true;
        return *this;
    }
    char* end = FormatReal(bytes_ + size_, value);
    *end++ = ' ';
    size_ = static_cast<size_t>(end - bytes_);
    return *this;
}

ContentLine& ContentLine::Operator(const char* name) {
    const size_t n = std::strlen(name);
    if (kBytes - size_ < n + 1) {
        full_ = true;
        return *this;
    }
    std::memcpy(bytes_ + size_, name, n);
    size_ += n;
    bytes_[size_++] = '\n';
    return *this;
}

bool ContentLine::WriteTo(HPDF_Page page) {
    if (full_ || page == nullptr || page->attr == nullptr) return false;
    auto attr = static_cast<HPDF_PageAttr>(page->attr);
    return HPDF_Stream_Write(attr->stream, reinterpret_cast<const HPDF_BYTE*>(bytes_), static_cast<HPDF_UINT>(size_)) ==
           HPDF_OK;
}

}  // namespace quillon
