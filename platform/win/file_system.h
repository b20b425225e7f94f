// Files and folders by Windows-style paths. "\" separates like "/"; a drive "X:" at the start
// stands for the folder <root>/drives/x under the state root. A failing call sets the last error.
#ifndef PLATFORM_WIN_FILE_SYSTEM_H
#define PLATFORM_WIN_FILE_SYSTEM_H

#include <string>

#include "platform/win/win_types.h"

namespace win {

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_DIRECTORY = 267;

BOOL CreateDirectoryA(const char* path, void* security);
BOOL CreateDirectoryW(const char16_t* path, void* security);
BOOL RemoveDirectoryA(const char* path);
BOOL RemoveDirectoryW(const char16_t* path);
BOOL DeleteFileA(const char* path);
BOOL DeleteFileW(const char16_t* path);
DWORD GetFileAttributesA(const char* path);
DWORD GetFileAttributesW(const char16_t* path);
// Only the read-only bit has an effect (the owner's write permission).
BOOL SetFileAttributesA(const char* path, DWORD attributes);
BOOL SetFileAttributesW(const char16_t* path, DWORD attributes);

}  // namespace win

namespace winplat {

// The Linux path a Windows-style path names.
std::string HostPath(const std::string& path);

// The system error code for an errno value.
win::LONG ErrorFromErrno(int error);

}  // namespace winplat

#endif
