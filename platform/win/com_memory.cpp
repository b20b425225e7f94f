/*
 * Backs the COM task allocator with malloc and free; a zero-size request still asks for one byte.
 */
#include "platform/win/com_memory.h"

#include <cstdlib>

namespace win {

void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }

void CoTaskMemFree(void* memory) { std::free(memory); }

}  // namespace win
