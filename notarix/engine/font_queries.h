// Cutting face names and copying them into caller buffers.
#ifndef NOTARIX_ENGINE_FONT_QUERIES_H
#define NOTARIX_ENGINE_FONT_QUERIES_H

#include <string>

namespace notarix {

// At most maxUnits UTF-16 units of a NUL-terminated text, never half a surrogate pair.
std::u16string CutUtf16(const char16_t* text, size_t maxUnits);
// At most size - 1 bytes plus NUL, cut at a UTF-8 boundary; nothing when size <= 0.
void CopyUtf8Cut(const std::string& text, char* dest, int size);

}  // namespace notarix

#endif
