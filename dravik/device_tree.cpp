/*
 * Owns the memory and the links of the device tree and rebuilds it on a rescan. Nodes and their
 * texts come from one arena, which hands out space by moving a top offset and frees it only by
 * lowering that offset, so pointers into the tree last no longer than the arena's current
 * contents. The Find functions, DeviceOf, InterfaceOf and WalkTree navigate the tree.
 * RescanDevices holds the driver lock while it enumerates, loads settings, selects defaults and
 * calls the registered callback, in that order, and starts over as long as the callback returns
 * nonzero.
 */
#include "dravik/device_tree.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>

#include "dravik/process_state.h"
#include "dravik/settings.h"

namespace dravik {
namespace {

DeviceNode* firstDevice = nullptr;
RescanCallback rescanCallback = nullptr;
void* rescanUser = nullptr;
std::atomic<int> rescansUnderWay{0};

// The block should lie below 4 GB so that AddressOf can express its addresses in 32 bits. That is
// a preference only: if the low mapping fails, memory anywhere is accepted, and null is returned
// only when both attempts fail.
void* MapLow(size_t size) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(MAP_32BIT)
    void* low = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags | MAP_32BIT, -1, 0);
#else
    // Without MAP_FIXED the address is just a hint, so the kernel may place the block elsewhere
    // and no existing mapping is replaced.
    void* low = ::mmap(reinterpret_cast<void*>(uintptr_t{0x10000000}), size, PROT_READ | PROT_WRITE, flags, -1, 0);
#endif
    if (low != MAP_FAILED) return low;
    void* any = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    return any == MAP_FAILED ? nullptr : any;
}

// The start of a UTF-8 character at or before `cut`.
size_t CharacterBoundary(const char* text, size_t cut) {
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace

NodeArena::NodeArena() : base_(static_cast<unsigned char*>(MapLow(kSize))) {}

NodeArena::~NodeArena() {
    if (base_ != nullptr) ::munmap(base_, kSize);
}

// The memory stays mapped and is handed out again, so node pointers obtained earlier must not be
// used after this.
void NodeArena::Reset() { top_ = 0; }

void* NodeArena::Allocate(size_t size) {
    // Rounds up to a multiple of 8: a top of 13 gives a start of 16.
    size_t start = (top_ + 7) & ~size_t{7};
    // Comparing with the space left, instead of adding size to start, keeps a huge size from
    // wrapping round.
    if (base_ == nullptr || start > kSize || size > kSize - start) return nullptr;
    top_ = start + size;
    // Space reused after Reset or GiveBack still holds old bytes; clearing it makes links and
    // flags start at zero.
    std::memset(base_ + start, 0, size);
    return base_ + start;
}

char* NodeArena::CopyText(const char* text, size_t limit) {
    if (text == nullptr) return nullptr;
    size_t length = ::strnlen(text, limit);
    // A cut must not split a UTF-8 character. With limit 2, the bytes 61 C3 A9 would be cut before
    // A9, a continuation byte, so the length drops to 1 and only 61 is copied.
    if (length == limit && text[length] != 0) length = CharacterBoundary(text, length);
    size_t start = (top_ + 3) & ~size_t{3};
    if (base_ == nullptr || start > kSize || length + 1 > kSize - start) return nullptr;
    top_ = start + length + 1;
    char* copy = reinterpret_cast<char*>(base_ + start);
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void NodeArena::GiveBack(size_t top) {
    // Drops everything allocated since top was noted; a value above the current top is ignored.
    if (top <= top_) top_ = top;
}

uint32_t NodeArena::AddressOf(const void* address) const {
    auto value = reinterpret_cast<uintptr_t>(address);
    // Zero means that the address does not fit in 32 bits.
    return value > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(value);
}

NodeArena& Arena() {
    static NodeArena arena;
    return arena;
}

void SetFirstDevice(DeviceNode* device) { firstDevice = device; }

// An empty arena hides firstDevice, which may still point at a node from before a Reset.
DeviceNode* FirstDevice() { return Arena().Empty() ? nullptr : firstDevice; }

// Indexes count from zero along the list; a negative index or one past the end gives null.
DeviceNode* FindDevice(int device) {
    if (device < 0) return nullptr;
    DeviceNode* node = FirstDevice();
    for (; node != nullptr && device > 0; --device) node = node->Next();
    return node;
}

InterfaceNode* FindInterface(int device, int interface) {
    DeviceNode* owner = FindDevice(device);
    if (owner == nullptr || interface < 0) return nullptr;
    InterfaceNode* node = owner->FirstInterface();
    for (; node != nullptr && interface > 0; --interface) node = node->Next();
    return node;
}

PinNode* FindPin(int device, int interface, int pin) {
    InterfaceNode* owner = FindInterface(device, interface);
    if (owner == nullptr || pin < 0) return nullptr;
    PinNode* node = owner->FirstPin();
    for (; node != nullptr && pin > 0; --pin) node = node->Next();
    return node;
}

DeviceNode* DeviceOf(NodeHeader* node) {
    if (node == nullptr) return nullptr;
    // The level tells which type the header belongs to, so it must be set correctly before these
    // casts are valid.
    switch (node->level) {
        case kLevelDevice: return static_cast<DeviceNode*>(node);
        case kLevelInterface: return static_cast<InterfaceNode*>(node)->device;
        case kLevelPin: return static_cast<PinNode*>(node)->device;
        default: return nullptr;
    }
}

InterfaceNode* InterfaceOf(NodeHeader* node) {
    if (node == nullptr) return nullptr;
    switch (node->level) {
        case kLevelInterface: return static_cast<InterfaceNode*>(node);
        case kLevelPin: return static_cast<PinNode*>(node)->interface;
        default: return nullptr;
    }
}

int WalkTree(TreeVisitor visitor, void* user) {
    int result = 0;
    for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next()) {
        for (InterfaceNode* interface = device->FirstInterface(); interface != nullptr; interface = interface->Next()) {
            for (PinNode* pin = interface->FirstPin(); pin != nullptr; pin = pin->Next()) {
                // The visitor cannot end the walk early: each result overwrites the one before, so
                // the caller gets that of the last pin, or 0 without pins.
                result = visitor(device, interface, pin, user);
            }
        }
    }
    return result;
}

void ShortenName(char* name) {
    static const struct {
        const char* pattern;
        const char* replacement;
    } kPairs[] = {
        {"Microsoft UAA", "UAA"}, {"High Definition Audio", "HDA"}, {" (WDM)", ""}, {" (WAVE)", ""}};
    if (name == nullptr) return;
    for (const auto& pair : kPairs) {
        size_t length = std::strlen(name);
        // The length is measured again for each pair, so shortening stops once the name is under
        // 40 bytes. A 45-byte name that loses 10 to the first pair ends at 35 and keeps the rest.
        if (length < 40) return;
        size_t patternLength = std::strlen(pair.pattern);
        if (patternLength > length) return;
        char* found = std::strstr(name, pair.pattern);
        if (found == nullptr) continue;
        size_t replacementLength = std::strlen(pair.replacement);
        std::memcpy(found, pair.replacement, replacementLength);
        // No replacement is longer than its pattern, so the tail is still intact here. It overlaps
        // its destination, hence memmove, and the extra byte moves the terminator.
        std::memmove(found + replacementLength, found + patternLength, std::strlen(found + patternLength) + 1);
    }
}

uint32_t DeviceKey(uint32_t hash, const DeviceNode* first, const DeviceNode* before) {
    uint32_t key = hash;
    const DeviceNode* device = first;
    while (device != nullptr) {
        if (device->key == key) {
            if (device == before) break;
            ++key;
            // The raised key may match a device already passed, so the search restarts. With 100
            // and 101 taken ahead of before, hash 100 becomes 101, then 102.
            device = first;
            continue;
        }
        if (device == before) break;
        device = device->Next();
    }
    return key;
}

void RescanDevices() {
    DriverLockGuard hold;
    int again = 0;
    do {
        EnumerateKsDevices();
        LoadNodeSettings(nullptr);
        SelectDefaults();
        // The count covers only the callback, so RescanUnderWay is false during the enumeration
        // itself.
        ++rescansUnderWay;
        again = rescanCallback != nullptr ? rescanCallback(rescanUser) : 0;
        --rescansUnderWay;
    } while (again != 0);
}

void SetRescanCallback(RescanCallback callback, void* user) {
    rescanCallback = callback;
    rescanUser = user;
}

bool RescanUnderWay() { return rescansUnderWay > 0; }

}  // namespace dravik
