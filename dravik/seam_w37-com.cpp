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
int WalkTree(TreeVisitor, void*) { return 0; }
DeviceNode* FindDevice(int) { return nullptr; }
InterfaceNode* FindInterface(int, int) { return nullptr; }
PinNode* FindPin(int, int, int) { return nullptr; }
DeviceNode* DeviceOf(NodeHeader*) { return nullptr; }
InterfaceNode* InterfaceOf(NodeHeader*) { return nullptr; }

void OpenPinList::Reset() {
    count = inputChannels = outputChannels = preferredBufferSize = windowLow = 0;
    windowHigh = 0xFFFFFFFFu;
}
OpenPinList& OpenPins() {
    static OpenPinList list{};
    return list;
}
void NumberChannels(bool) {}
int32_t ChannelName(int channel, bool, char* name, size_t size) {
    std::snprintf(name, size, "%s %d", "Not Connected", channel + 1);
    return -1;
}
void SetRescanCallback(RescanCallback, void*) {}
bool RescanUnderWay() { return false; }

}  // namespace dravik
