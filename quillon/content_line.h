// Printer: page operators written straight into a page's content stream. libHaru formats each
// operator in a zeroed 512-byte buffer and copies it byte by byte; path drawing is most of a
// page, so it is formatted here in libHaru's number format and written in one piece.
#ifndef QUILLON_CONTENT_LINE_H
#define QUILLON_CONTENT_LINE_H

#include <hpdf.h>

#include <cstddef>

namespace quillon {

// Writes a number as libHaru writes a real: clamped to +-32767, rounded to five decimals,
// trailing zeros and point dropped. Returns the end; writes no terminator. At most 12 bytes.
char* FormatReal(char* out, float value);

// The operators of one record, numbers separated and operators ended as libHaru ends them.
class ContentLine {
public:
    ContentLine& Number(float value);
    // The operator and its line end ("re" gives "re\n").
    ContentLine& Operator(const char* name);

    // Appends the operators to the page's content stream; false when the stream refuses.
    bool WriteTo(HPDF_Page page);
    // Whether a number or operator was cut for lack of room (nothing is written then).
    bool full() const { return full_; }
    size_t size() const { return size_; }
    const char* data() const { return bytes_; }

private:
    static constexpr size_t kBytes = 512;
    char bytes_[kBytes];
    size_t size_ = 0;
    bool full_ = false;
};

}  // namespace quillon

#endif
