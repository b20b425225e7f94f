#include "dravik/com_server.h"

#include <atomic>
#include <cstring>

#include "dravik/control_panel.h"
#include "dravik/driver_config.h"
#include "dravik/driver_object.h"
#include "dravik/mmcss.h"
#include "dravik/process_state.h"
#include "dravik/settings.h"
#include "dravik/streaming_thread.h"
#include "dravik/tray_thread.h"

namespace dravik {
namespace {

class ClassFactory final : public win::IClassFactory {
public:
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override { return LookupInterface(iid, object); }
    win::ULONG AddRef() override { return ++references_; }
    win::ULONG Release() override { return LowerCount(references_); }
    win::HRESULT CreateInstance(win::IUnknown*, win::REFIID iid, void** object) override {
        return LookupInterface(iid, object);
    }
    win::HRESULT LockServer(win::BOOL) override { return win::S_OK; }

    win::ULONG References() const { return references_.load(); }

private:
    std::atomic<win::ULONG> references_{0};
};

ClassFactory classFactory;
std::atomic<win::HMODULE> thisModule{nullptr};

win::GUID ParsedGuid(const char* text) {
    uint8_t bytes[16] = {};
    ParseGuidBytes(text, bytes);
    win::GUID guid{};
    static_assert(sizeof guid == sizeof bytes, "a GUID is 16 bytes");
    std::memcpy(&guid, bytes, sizeof guid);
    return guid;
}

struct InterfaceEntry {
    const win::GUID* iid;
    win::IUnknown* object;
};

}  // namespace

const win::GUID& DriverClassId() {
    static const win::GUID id = ParsedGuid(kClassIdText);
    return id;
}

const win::GUID& ConfigInterfaceId() {
    static const win::GUID id = ParsedGuid(kConfigInterfaceText);
    return id;
}

win::HRESULT LookupInterface(win::REFIID iid, void** object) {
    const InterfaceEntry table[] = {
        {&win::IID_IUnknown, &classFactory},
        {&DriverClassId(), &TheDriver()},
        {&ConfigInterfaceId(), &TheConfig()},
        {&win::IID_IClassFactory, &classFactory},
    };
    if (object == nullptr) return win::E_POINTER;
    for (const InterfaceEntry& entry : table) {
        if (*entry.iid != iid) continue;
        win::ULONG count = entry.object->AddRef();
        if (entry.object == &TheDriver() && count == 1) StartTray();
        *object = entry.object;
        return win::S_OK;
    }
    *object = nullptr;
    return win::E_NOINTERFACE;
}

win::ULONG LowerCount(std::atomic<win::ULONG>& count) {
    win::ULONG now = count.load();
    do {
        if (now == 0) return 0;
    } while (!count.compare_exchange_weak(now, now - 1));
    return now - 1;
}

win::HRESULT GetClassObject(win::REFCLSID, win::REFIID iid, void** object) {
    win::HRESULT found = LookupInterface(iid, object);
    return found == win::E_NOINTERFACE ? win::CLASS_E_CLASSNOTAVAILABLE : found;
}

win::HRESULT CanUnloadNow() {
    win::ULONG inUse = TheConfig().References() | (PanelInUse() ? 1u : 0u) | classFactory.References() |
                       TheDriver().References() | (StreamingThreadStuck() ? 1u : 0u);
    return static_cast<win::HRESULT>(inUse);
}

void AttachModule(win::HMODULE module) {
    win::HMODULE none = nullptr;
    if (!thisModule.compare_exchange_strong(none, module)) return;
    DriverClassId();
    ConfigInterfaceId();
}

void DetachModule() {
    TheDriver().stop();
    CleanShutdownSave();
    StopTray();
    DeleteDriverLock();
    UnloadMmcssFunctions();
    thisModule = nullptr;
}

win::HMODULE ThisModule() { return thisModule.load(); }

}  // namespace dravik
