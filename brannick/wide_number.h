// Leading decimal numbers of UTF-16 texts, read as the C library's wide string-to-long reads them.
#ifndef BRANNICK_WIDE_NUMBER_H
#define BRANNICK_WIDE_NUMBER_H

#include <cstdint>
#include <string>

namespace brannick {

// Blanks, a sign and digits; 0 when there are none; clamped to 32 bits.
int32_t WideToLong(const std::u16string& text);

}  // namespace brannick

#endif
