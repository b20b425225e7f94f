// Module resources: each module's table {type name, id, bytes}, which CMake generates
// (winplat_add_resources in platform/win/module_records.cmake) and which registers itself at load.
// Types are names (compared without case), resources are found by their integer id.
#ifndef PLATFORM_WIN_RESOURCES_H
#define PLATFORM_WIN_RESOURCES_H

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

namespace win {

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

inline const char16_t* MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<const char16_t*>(uintptr_t{id}); }
inline const char* MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<const char*>(uintptr_t{id}); }
inline bool IS_INTRESOURCE(const void* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

// Null module: the program itself.
HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type);
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

}  // namespace win

namespace winplat {

struct ResourceEntry {
    const char* type;
    uint16_t id;
    const unsigned char* begin;
    const unsigned char* end;
};

// Called by a generated table; `anchor` is an address inside the module that holds it.
void RegisterModuleResources(const void* anchor, const ResourceEntry* entries, size_t count);

}  // namespace winplat

#endif
