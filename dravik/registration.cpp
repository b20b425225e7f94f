/*
 * Adds the library to the machine-wide registry and removes it again, using three keys whose paths
 * are built from the class id and the registered name. RegisterServer passes each key with its
 * values to WriteKey, and UnregisterServer deletes the same paths.
 */
#include "dravik/registration.h"

#include <string>

#include "dravik/com_server.h"
#include "platform/win/last_error.h"
#include "platform/win/modules.h"
#include "platform/winreg/registry.h"

namespace dravik {
namespace {

constexpr size_t kModulePathSize = 4096;

std::string ClassKey() { return std::string("SOFTWARE\\Classes\\CLSID\\") + kClassIdText; }
std::string ServerKey() { return ClassKey() + "\\InprocServer32"; }
std::string DriverListKey() { return std::string("SOFTWARE\\ASIO\\") + kRegisteredName; }

struct TextValue {
    const char* name;
    std::string text;
};

// Creates the key or opens an existing one, overwriting the named values. If that fails, for
// instance without rights to the machine hive, this key is skipped and the caller carries on with
// the next. A null name sets the key's default value.
void WriteKey(const std::string& path, std::initializer_list<TextValue> values) {
    win::SetLastError(0);
    win::HKEY key = nullptr;
    if (win::RegCreateKeyExA(win::HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                             nullptr) != win::ERROR_SUCCESS) {
        return;
    }
    for (const TextValue& value : values) {
        win::RegSetValueExA(key, value.name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.text.c_str()),
                            static_cast<win::DWORD>(value.text.size() + 1));
    }
    win::RegCloseKey(key);
}

}  // namespace

win::HRESULT RegisterServer(win::HMODULE module) {
    char path[kModulePathSize] = {};
    win::GetModuleFileNameA(module, path, sizeof path);
    WriteKey(ClassKey(), {{nullptr, kRegisteredName}});
    WriteKey(ServerKey(), {{"ThreadingModel", "Apartment"}, {nullptr, path}});
    WriteKey(DriverListKey(), {{"CLSID", kClassIdText}, {"Description", kRegisteredName}});
    return win::S_OK;
}

win::HRESULT UnregisterServer() {
    win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, DriverListKey().c_str());
    // The server key goes before the class key, its parent, because RegDeleteKeyA refuses a key
    // that still has subkeys.
    win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, ServerKey().c_str());
    win::RegDeleteKeyA(win::HKEY_LOCAL_MACHINE, ClassKey().c_str());
    return win::S_OK;
}

}  // namespace dravik
