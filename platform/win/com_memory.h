// The task allocator COM hands out texts and records with.
#ifndef PLATFORM_WIN_COM_MEMORY_H
#define PLATFORM_WIN_COM_MEMORY_H

#include "platform/win/win_types.h"

namespace win {

void* CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void* memory);

}  // namespace win

#endif
