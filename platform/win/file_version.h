// Version information of files, over the version record of platform/win/version_record.h.
// VerQueryValue answers "\", "\VarFileInfo\Translation" and "\StringFileInfo\llllcccc\Name".
#ifndef PLATFORM_WIN_FILE_VERSION_H
#define PLATFORM_WIN_FILE_VERSION_H

#include <string>

#include "platform/win/win_types.h"

namespace win {

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO keeps its size");

// 0 when the file has no usable version record (last error 2 for a missing file, else 1813).
DWORD GetFileVersionInfoSizeW(const char16_t* path, DWORD* handle);
DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle);
// FALSE with ERROR_INSUFFICIENT_BUFFER when size is less than the size above.
BOOL GetFileVersionInfoW(const char16_t* path, DWORD handle, DWORD size, void* data);
BOOL GetFileVersionInfoA(const char* path, DWORD handle, DWORD size, void* data);
// *value points into block; *length is in bytes for "\" and the translations, in characters
// (with the terminator) for strings.
BOOL VerQueryValueW(const void* block, const char16_t* subBlock, void** value, UINT* length);

}  // namespace win

namespace winplat {

// The string `name` of the file's first translation through the calls above; empty when the
// file has no record, translation or such string.
std::u16string FirstTranslationString(const std::u16string& path, const std::u16string& name);

}  // namespace winplat

#endif
