/*
 * Writes and deletes the registry entries through which COM and ASIO hosts find the driver. Both
 * directions need the class id as text, since key names are built from it, and stop with a
 * negative code when it cannot be had. Registering clears leftovers, then rebuilds the class key
 * and the driver key; unregistering deletes the same two trees. The public functions turn a
 * failure code into a message box and -1.
 */
#include "ferrolin/registration.h"

#include <cstdio>

#include "ferrolin/asio_driver.h"
#include "ferrolin/com_server.h"
#include "ferrolin/settings_key.h"
#include "platform/win/com_memory.h"
#include "platform/win/modules.h"
#include "platform/win/ui/records.h"
#include "platform/win/utf.h"
#include "platform/winreg/registry.h"

namespace ferrolin {

using namespace win;

namespace {

constexpr int32_t kNoClassText = -103;
constexpr int32_t kNoAnsiText = -104;
constexpr size_t kMaxClassText = 128;
constexpr size_t kMaxPath = 260;

// The class id as text; 0, or one of the codes above.
int32_t ClassText(std::string* text) {
    char16_t* wide = nullptr;
    if (FAILED(StringFromCLSID(CLSID_Ferrolin, &wide)) || wide == nullptr) return kNoClassText;
    *text = winplat::Utf8FromUtf16(wide);
    // StringFromCLSID allocates with the COM task allocator, so the text is copied first and the
    // original freed here.
    CoTaskMemFree(wide);
    if (text->empty() || text->size() >= kMaxClassText) return kNoAnsiText;
    return 0;
}

// The trial open makes a missing key a quiet no-op. RegDeleteTreeA then removes the key with its
// subkeys.
void DeleteKeyTree(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS) return;
    RegCloseKey(key);
    RegDeleteTreeA(root, path.c_str());
}

// REG_SZ data includes its terminating zero, hence size() + 1: "Ferrolin" passes 9 bytes. A null
// name sets the key's default value.
void SetText(HKEY key, const char* name, const std::string& text) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
}

// A failing ClassText is passed over here because RegisterDriverKeys calls it again and returns
// the code.
void RemoveOldRegistration() {
    std::string clsid;
    if (ClassText(&clsid) != 0) return;
    DeleteKeyTree(HKEY_CLASSES_ROOT, "CLSID\\" + clsid);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\Orvessa Driver");
}

int32_t RegisterDriverKeys() {
    char path[kMaxPath] = {};
    DWORD length = GetModuleFileNameA(ServerModule(), path, sizeof path);
    // A truncated path fills the buffer and may lack its terminator: a length of 260 puts the zero
    // into path[259].
    if (length >= sizeof path) path[sizeof path - 1] = 0;
    std::string clsid;
    if (int32_t code = ClassText(&clsid)) return code;
    const std::string classKey = "CLSID\\" + clsid;
    // Deleting first keeps values and subkeys of an earlier registration from surviving beside the
    // new ones.
    DeleteKeyTree(HKEY_CLASSES_ROOT, classKey);
    if (RegistryKey key(HKEY_CLASSES_ROOT, classKey, true); key) SetText(key.get(), nullptr, kDriverName);
    if (RegistryKey key(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", true); key) {
        SetText(key.get(), nullptr, path);
        SetText(key.get(), "ThreadingModel", "Apartment");
    }
    const std::string driverKey = std::string("SOFTWARE\\ASIO\\") + kDriverName;
    DeleteKeyTree(HKEY_LOCAL_MACHINE, driverKey);
    if (RegistryKey key(HKEY_LOCAL_MACHINE, driverKey, true); key) {
        SetText(key.get(), "CLSID", clsid);
        SetText(key.get(), "Description", kDriverName);
    }
    return 0;
}

int32_t UnregisterDriverKeys() {
    std::string clsid;
    if (int32_t code = ClassText(&clsid)) return code;
    DeleteKeyTree(HKEY_CLASSES_ROOT, "CLSID\\" + clsid);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\ASIO\\") + kDriverName);
    return 0;
}

std::string WithCode(const char* format, int32_t code) {
    char text[64];
    std::snprintf(text, sizeof text, format, code);
    return text;
}

}  // namespace

void ShowDriverMessage(const std::string& text) { MessageBoxA(nullptr, text.c_str(), kDriverName, MB_OK); }

HRESULT RegisterServer() {
    // Checked before the registry is touched, so a refused system keeps its keys as they were.
    if (BeforeVista()) {
        ShowDriverMessage("Register Server failed! Orvessa only runs under Windows Vista.");
        return -1;
    }
    RemoveOldRegistration();
    int32_t code = RegisterDriverKeys();
    if (code != 0) {
        ShowDriverMessage(WithCode("Register Server failed ! (%d)", code));
        return -1;
    }
    return 0;
}

HRESULT UnregisterServer() {
    int32_t code = UnregisterDriverKeys();
    if (code != 0) {
        ShowDriverMessage(WithCode("Unregister Server failed ! (%d)", code));
        return -1;
    }
    return 0;
}

}  // namespace ferrolin
