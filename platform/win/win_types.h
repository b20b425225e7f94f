// Fixed-width forms of the Windows types, handles and result codes our drivers and tools use.
#ifndef PLATFORM_WIN_WIN_TYPES_H
#define PLATFORM_WIN_WIN_TYPES_H

#include <cstddef>
#include <cstdint>

namespace win {

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using HRESULT = int32_t;
using LSTATUS = int32_t;
using LCID = uint32_t;
using SIZE_T = size_t;
using REGSAM = uint32_t;

using HANDLE = void*;
// Declared but not defined, so that HKEY and HINSTANCE are distinct pointer types and the compiler
// refuses to mix them, which plain void* handles would allow.
struct HKEY__;
using HKEY = HKEY__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using FARPROC = void (*)();

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr DWORD INFINITE = 0xFFFFFFFFu;

// System error codes (registry calls return them, GetLastError reports them).
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_NO_MORE_FILES = 18;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr LONG ERROR_WORKING_SET_QUOTA = 1453;

// Wait results.
constexpr DWORD WAIT_OBJECT_0 = 0;
// Lies above the range WAIT_OBJECT_0 to WAIT_OBJECT_0 + 63, so a timeout cannot be taken for the
// index of a signalled object.
constexpr DWORD WAIT_TIMEOUT = 258;
// The same bits as INFINITE, but this one is a result and the other a timeout argument.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// COM results.
constexpr HRESULT S_OK = 0;
// A success code: SUCCEEDED accepts it, so code that must tell it from S_OK has to compare
// directly.
constexpr HRESULT S_FALSE = 1;
// The failure codes have the top bit set and do not fit a positive int32_t, hence the unsigned
// literal and the cast to a negative value.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// Its low word is 14, so it differs from HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), which is
// 0x80070008.
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
// Equal to HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), as 0x57 is 87.
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);

// A system error code as a COM result.
constexpr HRESULT HRESULT_FROM_WIN32(LONG code) {
    // Zero and negative values pass through, so S_OK and a code that is already a COM failure stay
    // as they are; 2 becomes 0x80070002.
    return code <= 0 ? code : static_cast<HRESULT>((static_cast<uint32_t>(code) & 0xFFFFu) | 0x80070000u);
}
constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

}  // namespace win

#endif
