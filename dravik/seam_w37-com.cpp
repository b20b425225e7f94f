// Link stand-ins for the device tree until its definitions arrive.
#include <cstdio>

#include "dravik/device_tree.h"

namespace dravik {

NodeArena::NodeArena() : base_(nullptr) {}
NodeArena::~NodeArena() = default;
uint32_t NodeArena::AddressOf(const void*) const { return 0; }
NodeArena& Arena() {
    static NodeArena arena;
    return arena;
}

void RescanDevices() {}
// Returns 0 without calling the visitor.
int WalkTree(TreeVisitor, void*) { return 0; }
DeviceNode* FindDevice(int) { return nullptr; }
InterfaceNode* FindInterface(int, int) { return nullptr; }
PinNode* FindPin(int, int, int) { return nullptr; }
// The level decides which node type the cast goes to, so it must match the object's real type; a
// level that is neither device nor interface is taken for a pin.
DeviceNode* DeviceOf(NodeHeader* node) {
    if (node == nullptr) return nullptr;
    if (node->level == kLevelDevice) return static_cast<DeviceNode*>(node);
    if (node->level == kLevelInterface) return static_cast<InterfaceNode*>(node)->device;
    return static_cast<PinNode*>(node)->device;
}
InterfaceNode* InterfaceOf(NodeHeader* node) {
    if (node == nullptr || node->level == kLevelDevice) return nullptr;
    if (node->level == kLevelInterface) return static_cast<InterfaceNode*>(node);
    return static_cast<PinNode*>(node)->interface;
}

// The window starts at its widest, 0 to 0xFFFFFFFF, so that it excludes no rate.
void OpenPinList::Reset() {
    count = inputChannels = outputChannels = preferredBufferSize = windowLow = 0;
    windowHigh = 0xFFFFFFFFu;
}
OpenPinList& OpenPins() {
    static OpenPinList list{};
    return list;
}
void NumberChannels(bool) {}
// Channels count from 0 but names from 1, so channel 0 becomes "Not Connected 1"; snprintf cuts
// the text to size.
int32_t ChannelName(int channel, bool, char* name, size_t size) {
    std::snprintf(name, size, "%s %d", "Not Connected", channel + 1);
    return -1;
}
void SetRescanCallback(RescanCallback, void*) {}
bool RescanUnderWay() { return false; }

}  // namespace dravik
