/*
 * Answers the SetupDi calls from a simulated device set instead of real hardware.
 * SetupDiGetClassDevsA filters the current set into a list and returns a handle to it; the other
 * calls turn that handle back into the list first and fail with ERROR_INVALID_HANDLE if they
 * cannot. The records handed to the caller hold just indexes in their Reserved fields, so they
 * mean something only together with the list they came from. Each call opens a trace event with
 * KsCall and ends it through KsFail or KsDone. SetupDiDestroyDeviceInfoList ends the handle's
 * life.
 */
#include <json/value.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ks/call_trace.h"
#include "platform/ks/device_set.h"
#include "platform/ks/ks.h"
#include "platform/win/last_error.h"
#include "platform/win/sync_objects.h"
#include "platform/win/utf.h"
#include "platform/winreg/hive_store.h"
#include "platform/winreg/key_tree.h"

namespace win {
namespace {

// One snapshot of the set per list, so a list stays coherent while the set file changes.
struct DeviceInfoList {
    // The filtered set built by SetupDiGetClassDevsA. Indexes in the callers' records are
    // positions in this set, not in the configured one, so its order must stay fixed while the
    // handle lives.
    std::shared_ptr<const winplat::KsDeviceSet> set;
};

// Its address, not its value, marks a handle as a device list, so it must remain a distinct object
// that insertion and lookup both point to.
const char kListKind = 0;

// The cast is unchecked; it holds because SetupDiGetClassDevsA inserts nothing but a
// DeviceInfoList under this kind. Callers treat a null result as a bad handle.
std::shared_ptr<DeviceInfoList> ListOf(HDEVINFO handle) {
    return std::static_pointer_cast<DeviceInfoList>(winplat::ObjectForHandle(handle, &kListKind));
}

// Reserved of an interface record: device index in the high half, interface index + 1 in the low.
constexpr DWORD InterfaceTag(size_t device, size_t interface) {
    // Device 1, interface 0 gives 0x00010001. The + 1 keeps the low half of a real tag from being
    // zero, so a zero-filled record is never mistaken for device 0, interface 0.
    return static_cast<DWORD>(device << 16 | (interface + 1));
}

// Undoes InterfaceTag and checks both indexes against the list, because the record comes back from
// the caller and may be unfilled or belong to another list. The result points into the list's set,
// so the caller must hold the list while using it.
const winplat::KsInterface* InterfaceOf(const DeviceInfoList& list, const SP_DEVICE_INTERFACE_DATA* data) {
    if (data == nullptr || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || (data->Reserved & 0xFFFF) == 0) {
        return nullptr;
    }
    size_t device = data->Reserved >> 16;
    size_t interface = (data->Reserved & 0xFFFF) - 1;
    if (device >= list.set->devices.size() || interface >= list.set->devices[device].interfaces.size()) return nullptr;
    return &list.set->devices[device].interfaces[interface];
}

// The audio category matches every interface, whatever its aliases; the three other known
// categories need their name among the aliases. An unknown category matches nothing, which leaves
// SetupDiGetClassDevsA with an empty list rather than an error.
bool HasAlias(const winplat::KsInterface& interface, const GUID& category) {
    if (category == KSCATEGORY_AUDIO) return true;
    const char* wanted = category == KSCATEGORY_RENDER     ? "render"
                         : category == KSCATEGORY_CAPTURE  ? "capture"
                         : category == KSCATEGORY_REALTIME ? "realtime"
                                                           : nullptr;
    if (wanted == nullptr) return false;
    for (const std::string& alias : interface.aliases) {
        if (alias == wanted) return true;
    }
    return false;
}

// There are two ways to have no value: a null pointer for a property that is not simulated, and an
// empty optional for one the device does not give. The caller reports both as ERROR_INVALID_DATA.
const std::optional<std::string>* DeviceProperty(const winplat::KsDevice& device, DWORD property) {
    switch (property) {
        case SPDRP_DEVICEDESC: return &device.deviceDesc;
        case SPDRP_HARDWAREID: return &device.hardwareId;
        case SPDRP_SERVICE: return &device.service;
        case SPDRP_MFG: return &device.mfg;
        case SPDRP_FRIENDLYNAME: return &device.friendlyName;
        case SPDRP_LOCATION_INFORMATION: return &device.location;
        case SPDRP_ENUMERATOR_NAME: return &device.enumerator;
        default: return nullptr;
    }
}

// Registry key names cannot hold backslashes; the device path's become '#'.
std::string InterfaceKeyPath(const std::string& devicePath) {
    // For example, \\?\sim#wave becomes ##?#sim#wave, which stays one key name when the full path
    // is later split at its backslashes.
    std::string name = devicePath;
    for (char& c : name) {
        if (c == '\\') c = '#';
    }
    return "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + winplat::GuidText(KSCATEGORY_AUDIO) + "\\" + name +
           "\\#\\Device Parameters";
}

}  // namespace

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char*, void*, DWORD flags) {
    Json::Value event = winplat::KsCall("SetupDiGetClassDevsA");
    event["flags"] = flags;
    if (classGuid == nullptr || (flags & DIGCF_DEVICEINTERFACE) == 0) {
        winplat::KsFail(std::move(event), ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    event["class"] = winplat::GuidText(*classGuid);
    auto list = std::make_shared<DeviceInfoList>();
    auto set = winplat::CurrentKsDeviceSet();
    // Only devices with an interface of the class are listed.
    auto filtered = std::make_shared<winplat::KsDeviceSet>();
    for (const winplat::KsDevice& device : set->devices) {
        // A kept device keeps all its interfaces, including those outside the class.
        // SetupDiEnumDeviceInterfaces therefore tests the class again, and may be asked for a
        // different one.
        winplat::KsDevice kept = device;
        bool any = false;
        for (const winplat::KsInterface& interface : device.interfaces) any = any || HasAlias(interface, *classGuid);
        if (any) filtered->devices.push_back(std::move(kept));
    }
    list->set = filtered;
    event["devices"] = static_cast<Json::UInt>(filtered->devices.size());
    HDEVINFO handle = winplat::InsertObjectHandle(list, &kListKind);
    winplat::KsDone(std::move(event), TRUE);
    return handle;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* info) {
    Json::Value event = winplat::KsCall("SetupDiEnumDeviceInfo");
    event["index"] = index;
    auto list = ListOf(set);
    if (!list) return winplat::KsFail(std::move(event), ERROR_INVALID_HANDLE);
    if (info == nullptr || info->cbSize != sizeof(SP_DEVINFO_DATA)) return winplat::KsFail(std::move(event), ERROR_INVALID_PARAMETER);
    if (index >= list->set->devices.size()) return winplat::KsFail(std::move(event), ERROR_NO_MORE_ITEMS);
    info->ClassGuid = KSCATEGORY_AUDIO;
    // DevInst counts from 1 while Reserved keeps the zero-based index that the later calls look
    // up.
    info->DevInst = index + 1;
    info->Reserved = index;
    return winplat::KsDone(std::move(event), TRUE);
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* info, DWORD property, DWORD* type,
                                       BYTE* buffer, DWORD size, DWORD* required) {
    Json::Value event = winplat::KsCall("SetupDiGetDeviceRegistryPropertyA");
    event["property"] = property;
    event["size"] = size;
    auto list = ListOf(set);
    if (!list) return winplat::KsFail(std::move(event), ERROR_INVALID_HANDLE);
    if (info == nullptr || info->cbSize != sizeof(SP_DEVINFO_DATA) || info->Reserved >= list->set->devices.size() ||
        (buffer == nullptr && size != 0)) {
        return winplat::KsFail(std::move(event), ERROR_INVALID_PARAMETER);
    }
    const std::optional<std::string>* value = DeviceProperty(list->set->devices[info->Reserved], property);
    if (value == nullptr || !value->has_value()) return winplat::KsFail(std::move(event), ERROR_INVALID_DATA);
    std::string bytes = **value;
    bytes.push_back('\0');
    // A REG_MULTI_SZ ends with an empty string, so the hardware ID takes a second terminator:
    // PCI\VEN_1234 has 12 characters and needs 14 bytes.
    if (property == SPDRP_HARDWAREID) bytes.push_back('\0');
    if (type != nullptr) *type = property == SPDRP_HARDWAREID ? REG_MULTI_SZ : REG_SZ;
    // The type and size are stored before the size check, so a caller can pass a null buffer with
    // size 0, get ERROR_INSUFFICIENT_BUFFER and learn how much to allocate.
    if (required != nullptr) *required = static_cast<DWORD>(bytes.size());
    // At least the terminator is always present, so size 0 stops here and the copy below never
    // sees a null buffer. A short buffer is left untouched, not partly filled.
    if (size < bytes.size()) return winplat::KsFail(std::move(event), ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, bytes.data(), bytes.size());
    event["bytes"] = static_cast<Json::UInt>(bytes.size());
    return winplat::KsDone(std::move(event), TRUE);
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* info, const GUID* classGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data) {
    Json::Value event = winplat::KsCall("SetupDiEnumDeviceInterfaces");
    event["index"] = index;
    auto list = ListOf(set);
    if (!list) return winplat::KsFail(std::move(event), ERROR_INVALID_HANDLE);
    if (classGuid == nullptr || data == nullptr || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
        (info != nullptr && (info->cbSize != sizeof(SP_DEVINFO_DATA) || info->Reserved >= list->set->devices.size()))) {
        return winplat::KsFail(std::move(event), ERROR_INVALID_PARAMETER);
    }
    // Counts matching interfaces only, across all devices or within the one that info names.
    DWORD seen = 0;
    const auto& devices = list->set->devices;
    for (size_t d = 0; d < devices.size(); ++d) {
        if (info != nullptr && d != info->Reserved) continue;
        for (size_t i = 0; i < devices[d].interfaces.size(); ++i) {
            const winplat::KsInterface& interface = devices[d].interfaces[i];
            // The order of the two tests matters: seen advances only when the class matches. If a
            // device holds a render and then a capture interface, capture index 0 skips the first
            // without counting it and returns the second, tagged with its true position 1.
            if (!HasAlias(interface, *classGuid) || seen++ != index) continue;
            data->InterfaceClassGuid = *classGuid;
            data->Flags = interface.removed ? SPINT_REMOVED : SPINT_ACTIVE;
            data->Reserved = InterfaceTag(d, i);
            event["path"] = interface.path;
            return winplat::KsDone(std::move(event), TRUE);
        }
    }
    return winplat::KsFail(std::move(event), ERROR_NO_MORE_ITEMS);
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size, DWORD* required,
                                      SP_DEVINFO_DATA* info) {
    Json::Value event = winplat::KsCall("SetupDiGetDeviceInterfaceDetailA");
    event["size"] = size;
    auto list = ListOf(set);
    if (!list) return winplat::KsFail(std::move(event), ERROR_INVALID_HANDLE);
    const winplat::KsInterface* interface = InterfaceOf(*list, data);
    if (interface == nullptr || (detail == nullptr && size != 0)) return winplat::KsFail(std::move(event), ERROR_INVALID_PARAMETER);
    // The size covers the header before DevicePath, the path and its terminator. With the path at
    // offset 4, the 12 characters of \\?\sim#wave need 17 bytes.
    DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + interface->path.size() + 1);
    // Stored ahead of the remaining checks so that a sizing call with a null detail and size 0
    // still gets its answer before failing.
    if (required != nullptr) *required = needed;
    if (detail != nullptr && detail->cbSize != kDetailDataSizeA) return winplat::KsFail(std::move(event), ERROR_INVALID_PARAMETER);
    if (size < needed) return winplat::KsFail(std::move(event), ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(detail->DevicePath, interface->path.c_str(), interface->path.size() + 1);
    // A device record of the wrong size is skipped without failing the call. The values match
    // those of SetupDiEnumDeviceInfo, so the record works in later calls.
    if (info != nullptr && info->cbSize == sizeof(SP_DEVINFO_DATA)) {
        info->ClassGuid = KSCATEGORY_AUDIO;
        info->DevInst = (data->Reserved >> 16) + 1;
        info->Reserved = data->Reserved >> 16;
    }
    event["path"] = interface->path;
    return winplat::KsDone(std::move(event), TRUE);
}

BOOL SetupDiGetDeviceInterfaceAlias(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data, const GUID* aliasClass,
                                    SP_DEVICE_INTERFACE_DATA* alias) {
    Json::Value event = winplat::KsCall("SetupDiGetDeviceInterfaceAlias");
    auto list = ListOf(set);
    if (!list) return winplat::KsFail(std::move(event), ERROR_INVALID_HANDLE);
    const winplat::KsInterface* interface = InterfaceOf(*list, data);
    if (interface == nullptr || aliasClass == nullptr || alias == nullptr ||
        alias->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        return winplat::KsFail(std::move(event), ERROR_INVALID_PARAMETER);
    }
    event["class"] = winplat::GuidText(*aliasClass);
    if (!HasAlias(*interface, *aliasClass)) return winplat::KsFail(std::move(event), ERROR_NO_SUCH_INTERFACE_DEVICE);
    alias->InterfaceClassGuid = *aliasClass;
    alias->Flags = data->Flags;
    // An alias is the same interface under another class, so it keeps the tag and resolves to the
    // same path and registry key.
    alias->Reserved = data->Reserved;
    return winplat::KsDone(std::move(event), TRUE);
}

HKEY SetupDiOpenDeviceInterfaceRegKey(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data, DWORD, REGSAM access) {
    Json::Value event = winplat::KsCall("SetupDiOpenDeviceInterfaceRegKey");
    // Failure is reported as INVALID_HANDLE_VALUE, not as a null key, so callers must compare
    // against that.
    HKEY const invalid = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
    auto list = ListOf(set);
    if (!list) {
        winplat::KsFail(std::move(event), ERROR_INVALID_HANDLE);
        return invalid;
    }
    const winplat::KsInterface* interface = InterfaceOf(*list, data);
    if (interface == nullptr) {
        winplat::KsFail(std::move(event), ERROR_INVALID_PARAMETER);
        return invalid;
    }
    // The system keeps the key, so it is written past the caller's rights, and only when it changed.
    std::string path = InterfaceKeyPath(interface->path);
    // The callback returns true only when it changed the value. This step must finish before the
    // open below, which expects the key to exist.
    winplat::WithHive("HKLM", winplat::HiveAccess::Write, [&](winplat::KeyNode& root) {
        winplat::KeyNode* key = root.FindOrMake(winplat::SplitRegistryPath(winplat::Utf16FromUtf8(path)));
        if (key == nullptr) return false;
        std::u16string folded = winplat::FoldRegistryName(u"FriendlyName");
        // Without a friendly name in the set, a value left by an earlier set is removed so that it
        // cannot be read as current.
        if (!interface->friendlyName) return key->values.erase(folded) != 0;
        winplat::RegistryValue value{u"FriendlyName", REG_SZ,
                                     winplat::LeBytesFromUnits(winplat::Utf16FromUtf8(*interface->friendlyName) + u'\0')};
        auto found = key->values.find(folded);
        if (found != key->values.end() && found->second == value) return false;
        key->values[folded] = std::move(value);
        return true;
    });
    HKEY key = nullptr;
    // Here the caller's own access rights apply, unlike for the write above. On success the caller
    // owns the key and closes it with RegCloseKey.
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key);
    event["key"] = path;
    if (result != ERROR_SUCCESS) {
        winplat::KsFail(std::move(event), static_cast<DWORD>(result));
        return invalid;
    }
    winplat::KsDone(std::move(event), TRUE);
    return key;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    Json::Value event = winplat::KsCall("SetupDiDestroyDeviceInfoList");
    // The kind is checked before closing, so a handle to some other object is refused instead of
    // being closed by mistake.
    if (!ListOf(set)) return winplat::KsFail(std::move(event), ERROR_INVALID_HANDLE);
    CloseHandle(set);
    return winplat::KsDone(std::move(event), TRUE);
}

}  // namespace win
