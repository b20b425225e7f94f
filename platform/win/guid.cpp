/*
 * Converts 16-byte identifiers to and from their braced text. ParseGuidText and GuidText do the
 * work on narrow text, and the wide COM functions convert around them. The text form is 38
 * characters, 39 with the terminator, and the buffer sizes and length checks here depend on that.
 * Parsing writes the result only after the whole text has been accepted.
 */
#include "platform/win/guid.h"

#include <cstdio>

#include "platform/win/com_memory.h"
#include "platform/win/utf.h"

namespace winplat {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits at text[at]; false when one is not a hex digit.
bool ReadHex(const std::string& text, size_t at, int digits, uint32_t* value) {
    // The caller must have checked that the text is long enough. Eight digits, the most used here,
    // just fill 32 bits; "1F" gives 1, then 1 * 16 + 15 = 31.
    uint32_t result = 0;
    for (int i = 0; i < digits; ++i) {
        int digit = HexValue(text[at + i]);
        if (digit < 0) return false;
        result = (result << 4) | static_cast<uint32_t>(digit);
    }
    *value = result;
    return true;
}

}  // namespace

bool ParseGuidText(const std::string& text, win::GUID* guid) {
    // {8-4-4-4-12}
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-') {
        return false;
    }
    // Collected in a local, so a bad digit near the end leaves the caller's identifier untouched.
    win::GUID result{};
    uint32_t part = 0;
    if (!ReadHex(text, 1, 8, &part)) return false;
    result.Data1 = part;
    if (!ReadHex(text, 10, 4, &part)) return false;
    result.Data2 = static_cast<uint16_t>(part);
    if (!ReadHex(text, 15, 4, &part)) return false;
    result.Data3 = static_cast<uint16_t>(part);
    // Offsets of the eight byte pairs; the step from 22 to 25 passes over the dash at 24.
    static constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kByteAt[i], 2, &part)) return false;
        result.Data4[i] = static_cast<uint8_t>(part);
    }
    *guid = result;
    return true;
}

std::string GuidText(const win::GUID& guid) {
    // Holds 38 characters and the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                  guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

}  // namespace winplat

namespace win {

HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid) {
    if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
    std::u16string wide(text);
    // Counts UTF-16 units, so text of the wrong length is refused before it is converted.
    if (wide.size() != 38) return CO_E_CLASSSTRING;
    return winplat::ParseGuidText(winplat::Utf8FromUtf16(wide), clsid) ? S_OK : CO_E_CLASSSTRING;
}

// IID and CLSID are the same type, so the parser and its error codes serve both.
HRESULT IIDFromString(const char16_t* text, IID* iid) { return CLSIDFromString(text, iid); }

HRESULT StringFromCLSID(REFCLSID clsid, char16_t** text) {
    if (text == nullptr) return E_INVALIDARG;
    *text = nullptr;
    auto* buffer = static_cast<char16_t*>(CoTaskMemAlloc(39 * sizeof(char16_t)));
    if (buffer == nullptr) return E_OUTOFMEMORY;
    // The buffer has exactly the 39 characters required, so the returned count needs no check.
    StringFromGUID2(clsid, buffer, 39);
    *text = buffer;
    return S_OK;
}

int32_t StringFromGUID2(REFGUID guid, char16_t* buffer, int32_t capacity) {
    if (buffer == nullptr || capacity < 39) return 0;
    std::string text = winplat::GuidText(guid);
    // The text is plain ASCII, so widening each character gives correct UTF-16.
    for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<char16_t>(text[i]);
    buffer[38] = 0;
    return 39;
}

}  // namespace win
