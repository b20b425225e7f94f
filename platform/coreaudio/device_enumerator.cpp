// The device enumerator (built-in class CLSID_MMDeviceEnumerator), its device collections,
// devices and property stores, and the process's back end with its notification clients.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/coreaudio/audio_backend.h"
#include "platform/coreaudio/audio_client.h"
#include "platform/coreaudio/coreaudio.h"
#include "platform/win/com_memory.h"
#include "platform/win/debug_output.h"

namespace winplat {
namespace {

// Registered notification clients; a delivery in progress holds `delivering_`, so that
// unregistering waits for it (the same thread may unregister from inside a callback).
class NotificationHub {
public:
    // The hub holds its own reference for as long as the client is listed. There is no check for
    // duplicates, so a client registered twice is called twice.
    void Register(win::IMMNotificationClient* client) {
        std::lock_guard<std::mutex> hold(listLock_);
        client->AddRef();
        clients_.push_back(client);
    }
    bool Unregister(win::IMMNotificationClient* client) {
        // Taken before listLock_, the same order as in StateChanged; the opposite order could
        // deadlock against a delivery. Once this lock is held, no other thread is inside a
        // callback.
        std::lock_guard<std::recursive_mutex> wait(delivering_);
        std::lock_guard<std::mutex> hold(listLock_);
        for (auto it = clients_.begin(); it != clients_.end(); ++it) {
            if (*it == client) {
                clients_.erase(it);
                client->Release();
                return true;
            }
        }
        return false;
    }
    // Delivers one state change to a copy of the list. delivering_ is held throughout, so
    // deliveries from several threads run one after another, and it is recursive so that a
    // callback can unregister on the same thread.
    void StateChanged(const std::u16string& id, uint32_t state) {
        std::lock_guard<std::recursive_mutex> delivering(delivering_);
        std::vector<win::IMMNotificationClient*> clients;
        {
            // Held only while copying. A callback that registers or unregisters takes this lock
            // itself and, as the mutex is not recursive, would hang if it were still held.
            std::lock_guard<std::mutex> hold(listLock_);
            clients = clients_;
            // The extra references keep each copied client alive until its turn is over, even if
            // an earlier callback unregisters it.
            for (auto* client : clients) client->AddRef();
        }
        for (auto* client : clients) {
            client->OnDeviceStateChanged(id.c_str(), state);
            client->Release();
        }
    }

private:
    std::recursive_mutex delivering_;
    std::mutex listLock_;
    std::vector<win::IMMNotificationClient*> clients_;
};

// Allocated once and never destroyed, so a notification that arrives late in process exit still
// finds valid locks and a valid list.
NotificationHub& Hub() {
    static NotificationHub& hub = *new NotificationHub;
    return hub;
}

// Reads the whole file as text. Reading through rdbuf leaves the state of the file stream alone,
// so readable tells whether the open succeeded; an empty file still counts as readable.
std::string ReadConfig(const char* path, bool* readable) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    *readable = static_cast<bool>(in);
    return text.str();
}

// Without a path the endpoints come from ALSA. With one, a missing or bad file does not fall back
// to the real devices: the reason goes to the debug output and an empty simulated set takes over,
// so a mistake in a test setup cannot play on real hardware.
std::unique_ptr<AudioBackend> LoadBackend(const char* path, const std::string& text, bool readable) {
    if (path == nullptr || *path == 0) return MakeAlsaBackend();
    // Stands as the reason when the file could not be read; otherwise MakeSimulatedBackend can
    // replace it with its own.
    std::string why = "not readable";
    std::unique_ptr<AudioBackend> backend = readable ? MakeSimulatedBackend(text, &why) : nullptr;
    if (!backend) {
        ReportDebugLine(std::string("CASIM_CONFIG ") + path + ": " + why + "; no endpoints");
        backend = MakeSimulatedBackend("{}", &why);
    }
    return backend;
}

// Copies text into memory the caller frees with CoTaskMemFree. The added unit is the terminator:
// three characters take 4 units, 8 bytes. Returns null when the allocation fails, which each
// caller turns into E_OUTOFMEMORY.
char16_t* TaskText(const std::u16string& text) {
    auto* copy = static_cast<char16_t*>(win::CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return copy;
}

// Holds a copy of the endpoint's name, so it does not depend on the device that made it.
class PropertyStore final : public RefCounted<win::IPropertyStore> {
public:
    explicit PropertyStore(std::u16string name) : name_(std::move(name)) {}
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
        return AnswerQuery(this, iid, win::IID_IUnknown, object);
    }
    win::HRESULT GetValue(const win::PROPERTYKEY& key, win::PROPVARIANT* value) override {
        if (value == nullptr) return win::E_POINTER;
        // Done first so that the value can be passed to PropVariantClear on every later return,
        // including failures.
        win::PropVariantInit(value);
        if (key.fmtid != win::PKEY_Device_FriendlyName.fmtid || key.pid != win::PKEY_Device_FriendlyName.pid) {
            return win::S_OK;  // unknown keys read as empty
        }
        value->pwszVal = TaskText(name_);
        if (value->pwszVal == nullptr) return win::E_OUTOFMEMORY;
        // Set only after the allocation succeeded; on failure the value stays VT_EMPTY with a null
        // pointer.
        value->vt = win::VT_LPWSTR;
        return win::S_OK;
    }

private:
    std::u16string name_;
};

// One endpoint as it was when found. Only the id links it to the back end: state is looked up by
// id on each call, while the name and flow come from the stored copy.
class Device final : public RefCounted<win::IMMDevice> {
public:
    explicit Device(EndpointInfo info) : info_(std::move(info)) {}
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
        return AnswerQuery(this, iid, win::IID_IUnknown, object);
    }
    // Makes clients and nothing else; the context and parameters are ignored. The state check here
    // catches an endpoint that is already gone, and the client repeats it in its own calls, since
    // the endpoint can go away later.
    win::HRESULT Activate(win::REFIID iid, win::DWORD, void*, void** object) override {
        if (object == nullptr) return win::E_POINTER;
        *object = nullptr;
        if (iid != win::IID_IAudioClient) return win::E_NOINTERFACE;
        if (CurrentAudioBackend().State(info_.id) != win::DEVICE_STATE_ACTIVE) {
            return win::AUDCLNT_E_DEVICE_INVALIDATED;
        }
        win::IAudioClient* client = MakeAudioClient(info_.id, info_.flow);
        if (client == nullptr) return win::E_OUTOFMEMORY;
        *object = client;
        return win::S_OK;
    }
    win::HRESULT OpenPropertyStore(win::DWORD, win::IPropertyStore** store) override {
        if (store == nullptr) return win::E_POINTER;
        *store = new PropertyStore(info_.name);
        return win::S_OK;
    }
    win::HRESULT GetId(char16_t** id) override {
        if (id == nullptr) return win::E_POINTER;
        *id = TaskText(info_.id);
        return *id == nullptr ? win::E_OUTOFMEMORY : win::S_OK;
    }
    win::HRESULT GetState(win::DWORD* state) override {
        if (state == nullptr) return win::E_POINTER;
        *state = CurrentAudioBackend().State(info_.id);
        return win::S_OK;
    }

private:
    EndpointInfo info_;
};

// Owns copies of the endpoint records chosen by EnumAudioEndpoints, so later changes in the back
// end do not alter the count or the order.
class DeviceCollection final : public RefCounted<win::IMMDeviceCollection> {
public:
    explicit DeviceCollection(std::vector<EndpointInfo> endpoints) : endpoints_(std::move(endpoints)) {}
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
        return AnswerQuery(this, iid, win::IID_IUnknown, object);
    }
    win::HRESULT GetCount(win::UINT* count) override {
        if (count == nullptr) return win::E_POINTER;
        *count = static_cast<win::UINT>(endpoints_.size());
        return win::S_OK;
    }
    // Builds a new Device on each call, so asking twice for the same index gives two objects, each
    // with a reference for the caller to release. They outlive the collection.
    win::HRESULT Item(win::UINT index, win::IMMDevice** device) override {
        if (device == nullptr) return win::E_POINTER;
        *device = nullptr;
        if (index >= endpoints_.size()) return win::E_INVALIDARG;
        *device = new Device(endpoints_[index]);
        return win::S_OK;
    }

private:
    std::vector<EndpointInfo> endpoints_;
};

class DeviceEnumerator final : public RefCounted<win::IMMDeviceEnumerator> {
public:
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
        return AnswerQuery(this, iid, win::IID_IMMDeviceEnumerator, object);
    }
    win::HRESULT EnumAudioEndpoints(win::EDataFlow flow, win::DWORD stateMask,
                                    win::IMMDeviceCollection** devices) override {
        if (devices == nullptr) return win::E_POINTER;
        *devices = nullptr;
        // The mask may contain only the four state bits, so 0x10 is refused. A mask of zero is
        // valid and gives an empty collection.
        if (flow < win::eRender || flow > win::eAll || (stateMask & ~win::DEVICE_STATEMASK_ALL) != 0) {
            return win::E_INVALIDARG;
        }
        std::vector<EndpointInfo> chosen;
        for (const EndpointInfo& info : CurrentAudioBackend().Endpoints()) {
            // An endpoint has to match the flow and at least one requested state: state 0x8 passes
            // a mask of 0x9, as 0x8 & 0x9 is not zero.
            if ((flow == win::eAll || info.flow == flow) && (info.state & stateMask) != 0) chosen.push_back(info);
        }
        *devices = new DeviceCollection(std::move(chosen));
        return win::S_OK;
    }
    win::HRESULT GetDefaultAudioEndpoint(win::EDataFlow flow, win::ERole role, win::IMMDevice** device) override {
        if (device == nullptr) return win::E_POINTER;
        *device = nullptr;
        // eAll is refused because a default belongs to one direction. The role is checked here but
        // plays no part in the search below.
        if ((flow != win::eRender && flow != win::eCapture) || role < win::eConsole || role > win::eCommunications) {
            return win::E_INVALIDARG;
        }
        for (const EndpointInfo& info : CurrentAudioBackend().Endpoints()) {
            // A default endpoint that is not active is passed over, and no other endpoint is put
            // in its place, so the caller may get E_NOTFOUND although endpoints exist.
            if (info.flow == flow && info.isDefault && info.state == win::DEVICE_STATE_ACTIVE) {
                *device = new Device(info);
                return win::S_OK;
            }
        }
        return win::E_NOTFOUND;
    }
    // Finds an endpoint by exact id in any state, so the device returned may be disabled or
    // unplugged; activating it then fails.
    win::HRESULT GetDevice(const char16_t* id, win::IMMDevice** device) override {
        if (id == nullptr || device == nullptr) return win::E_POINTER;
        *device = nullptr;
        for (const EndpointInfo& info : CurrentAudioBackend().Endpoints()) {
            if (info.id == id) {
                *device = new Device(info);
                return win::S_OK;
            }
        }
        return win::E_NOTFOUND;
    }
    win::HRESULT RegisterEndpointNotificationCallback(win::IMMNotificationClient* client) override {
        if (client == nullptr) return win::E_POINTER;
        // Called for its effect: it creates the back end, with its listener attached, if there is
        // none yet. Otherwise a client could register and have no source of notifications.
        CurrentAudioBackend();
        Hub().Register(client);
        return win::S_OK;
    }
    win::HRESULT UnregisterEndpointNotificationCallback(win::IMMNotificationClient* client) override {
        if (client == nullptr) return win::E_POINTER;
        return Hub().Unregister(client) ? win::S_OK : win::E_NOTFOUND;
    }
};

// The factory for the built-in class. Creating an enumerator is the point where a changed
// configuration is picked up; existing objects do not trigger a reload by themselves.
win::HRESULT CreateDeviceEnumerator(win::REFIID iid, void** object) {
    if (object == nullptr) return win::E_POINTER;
    RefreshAudioBackend();
    auto* enumerator = new DeviceEnumerator;
    win::HRESULT result = enumerator->QueryInterface(iid, object);
    // Drops the reference from construction. After a successful query the caller holds the only
    // one left; after a failed query this deletes the enumerator.
    enumerator->Release();
    return result;
}

// The variable exists for its initializer, which registers the factory during static
// initialization, so no explicit setup call is needed.
const bool registered = [] {
    RegisterBuiltinClass(win::CLSID_MMDeviceEnumerator, &CreateDeviceEnumerator);
    return true;
}();

}  // namespace

namespace {

// Guards the list and backendSource together, so the recorded source always describes the last
// back end.
std::mutex backendLock;
std::vector<std::unique_ptr<AudioBackend>> backends;  // the last is current
std::string backendSource;

}  // namespace

// Earlier back ends stay alive: objects made from them may still be in use.
void RefreshAudioBackend() {
    std::lock_guard<std::mutex> hold(backendLock);
    const char* path = std::getenv("CASIM_CONFIG");
    bool simulated = path != nullptr && *path != 0;
    bool readable = false;
    std::string text = simulated ? ReadConfig(path, &readable) : std::string();
    // The file's text is part of the key, so editing the file in place counts as a change even
    // though the path is the same.
    std::string source = simulated ? "simulated:" + std::string(path) + "\n" + text : "alsa";
    if (!backends.empty() && source == backendSource) return;
    backends.push_back(LoadBackend(path, text, readable));
    // Ties the back end's state changes to the registered clients. The hub is shared by all back
    // ends, so registrations survive a change of back end.
    backends.back()->SetStateListener([](const std::u16string& id, uint32_t state) { Hub().StateChanged(id, state); });
    backendSource = source;
}

// Returns the newest back end, creating the first on demand. The reference stays valid because
// entries are never removed, and the unique_ptr keeps each object in place when the vector grows.
AudioBackend& CurrentAudioBackend() {
    {
        std::lock_guard<std::mutex> hold(backendLock);
        if (!backends.empty()) return *backends.back();
    }
    // The lock has to be released by now, since RefreshAudioBackend takes the same non-recursive
    // mutex. If two threads get here together, the second normally finds the source unchanged and
    // adds nothing.
    RefreshAudioBackend();
    std::lock_guard<std::mutex> hold(backendLock);
    return *backends.back();
}

}  // namespace winplat

namespace win {

void PropVariantInit(PROPVARIANT* value) {
    if (value != nullptr) *value = PROPVARIANT{VT_EMPTY, {0, 0, 0}, nullptr};
}

HRESULT PropVariantClear(PROPVARIANT* value) {
    if (value == nullptr) return E_POINTER;
    // Only this kind owns memory. The reset that follows removes the freed pointer, so clearing
    // the value again cannot free it twice.
    if (value->vt == VT_LPWSTR) CoTaskMemFree(value->pwszVal);
    PropVariantInit(value);
    return S_OK;
}

}  // namespace win
