// Bounded text helpers of the score model.
#ifndef NOTARIX_SCORE_SHORT_TEXT_H
#define NOTARIX_SCORE_SHORT_TEXT_H

#include <cstddef>

constexpr size_t kShortTextSize = 50;
constexpr size_t kWideTextUnits = 260;

// Formats into a buffer of kShortTextSize bytes, cutting what does not fit.
int FormatShortText(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// UTF-8 to UTF-16 into a buffer of kWideTextUnits units: at most 259 units and the NUL;
// 1- to 3-byte sequences only, malformed bytes skipped. Returns the units written,
// 0 when a pointer is null.
int Utf8ToWideBounded(const char* text, char16_t* buffer);

#endif
