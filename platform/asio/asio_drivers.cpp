/*
 * Lists the ASIO drivers found in the registry and opens one by name through COM. Listing reads
 * each driver's class id and description, then follows the class id to the path of its server.
 * Opening searches a fresh list, so it sees the registry as it is at that moment. The current
 * profile decides whether both lookups use the Wow6432Node branch.
 */
#include "platform/asio/asio_drivers.h"

#include <strings.h>

#include "platform/win/profile.h"
#include "platform/winreg/registry.h"

namespace winplat {
namespace {

using namespace win;

// Asks for the size first, then for the data. The stored size may include the terminator, so
// trailing zeros are cut off. Other value types and failed reads give an empty text, and
// REG_EXPAND_SZ comes back with its variables unexpanded.
std::string ReadText(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};
    }
    std::string text(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS) {
        return {};
    }
    text.resize(size);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

bool Wow64View() { return CurrentProfile().wow64 == Wow64::Yes; }

std::string ServerPath(const std::string& clsidText) {
    std::string path = std::string(Wow64View() ? "Wow6432Node\\CLSID\\" : "CLSID\\") + clsidText + "\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    // A null name reads the key's default value, which holds the server path.
    std::string server = ReadText(key, nullptr);
    RegCloseKey(key);
    return server;
}

}  // namespace

std::vector<AsioDriverEntry> ListAsioDrivers() {
    std::vector<AsioDriverEntry> drivers;
    HKEY list = nullptr;
    const char* root = Wow64View() ? "SOFTWARE\\Wow6432Node\\ASIO" : "SOFTWARE\\ASIO";
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, root, 0, KEY_READ, &list) != ERROR_SUCCESS) return drivers;
    char name[256];
    for (DWORD index = 0; RegEnumKeyA(list, index, name, sizeof name) == ERROR_SUCCESS; ++index) {
        AsioDriverEntry entry;
        entry.name = name;
        HKEY driver = nullptr;
        if (RegOpenKeyExA(list, name, 0, KEY_READ, &driver) == ERROR_SUCCESS) {
            entry.clsidText = ReadText(driver, "CLSID");
            entry.description = ReadText(driver, "Description");
            RegCloseKey(driver);
        }
        // A driver whose class id does not parse stays in the list, but no server path is looked
        // up for it.
        entry.clsidValid = ParseGuidText(entry.clsidText, &entry.clsid);
        if (entry.clsidValid) entry.path = ServerPath(entry.clsidText);
        drivers.push_back(std::move(entry));
    }
    RegCloseKey(list);
    return drivers;
}

// The first entry matching the name, ignoring case, decides the outcome. When no name matches or
// the class id is invalid, *result keeps REGDB_E_CLASSNOTREG. After Opened the caller holds the
// driver reference and must release it.
AsioOpenResult OpenAsioDriver(const std::string& name, IASIO** driver, HRESULT* result) {
    *driver = nullptr;
    *result = REGDB_E_CLASSNOTREG;
    for (const AsioDriverEntry& entry : ListAsioDrivers()) {
        if (strcasecmp(entry.name.c_str(), name.c_str()) != 0) continue;
        if (!entry.clsidValid) return AsioOpenResult::Missing;
        *result = CoCreateInstance(entry.clsid, nullptr, CLSCTX_INPROC_SERVER, entry.clsid,
                                   reinterpret_cast<void**>(driver));
        // An unregistered class counts as missing, while any other failure, or a null pointer
        // despite success, means the driver exists but cannot be loaded.
        if (*result == REGDB_E_CLASSNOTREG) return AsioOpenResult::Missing;
        if (FAILED(*result) || *driver == nullptr) return AsioOpenResult::NotLoadable;
        return AsioOpenResult::Opened;
    }
    return AsioOpenResult::Missing;
}

}  // namespace winplat
