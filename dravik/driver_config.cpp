/*
 * Serves configuration programs through one static object that turns device, interface and pin
 * numbers into tree nodes and field numbers into table entries. GetField and SetField do the
 * shared work for the three node kinds: both check the arguments, then one loads the node's
 * settings and reads, the other writes and saves. Rescan releases the open pins before it replaces
 * the tree, and is refused once the driver has prepared buffers. The program's notification
 * callback and its user value sit in two atomics, which the rescan reaches through
 * RescanNotification.
 */
#include "dravik/driver_config.h"

#include <cstring>

#include "dravik/com_server.h"
#include "dravik/device_tree.h"
#include "dravik/driver_state.h"
#include "dravik/pins.h"
#include "dravik/process_state.h"
#include "dravik/settings.h"

namespace dravik {
namespace {

uint32_t BuiltInNotify(uint32_t) { return 0; }

DriverConfig configObject;
std::atomic<ConfigNotifyCallback> notifyCallback{&BuiltInNotify};
std::atomic<uint32_t> notifyUser{0};

// Bridges the tree's callback type to the program's. The pointer argument goes unused because the
// user value is a 32-bit number kept in notifyUser.
int RescanNotification(void*) { return static_cast<int>(notifyCallback.load()(notifyUser.load())); }

// A field's reader and writer; no writer for text addresses and handles, which callers could
// otherwise point anywhere the driver later follows.
template <typename Node>
struct Field {
    uint32_t (*get)(const Node&);
    void (*set)(Node&, uint32_t);
};

// Gives 0 for a null text or one above 4 GiB. An address holds until the arena's next Reset, so a
// program has to fetch it again after a rescan.
uint32_t AddressOf(const void* text) { return Arena().AddressOf(text); }

// Packs the four characters in memory order: on a little-endian machine "USB" reads as 0x00425355.
uint32_t EnumeratorWord(const DeviceNode& d) {
    uint32_t word = 0;
    std::memcpy(&word, d.enumerator, sizeof word);
    return word;
}

void SetEnumeratorWord(DeviceNode& d, uint32_t word) { std::memcpy(d.enumerator, &word, sizeof word); }

// The lambdas capture nothing, so they convert to the plain function pointers that Field holds.
#define DRAVIK_FIELD(Node, member) \
    Field<Node> { [](const Node& n) { return n.member; }, [](Node& n, uint32_t v) { n.member = v; } }
#define DRAVIK_ADDRESS(Node, member) \
    Field<Node> { [](const Node& n) { return AddressOf(n.member); }, nullptr }

// The position in the table is the field number a program passes: 0 is flags, 12 the key, 13
// DevInst. Reordering entries would change the interface. Raising the count without adding an
// entry would leave a null reader, which GetField calls without a test.
const Field<DeviceNode> kDeviceFields[kDeviceFieldCount] = {
    DRAVIK_FIELD(DeviceNode, flags),
    DRAVIK_ADDRESS(DeviceNode, name),
    DRAVIK_ADDRESS(DeviceNode, manufacturer),
    DRAVIK_ADDRESS(DeviceNode, service),
    DRAVIK_ADDRESS(DeviceNode, location),
    DRAVIK_ADDRESS(DeviceNode, hardwareId),
    Field<DeviceNode>{&EnumeratorWord, &SetEnumeratorWord},
    DRAVIK_FIELD(DeviceNode, kernelBuffers),
    DRAVIK_FIELD(DeviceNode, bufferPosition),
    DRAVIK_FIELD(DeviceNode, ltcyIn),
    DRAVIK_FIELD(DeviceNode, ltcyOut),
    DRAVIK_FIELD(DeviceNode, bufferSize),
    DRAVIK_FIELD(DeviceNode, key),
    Field<DeviceNode>{[](const DeviceNode& n) { return n.info.DevInst; }, nullptr},
};

// The third entry gives the address of the whole detail record, so the path starts behind its size
// field.
const Field<InterfaceNode> kInterfaceFields[kInterfaceFieldCount] = {
    DRAVIK_FIELD(InterfaceNode, flags),
    DRAVIK_ADDRESS(InterfaceNode, friendlyName),
    DRAVIK_ADDRESS(InterfaceNode, detail),
    DRAVIK_FIELD(InterfaceNode, topology),
};

const Field<PinNode> kPinFields[kPinFieldCount] = {
    DRAVIK_FIELD(PinNode, flags),    DRAVIK_FIELD(PinNode, dataFlow), DRAVIK_FIELD(PinNode, channels),
    DRAVIK_FIELD(PinNode, bits),     DRAVIK_FIELD(PinNode, lowRate),  DRAVIK_FIELD(PinNode, highRate),
};

#undef DRAVIK_FIELD
#undef DRAVIK_ADDRESS

bool NonNegative(int32_t number) { return number >= 0; }

// A negative number becomes a null node here, which GetField and SetField report as
// kConfigNoSuchNode.
DeviceNode* Device(int32_t device) { return NonNegative(device) ? FindDevice(device) : nullptr; }

InterfaceNode* Interface(int32_t device, int32_t iface) {
    return NonNegative(device) && NonNegative(iface) ? FindInterface(device, iface) : nullptr;
}

PinNode* Pin(int32_t device, int32_t iface, int32_t pin) {
    return NonNegative(device) && NonNegative(iface) && NonNegative(pin) ? FindPin(device, iface, pin) : nullptr;
}

// The order of the tests decides the answer: a short size wins over a missing node, and a missing
// node over a bad field number or null data.
template <typename Node, size_t Count>
uint32_t GetField(const Field<Node> (&fields)[Count], Node* node, uint32_t field, uint32_t* data, uint32_t size) {
    if (size < 4) return kConfigBadArgument;
    if (node == nullptr) return kConfigNoSuchNode;
    if (field >= Count || data == nullptr) return kConfigBadArgument;
    LoadNodeSettings(node);
    *data = fields[field].get(*node);
    return kConfigOk;
}

template <typename Node, size_t Count>
uint32_t SetField(const Field<Node> (&fields)[Count], Node* node, uint32_t field, const uint32_t* data,
                  uint32_t size) {
    if (size < 4) return kConfigBadArgument;
    if (node == nullptr) return kConfigNoSuchNode;
    // A null writer marks a read-only field, so writing one is answered like an unknown field
    // number.
    if (field >= Count || data == nullptr || fields[field].set == nullptr) return kConfigBadArgument;
    fields[field].set(*node, *data);
    SaveNodeSettings(node);
    return kConfigOk;
}

}  // namespace

DriverConfig& TheConfig() { return configObject; }

win::HRESULT DriverConfig::QueryInterface(win::REFIID iid, void** object) { return LookupInterface(iid, object); }

win::ULONG DriverConfig::AddRef() {
    SetRescanCallback(&RescanNotification, nullptr);
    return ++references_;
}

win::ULONG DriverConfig::Release() {
    win::ULONG left = LowerCount(references_);
    // The object is static, so the last release destroys nothing. It puts the built-in callback
    // back, so that a later rescan does not call into a program that has let go.
    if (left == 0) {
        notifyCallback = &BuiltInNotify;
        notifyUser = 0;
    }
    return left;
}

uint32_t DriverConfig::GetVersion() { return kConfigVersion; }

uint32_t DriverConfig::Rescan() {
    if (RescanUnderWay()) return kConfigRescanUnderWay;
    // Above kStateInitialised there are prepared buffers or a running stream, which rely on the
    // pins released below.
    if (Driver().state > kStateInitialised) return kConfigDriverBusy;
    // The nodes the open pins hang on go with the old tree.
    if (!InitProcessState()) {
        ReleaseAllPins();
        RescanDevices();
    }
    return kConfigOk;
}

ConfigNotifyCallback DriverConfig::SetNotifyCallback(ConfigNotifyCallback callback, uint32_t user) {
    // The value is stored before the exchange, so the new callback is not installed while the old
    // value is still in place.
    notifyUser = user;
    return notifyCallback.exchange(callback != nullptr ? callback : &BuiltInNotify);
}

uint32_t DriverConfig::GetDeviceValue(uint32_t field, int32_t device, uint32_t* data, uint32_t size) {
    return GetField(kDeviceFields, Device(device), field, data, size);
}

uint32_t DriverConfig::SetDeviceValue(uint32_t field, int32_t device, const uint32_t* data, uint32_t size) {
    return SetField(kDeviceFields, Device(device), field, data, size);
}

uint32_t DriverConfig::GetInterfaceValue(uint32_t field, int32_t device, int32_t iface, uint32_t* data,
                                         uint32_t size) {
    return GetField(kInterfaceFields, Interface(device, iface), field, data, size);
}

uint32_t DriverConfig::SetInterfaceValue(uint32_t field, int32_t device, int32_t iface, const uint32_t* data,
                                         uint32_t size) {
    return SetField(kInterfaceFields, Interface(device, iface), field, data, size);
}

uint32_t DriverConfig::GetPinValue(uint32_t field, int32_t device, int32_t iface, int32_t pin, uint32_t* data,
                                   uint32_t size) {
    return GetField(kPinFields, Pin(device, iface, pin), field, data, size);
}

uint32_t DriverConfig::SetPinValue(uint32_t field, int32_t device, int32_t iface, int32_t pin, const uint32_t* data,
                                   uint32_t size) {
    return SetField(kPinFields, Pin(device, iface, pin), field, data, size);
}

}  // namespace dravik
