/*
 * Moves 32-bit settings between the registry and the globals or device tree nodes. A load or save
 * turns a node into its device, interface and pin, which become the 8-digit hexadecimal parts of a
 * key path. Reads layer the host's key over the defaults by passing the same variable through
 * both. Registry failures are not reported: a failed read leaves the variable as it was.
 */
#include "dravik/settings.h"

#include <cstdio>
#include <cstring>

#include "dravik/device_tree.h"
#include "dravik/process_state.h"
#include "platform/winreg/registry.h"

namespace dravik {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kKeyPathSize = 128;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Up to 4 bytes of the value, whatever its type; a value that cannot be read keeps *data.
void ReadValue(win::HKEY key, const char* name, uint32_t* data) {
    uint8_t bytes[4];
    // Seeding with the old value means a stored value shorter than 4 bytes replaces just the low
    // ones: one byte 05 over 0x00000100 gives 0x00000105.
    std::memcpy(bytes, data, sizeof bytes);
    win::DWORD size = sizeof bytes;
    if (win::RegQueryValueExA(key, name, nullptr, nullptr, bytes, &size) == win::ERROR_SUCCESS && size <= 4) {
        std::memcpy(data, bytes, sizeof bytes);
    }
}

void WriteValue(win::HKEY key, const char* name, const uint32_t* data) {
    uint8_t bytes[4];
    std::memcpy(bytes, data, sizeof bytes);
    win::RegSetValueExA(key, name, 0, win::REG_DWORD, bytes, sizeof bytes);
}

void Apply(win::HKEY key, const char* valueName, uint32_t* data, SettingsAccess access) {
    if (access == SettingsAccess::Read) ReadValue(key, valueName, data);
    else WriteValue(key, valueName, data);
}

// The device key, the interface path's hash and the pin id, up to the first missing node.
size_t NodePathKeys(const DeviceNode* device, const InterfaceNode* iface, const PinNode* pin, uint32_t parts[3]) {
    if (device == nullptr) return 0;
    parts[0] = device->key;
    if (iface == nullptr) return 1;
    parts[1] = KeyHash(iface->Path());
    if (pin == nullptr) return 2;
    parts[2] = pin->pinId;
    return 3;
}

// Load and save both walk a table of these through the member pointers, so a new row is read and
// written alike.
struct DeviceValue {
    const char* name;
    uint32_t DeviceNode::*field;
};

constexpr DeviceValue kDeviceValues[] = {
    {"KernelBuffers", &DeviceNode::kernelBuffers}, {"BufferPosition", &DeviceNode::bufferPosition},
    {"LtcyIn", &DeviceNode::ltcyIn},               {"LtcyOut", &DeviceNode::ltcyOut},
    {"BufferSize", &DeviceNode::bufferSize},
};

struct NodePath {
    DeviceNode* device = nullptr;
    InterfaceNode* iface = nullptr;
    PinNode* pin = nullptr;
};

NodePath PathOf(NodeHeader* node) {
    NodePath path;
    path.device = DeviceOf(node);
    path.iface = InterfaceOf(node);
    if (node->level == kLevelPin) path.pin = static_cast<PinNode*>(node);
    return path;
}

void AccessGlobals(SettingsAccess access) {
    GlobalValues& globals = Globals();
    struct Value {
        const char* name;
        uint32_t* data;
    };
    const Value reads[] = {{"Flags", &globals.flags}, {"SampleRate", &globals.sampleRate}, {"WndPos", &globals.wndPos}};
    const Value writes[] = {{"WndPos", &globals.wndPos}, {"Flags", &globals.flags}, {"SampleRate", &globals.sampleRate}};
    for (const Value& value : access == SettingsAccess::Read ? reads : writes) {
        AccessSettingsKey(nullptr, nullptr, nullptr, value.name, value.data, access);
    }
}

void AccessKey(const char* path, bool create, const char* valueName, uint32_t* data, SettingsAccess access) {
    win::HKEY key = nullptr;
    // RegCreateKeyExA opens a key that exists and makes one that does not; RegOpenKeyExA fails on
    // a missing key, which ends the access with *data untouched.
    win::LONG opened = create ? win::RegCreateKeyExA(win::HKEY_CURRENT_USER, path, 0, nullptr, 0, win::KEY_ALL_ACCESS,
                                                     nullptr, &key, nullptr)
                              : win::RegOpenKeyExA(win::HKEY_CURRENT_USER, path, 0, win::KEY_ALL_ACCESS, &key);
    if (opened != win::ERROR_SUCCESS) return;
    Apply(key, valueName, data, access);
    win::RegCloseKey(key);
}

}  // namespace

void SettingsKeyPath(const char* hostPart, const DeviceNode* device, const InterfaceNode* iface, const PinNode* pin,
                     char* out, size_t size) {
    int written = std::snprintf(out, size, "%s\\%s", kSettingsRoot, hostPart);
    char digits[9];
    uint32_t parts[3];
    size_t count = NodePathKeys(device, iface, pin, parts);
    // snprintf returns the length it wanted, so a result of size or more means the path was cut
    // and no further part may be added. A device key of 0x1A adds a backslash and 0000001A.
    for (size_t i = 0; i < count && written > 0 && static_cast<size_t>(written) < size; ++i) {
        HexText(parts[i], digits);
        written += std::snprintf(out + written, size - static_cast<size_t>(written), "\\%s", digits);
    }
}

void AccessSettingsKey(const DeviceNode* device, const InterfaceNode* iface, const PinNode* pin,
                       const char* valueName, uint32_t* data, SettingsAccess access) {
    char path[kKeyPathSize];
    // The Defaults key is made if missing, on reads too. A configuration tool stops here, so it
    // neither reads nor writes a host key.
    if (access == SettingsAccess::Read || ConfigOnly()) {
        SettingsKeyPath(kDefaultsPart, device, iface, pin, path, sizeof path);
        AccessKey(path, true, valueName, data, access);
        if (ConfigOnly()) return;
    }
    char host[9];
    HexText(HostKey(), host);
    SettingsKeyPath(host, device, iface, pin, path, sizeof path);
    // A read opens without creating: with no host key, the value taken from Defaults stands.
    AccessKey(path, access == SettingsAccess::Write, valueName, data, access);
}

void LoadNodeSettings(NodeHeader* node) {
    if (node == nullptr) {
        if (!ReadSuppressed()) AccessGlobals(SettingsAccess::Read);
        return;
    }
    NodePath path = PathOf(node);
    uint32_t old = node->flags;
    uint32_t stored = old;
    if (!ReadSuppressed()) AccessSettingsKey(path.device, path.iface, path.pin, "Flags", &stored, SettingsAccess::Read);
    // kRealtime is carried over from the old flags before the mask and kInstanceAvailable after
    // it, so the mask cannot drop the latter. With reads suppressed, stored still holds the old
    // flags, and they are masked all the same.
    node->flags = ((stored | (old & kRealtime)) & kLoadFlagsMask) | (old & kInstanceAvailable);
    if (node->level != kLevelDevice || ReadSuppressed()) return;
    for (const DeviceValue& value : kDeviceValues) {
        AccessSettingsKey(path.device, nullptr, nullptr, value.name, &(path.device->*value.field), SettingsAccess::Read);
    }
}

void SaveNodeSettings(NodeHeader* node) {
    if (node == nullptr) {
        AccessGlobals(SettingsAccess::Write);
        return;
    }
    NodePath path = PathOf(node);
    // The mask works on a copy, so saving leaves the node's own flags as they are.
    uint32_t flags = node->flags & kSaveFlagsMask;
    AccessSettingsKey(path.device, path.iface, path.pin, "Flags", &flags, SettingsAccess::Write);
    if (node->level != kLevelDevice) return;
    for (const DeviceValue& value : kDeviceValues) {
        AccessSettingsKey(path.device, nullptr, nullptr, value.name, &(path.device->*value.field), SettingsAccess::Write);
    }
}

// Each byte is XORed into the low 8 bits, then the word is rotated right by (low - byte) mod 32,
// taken before the XOR. For "A" (0x41), n is 0xBF % 32 = 31 and 0x41 turns into 0x82. Interface
// keys are named by this hash, so changing it would lose sight of saved settings. Null and empty
// text give 0.
uint32_t KeyHash(const char* text) {
    uint32_t h = 0;
    for (const char* c = text; c != nullptr && *c != 0; ++c) {
        uint8_t byte = static_cast<uint8_t>(*c);
        uint8_t low = static_cast<uint8_t>(h & 0xFF);
        unsigned n = static_cast<uint8_t>(low - byte) % 32;
        h = (h & ~0xFFu) | static_cast<uint8_t>(low ^ byte);
        // A rotation by 0 is left out because shifting a 32-bit value by 32 is undefined.
        if (n != 0) h = (h >> n) | (h << (32 - n));
    }
    return h;
}

void HexText(uint32_t value, char out[9]) {
    for (int i = 0; i < 8; ++i) out[i] = kHexDigits[(value >> (28 - 4 * i)) & 0xF];
    out[8] = 0;
}

// The buffer needs 12 bytes for the longest result, -2147483648 and its terminator.
char* DecimalText(int32_t value, char* out) {
    int written = std::sprintf(out, "%d", static_cast<int>(value));
    return out + written;
}

bool ParseGuidBytes(const char* text, uint8_t out[16]) {
    // The first three GUID fields are stored little-endian, so their text bytes are reversed: in a
    // GUID that starts with 12345678, 0x12 goes to out[3] and 0x78 to out[0].
    static constexpr int kPlace[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    const char* c = text;
    for (int j = 0; j < 16; ++j) {
        while (c != nullptr && *c != 0 && (HexValue(c[0]) < 0 || HexValue(c[1]) < 0)) ++c;
        if (c == nullptr || *c == 0) return false;
        out[kPlace[j]] = static_cast<uint8_t>(HexValue(c[0]) * 16 + HexValue(c[1]));
        c += 2;
    }
    return true;
}

void ColourFromText(const char* text, uint32_t* colour) {
    if (text == nullptr || *text == 0) return;
    uint32_t value = 0;
    for (int i = 0; i < 8 && HexValue(text[i]) >= 0; ++i) value = value * 16 + static_cast<uint32_t>(HexValue(text[i]));
    *colour = value;
}

}  // namespace dravik
