/*
 * Reads, writes and deletes registry keys for the installer, and closes each key handle it opens
 * before returning. Deletion works from the leaves upwards.
 */
#include "brannick/registry_operations.h"

#include "brannick/driver_tables.h"

namespace brannick {

bool ReadRegistryText(win::HKEY root, const std::u16string& subKey, const std::u16string& name, std::u16string* text) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExW(root, subKey.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) return false;
    char16_t buffer[kRegistryTextUnits] = {};
    // The size is in bytes going in and coming back, hence the division below.
    win::DWORD size = sizeof buffer;
    win::LONG result = win::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<win::BYTE*>(buffer), &size);
    win::RegCloseKey(key);
    if (result != win::ERROR_SUCCESS) return false;
    // Stored texts may lack their terminator; the last unit of the buffer stays one.
    size_t units = size / sizeof(char16_t);
    if (units >= kRegistryTextUnits) units = kRegistryTextUnits - 1;
    std::u16string value(buffer, units);
    *text = value.substr(0, value.find(u'\0'));
    return true;
}

std::u16string ReadInprocServerPath(int pass, int driver) {
    std::u16string subKey = std::u16string(kRoots[pass].classes) + u"\\" + kDrivers[driver].clsid + u"\\InprocServer32";
    std::u16string path;
    if (!ReadRegistryText(win::HKEY_LOCAL_MACHINE, subKey, u"", &path)) return {};
    return path;
}

bool CreateKeyWithTexts(win::HKEY root, const std::u16string& subKey,
                        const std::vector<std::pair<std::u16string, std::u16string>>& texts) {
    win::HKEY key = nullptr;
    if (win::RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, win::KEY_WRITE, nullptr, &key, nullptr) !=
        win::ERROR_SUCCESS) {
        return false;
    }
    for (const auto& text : texts) {
        // Stored without the terminator, at two bytes per unit: a text of 5 units takes 10 bytes.
        // ReadRegistryText copes with that.
        win::RegSetValueExW(key, text.first.c_str(), 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text.second.data()),
                            static_cast<win::DWORD>(2 * text.second.size()));
    }
    win::RegCloseKey(key);
    return true;
}

win::LONG DeleteRegistryTree(win::HKEY root, const std::u16string& subKey) {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExW(root, subKey.c_str(), 0, win::KEY_ALL_ACCESS, &key) == win::ERROR_SUCCESS) {
        for (;;) {
            char16_t name[261] = {};
            // Reset each round because the call replaces it with the name's length.
            win::DWORD length = 261;
            // Index 0 each time, since deleting a child moves the next one up.
            if (win::RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != win::ERROR_SUCCESS) break;
            // A child that cannot be deleted would come back at index 0 forever, so the loop ends.
            if (DeleteRegistryTree(key, std::u16string(name, length)) != win::ERROR_SUCCESS) break;
        }
        win::RegCloseKey(key);
    }
    // RegDeleteKeyW refuses a key that still has subkeys, so a child left behind shows up in this
    // result.
    return win::RegDeleteKeyW(root, subKey.c_str());
}

}  // namespace brannick
