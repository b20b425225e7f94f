// 16-byte class and interface identifiers and their braced text form.
#ifndef PLATFORM_WIN_GUID_H
#define PLATFORM_WIN_GUID_H

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/win/win_types.h"

namespace win {

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(a.Data4, a.Data4 + 8, b.Data4);
}
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits of either case) into *clsid;
// CO_E_CLASSSTRING for anything else.
HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid);
HRESULT IIDFromString(const char16_t* text, IID* iid);

// The upper-case braced text in memory from CoTaskMemAlloc (the caller frees it).
HRESULT StringFromCLSID(REFCLSID clsid, char16_t** text);

// Writes the braced text with its terminator; the characters written (39), or 0 when
// the buffer holds fewer.
int32_t StringFromGUID2(REFGUID guid, char16_t* buffer, int32_t capacity);

}  // namespace win

namespace winplat {

// The same forms on UTF-8 text.
bool ParseGuidText(const std::string& text, win::GUID* guid);
std::string GuidText(const win::GUID& guid);

}  // namespace winplat

#endif
