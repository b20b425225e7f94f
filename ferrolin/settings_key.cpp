/*
 * Opens the driver's keys under HKCU and converts values between registry bytes and C++ types. The
 * readers repair as they go: a value they cannot use is replaced in the registry by the caller's
 * default, which is also returned. With a null key the readers return the default and the writers
 * do nothing, so callers need not check whether opening succeeded.
 */
#include "ferrolin/settings_key.h"

#include <cstring>
#include <vector>

#include "platform/win/utf.h"

namespace ferrolin {

using namespace win;

RegistryKey::RegistryKey(HKEY root, const std::string& path, bool create) {
    if (RegOpenKeyA(root, path.c_str(), &key_) != ERROR_SUCCESS) {
        // Reset after each failed attempt, so that the destructor and operator bool see null and
        // not a leftover handle.
        key_ = nullptr;
        if (create && RegCreateKeyA(root, path.c_str(), &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
}

RegistryKey::~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
}

RegistryKey OpenSettingsKey() { return RegistryKey(HKEY_CURRENT_USER, std::string("Software\\ASIO\\") + kDriverName, true); }

// Flow 1 selects "Inputs", other values "Outputs": flow 0 with "spk" opens
// Software\ASIO\Ferrolin\Outputs\spk.
RegistryKey OpenEndpointKey(int flow, const std::u16string& id) {
    std::string name = id.empty() ? "0-??~0" : winplat::Utf8FromUtf16(id);
    return RegistryKey(HKEY_CURRENT_USER,
                       std::string("Software\\ASIO\\") + kDriverName + (flow == 1 ? "\\Inputs\\" : "\\Outputs\\") + name,
                       true);
}

uint32_t ReadDword(HKEY key, const char* name, uint32_t fallback) {
    if (key == nullptr) return fallback;
    // The zeroed buffer widens short values: a single stored byte 5 reads as 5. The value's type
    // is not compared, just its size.
    BYTE data[4] = {0, 0, 0, 0};
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, data, &size) == ERROR_SUCCESS && size <= 4) {
        uint32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        return value;
    }
    WriteDword(key, name, fallback);
    return fallback;
}

void WriteDword(HKEY key, const char* name, uint32_t value) {
    if (key == nullptr) return;
    BYTE data[4];
    std::memcpy(data, &value, sizeof data);
    RegSetValueExA(key, name, 0, REG_DWORD, data, sizeof data);
}

std::u16string ReadIdText(HKEY key, const char* name, const std::u16string& fallback) {
    if (key == nullptr) return fallback;
    BYTE data[kMaxIdBytes] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, data, &size) == ERROR_SUCCESS && type == REG_BINARY &&
        size <= sizeof data) {
        std::u16string text;
        // Units are little-endian byte pairs, and i + 1 < size leaves out an odd last byte. A
        // value of size 0 yields empty text, not the default.
        for (DWORD i = 0; i + 1 < size; i += 2) {
            char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            if (unit == 0) break;
            text.push_back(unit);
        }
        return text;
    }
    WriteIdText(key, name, fallback);
    return fallback;
}

void WriteIdText(HKEY key, const char* name, const std::u16string& text) {
    if (key == nullptr) return;
    // 127 units plus the terminator make 256 bytes, exactly the kMaxIdBytes that ReadIdText
    // accepts.
    std::u16string stored = text.substr(0, kMaxNameChars);
    std::string bytes = winplat::LeBytesFromUnits(stored);
    bytes.append(2, '\0');
    RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
}

}  // namespace ferrolin
