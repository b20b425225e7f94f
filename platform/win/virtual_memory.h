// Page-granular memory: VirtualAlloc maps fresh zeroed pages, VirtualLock pins them (mlock).
#ifndef PLATFORM_WIN_VIRTUAL_MEMORY_H
#define PLATFORM_WIN_VIRTUAL_MEMORY_H

#include "platform/win/win_types.h"

namespace win {

constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_RESERVE = 0x2000;
constexpr DWORD MEM_DECOMMIT = 0x4000;
constexpr DWORD MEM_RELEASE = 0x8000;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;

// The address is only a hint; memory is always readable and writable.
void* VirtualAlloc(void* address, SIZE_T size, DWORD type, DWORD protect);
// MEM_RELEASE needs size 0 and the address VirtualAlloc gave.
BOOL VirtualFree(void* address, SIZE_T size, DWORD type);
BOOL VirtualLock(void* address, SIZE_T size);
BOOL VirtualUnlock(void* address, SIZE_T size);

}  // namespace win

#endif
