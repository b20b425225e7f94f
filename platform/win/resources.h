// Module resources: each module's table {type, id, language, bytes}, which CMake generates
// (winplat_add_resources in platform/win/module_records.cmake) and which registers itself at load.
// Types are names (compared without case); an integer type n is the name "#n" (RT_DIALOG is
// "#5"). Resources are found by their integer id and, with FindResourceEx, by language.
// An entry without data cannot be loaded; one without bytes cannot be locked.
#ifndef PLATFORM_WIN_RESOURCES_H
#define PLATFORM_WIN_RESOURCES_H

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

namespace win {

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

constexpr LONG ERROR_RESOURCE_LANG_NOT_FOUND = 1815;

inline const char16_t* MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<const char16_t*>(uintptr_t{id}); }
inline const char* MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<const char*>(uintptr_t{id}); }
inline bool IS_INTRESOURCE(const void* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

inline const char* const RT_BITMAP = MAKEINTRESOURCEA(2);
inline const char* const RT_DIALOG = MAKEINTRESOURCEA(5);

constexpr WORD LANG_NEUTRAL = 0;
inline WORD MAKELANGID(WORD primary, WORD sub) { return static_cast<WORD>((sub << 10) | primary); }
inline WORD PRIMARYLANGID(WORD language) { return static_cast<WORD>(language & 0x3FF); }

// Null module: the program itself. Without a language the neutral entry (language 0) is
// preferred, else the first of that type and id.
HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type);
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
// The entry in exactly that language; LANG_NEUTRAL finds as FindResource does.
HRSRC FindResourceExW(HMODULE module, const char16_t* type, const char16_t* name, WORD language);
HRSRC FindResourceExA(HMODULE module, const char* type, const char* name, WORD language);
// Null (ERROR_RESOURCE_DATA_NOT_FOUND) for an entry without data.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// Null for a null handle or a resource without bytes.
void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

}  // namespace win

namespace winplat {

// begin and end are null for a declared resource whose data is missing.
struct ResourceEntry {
    const char* type;
    uint16_t id;
    uint16_t language;
    const unsigned char* begin;
    const unsigned char* end;
};

// Called by a generated table; `anchor` is an address inside the module that holds it. The
// entries must outlive the module.
void RegisterModuleResources(const void* anchor, const ResourceEntry* entries, size_t count);

}  // namespace winplat

#endif
