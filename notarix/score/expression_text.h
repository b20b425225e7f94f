// Expression words and hand marks written under a note mark.
#ifndef NOTARIX_SCORE_EXPRESSION_TEXT_H
#define NOTARIX_SCORE_EXPRESSION_TEXT_H

#include <cstdint>

// The text of the first listed flag of word C that is set; null when none is.
// isHandMark (may be null) becomes 1 for "LH" and "RH", else 0.
const char* GetExpressionText(uint32_t flagsC, uint32_t flagsD, int* isHandMark);

#endif
