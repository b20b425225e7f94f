// The registry calls, kept in files under the state root (platform/winreg/hive_store.h).
// Names compare without case; HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
// A failing call also sets the thread's last error to its result.
#ifndef PLATFORM_WINREG_REGISTRY_H
#define PLATFORM_WINREG_REGISTRY_H

#include "platform/win/win_types.h"

namespace win {

extern HKEY const HKEY_CLASSES_ROOT;
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_USERS;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegOpenKeyExW(HKEY key, const char16_t* subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// The most access the caller may have (read only for HKLM without administrator rights).
LONG RegOpenKeyW(HKEY key, const char16_t* subKey, HKEY* result);
LONG RegOpenKeyA(HKEY key, const char* subKey, HKEY* result);

LONG RegCreateKeyExW(HKEY key, const char16_t* subKey, DWORD reserved, char16_t* keyClass, DWORD options,
                     REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                     REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegCreateKeyW(HKEY key, const char16_t* subKey, HKEY* result);
LONG RegCreateKeyA(HKEY key, const char* subKey, HKEY* result);

LONG RegCloseKey(HKEY key);

// Stores exactly `size` bytes; the A form converts string types from UTF-8 to UTF-16LE.
LONG RegSetValueExW(HKEY key, const char16_t* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

// data null: *size gets the size. *size too small: ERROR_MORE_DATA and *size the size needed.
// The A form gives string types as UTF-8 (no terminator is added in either form).
LONG RegQueryValueExW(HKEY key, const char16_t* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);

// Sub-keys and values in case-insensitive order; ERROR_NO_MORE_ITEMS past the last.
// *nameLength: in, the buffer's characters; out, the name's characters without the terminator.
LONG RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD* reserved,
                   char16_t* keyClass, DWORD* classLength, void* lastWriteTime);
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, char* keyClass,
                   DWORD* classLength, void* lastWriteTime);
LONG RegEnumKeyW(HKEY key, DWORD index, char16_t* name, DWORD nameLength);
LONG RegEnumKeyA(HKEY key, DWORD index, char* name, DWORD nameLength);
LONG RegEnumValueW(HKEY key, DWORD index, char16_t* name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* size);
LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* size);

LONG RegQueryInfoKeyW(HKEY key, char16_t* keyClass, DWORD* classLength, DWORD* reserved, DWORD* subKeys,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                      DWORD* maxValueLength, DWORD* securityDescriptor, void* lastWriteTime);

// ERROR_ACCESS_DENIED when the key has sub-keys.
LONG RegDeleteKeyW(HKEY key, const char16_t* subKey);
LONG RegDeleteKeyA(HKEY key, const char* subKey);
// The key and everything below it; with no sub-key, everything below `key` and its values.
LONG RegDeleteTreeW(HKEY key, const char16_t* subKey);
LONG RegDeleteTreeA(HKEY key, const char* subKey);
LONG RegDeleteValueW(HKEY key, const char16_t* name);
LONG RegDeleteValueA(HKEY key, const char* name);

// Also makes the key's hive durable on disk (fsync).
LONG RegFlushKey(HKEY key);

}  // namespace win

#endif
