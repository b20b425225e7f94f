// Reading and writing the driver's 32-bit settings values directly, for tests.
#ifndef DRAVIK_TESTS_REGISTRY_VALUES_H
#define DRAVIK_TESTS_REGISTRY_VALUES_H

#include <cstdint>
#include <optional>
#include <string>

#include "dravik/settings.h"
#include "platform/winreg/registry.h"

namespace dravik {

// "Defaults" or a key's 8 digits, then any further parts, below the settings root.
inline std::string SettingsPath(const std::string& parts) { return std::string(kSettingsRoot) + "\\" + parts; }

inline std::string HexPart(uint32_t value) {
    // Eight digits and the closing zero; the returned string copies them before the array goes
    // away.
    char digits[9];
    HexText(value, digits);
    return digits;
}

// Creates the key and any missing parents, so a test can set a value below a node path that was
// never saved.
inline void PutValue(const std::string& parts, const char* name, uint32_t value) {
    win::HKEY key = nullptr;
    win::RegCreateKeyExA(win::HKEY_CURRENT_USER, SettingsPath(parts).c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS,
                         nullptr, &key, nullptr);
    win::RegSetValueExA(key, name, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value), sizeof value);
    win::RegCloseKey(key);
}

// Opens without creating, so asking leaves the registry unchanged. A missing key and a missing
// value both give nullopt, which lets a test prove that nothing was written.
inline std::optional<uint32_t> StoredValue(const std::string& parts, const char* name) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, SettingsPath(parts).c_str(), 0, win::KEY_READ, &key) !=
        win::ERROR_SUCCESS) {
        return std::nullopt;
    }
    uint32_t value = 0;
    // Passed in as the room available: data longer than 4 bytes makes the query fail and ends as
    // nullopt.
    win::DWORD size = sizeof value;
    win::LONG read = win::RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<win::BYTE*>(&value), &size);
    win::RegCloseKey(key);
    if (read != win::ERROR_SUCCESS) return std::nullopt;
    return value;
}

}  // namespace dravik

#endif
