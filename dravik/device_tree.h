// The device tree: device → interface (filter) → pin nodes, carved from one arena per rescan,
// its default selection, and the numbering and naming of the ASIO channels of the open pins.
#ifndef DRAVIK_DEVICE_TREE_H
#define DRAVIK_DEVICE_TREE_H

#include <cstddef>
#include <cstdint>

#include "platform/ks/ks.h"

namespace dravik {

struct QuirkEntry;

constexpr uint32_t kSelected = 0x80000000u;
constexpr uint32_t kInstanceAvailable = 0x40000000u;
constexpr uint32_t kOpenFailed = 0x20000000u;
constexpr uint32_t kOpenSucceeded = 0x10000000u;
constexpr uint32_t kAllowPullMode = 0x00200000u;
constexpr uint32_t kRealtime = 0x00080000u;
constexpr uint32_t kForce16Bit = 0x00040000u;
constexpr uint32_t kAlwaysResample = 0x00020000u;
constexpr uint32_t kHardwareBuffer = 0x00010000u;
constexpr uint32_t kOpenBits = kOpenFailed | kOpenSucceeded;
constexpr uint32_t kNoIntersection = 0x10000u;  // PinNode::openFlags

constexpr uint32_t kLevelDevice = 0;
constexpr uint32_t kLevelInterface = 1;
constexpr uint32_t kLevelPin = 2;

constexpr uint32_t kDataFlowRender = 1;  // flows into the pin
constexpr uint32_t kDataFlowCapture = 2;

constexpr size_t kNameBytes = 260;          // names read from the device: 259 characters
constexpr size_t kChannelNameBytes = 28;    // 27 characters
constexpr size_t kDetailPathBytes = 265 - 4;
constexpr size_t kMaxOpenPins = 256;

// The leading part every node shares; `level` tells which node it is.
struct NodeHeader {
    NodeHeader* prev;
    NodeHeader* next;
    NodeHeader* child;  // first interface / first pin / null
    void* treeItem;
    uint32_t level;
    uint32_t flags;
};

struct InterfaceNode;
struct PinNode;

struct DeviceNode : NodeHeader {
    win::SP_DEVINFO_DATA info;
    char* name;
    char* manufacturer;
    char* service;
    char* location;
    char* hardwareId;
    char enumerator[4];  // only names up to three characters arrive
    uint32_t kernelBuffers;
    uint32_t bufferPosition;  // milliseconds
    uint32_t ltcyIn;          // frames
    uint32_t ltcyOut;
    uint32_t bufferSize;
    uint32_t key;
    const QuirkEntry* quirk;

    DeviceNode* Next() const { return static_cast<DeviceNode*>(next); }
    InterfaceNode* FirstInterface() const;
};

struct InterfaceNode : NodeHeader {
    win::SP_DEVICE_INTERFACE_DATA data;
    win::SP_DEVICE_INTERFACE_DATA alias;
    char* friendlyName;
    win::SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail;  // the device path follows the size field
    win::HANDLE filter;                              // INVALID_HANDLE_VALUE when closed
    uint32_t pinTypes;
    uint32_t positionOffset;
    uint32_t topology;  // kTopologyAdc | kTopologyDac | kTopologyOther
    DeviceNode* device;

    InterfaceNode* Next() const { return static_cast<InterfaceNode*>(next); }
    PinNode* FirstPin() const;
    const char* Path() const { return detail != nullptr ? detail->DevicePath : ""; }
};

constexpr uint32_t kTopologyAdc = 1;
constexpr uint32_t kTopologyDac = 2;
constexpr uint32_t kTopologyOther = 4;

struct PinNode : NodeHeader {
    uint32_t pinId;
    win::GUID majorFormat;
    win::GUID subFormat;
    win::GUID specifier;
    win::OVERLAPPED overlapped;
    DeviceNode* device;
    InterfaceNode* interface;
    win::HANDLE handle;  // INVALID_HANDLE_VALUE when closed
    uint32_t* bufferPosition;
    uint32_t* positionOffset;
    char* name;  // pin name property, or null
    uint32_t streamState;
    uint32_t possibleInstances;
    uint32_t currentInstances;
    uint32_t dataFlow;
    uint32_t channels;
    uint32_t bits;
    uint32_t lowRate;
    uint32_t highRate;
    uint32_t modeFlags;
    uint32_t kernelBuffers;
    uint32_t firstChannel;
    char channelName[kChannelNameBytes];
    uint16_t openResult;
    uint32_t openFlags;  // kNoIntersection

    PinNode* Next() const { return static_cast<PinNode*>(next); }
    bool Realtime() const { return (modeFlags & kRealtime) != 0; }
};

inline InterfaceNode* DeviceNode::FirstInterface() const { return static_cast<InterfaceNode*>(child); }
inline PinNode* InterfaceNode::FirstPin() const { return static_cast<PinNode*>(child); }

// The device (and interface) a node belongs to; null for a null node or a node of another level.
DeviceNode* DeviceOf(NodeHeader* node);
InterfaceNode* InterfaceOf(NodeHeader* node);

// One region of 1 MiB mapped below 4 GiB where the system allows it, so a text's 32-bit value
// can stand for its address. Nodes and texts of one rescan live until the next Reset.
class NodeArena {
public:
    static constexpr size_t kSize = size_t{1} << 20;

    NodeArena();
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    void Reset();
    // Zero-filled, 8-byte aligned; null when the arena is full.
    void* Allocate(size_t size);
    // A copy of at most `limit` bytes of text (cut there), terminated, 4-byte aligned; null when full.
    char* CopyText(const char* text, size_t limit);
    size_t Top() const { return top_; }
    void GiveBack(size_t top);
    bool Empty() const { return top_ == 0; }
    // The address as 32 bits, or 0 when it lies above 4 GiB or is null.
    uint32_t AddressOf(const void* address) const;

private:
    unsigned char* base_;
    size_t top_ = 0;
};

NodeArena& Arena();

using TreeVisitor = int (*)(DeviceNode*, InterfaceNode*, PinNode*, void*);

void RescanDevices();
void EnumerateKsDevices();
// Visits every pin in list order; returns the last visitor result (0 without pins).
int WalkTree(TreeVisitor visitor, void* user);

DeviceNode* FirstDevice();
// The enumeration installs the list it built.
void SetFirstDevice(DeviceNode* device);
DeviceNode* FindDevice(int device);
InterfaceNode* FindInterface(int device, int interface);
PinNode* FindPin(int device, int interface, int pin);

// "Microsoft UAA" → "UAA", "High Definition Audio" → "HDA", " (WDM)" and " (WAVE)" dropped,
// while the name is at least 40 characters long.
void ShortenName(char* name);

// Key of a device from its hardware id hash against the devices before it in the list.
uint32_t DeviceKey(uint32_t hash, const DeviceNode* firstDevice, const DeviceNode* self);

void SelectDefaults();

struct OpenPinList {
    PinNode* pins[kMaxOpenPins];
    uint32_t count;
    uint32_t standardRender;
    uint32_t realtimeRender;
    uint32_t standardCapture;
    uint32_t realtimeCapture;
    uint32_t renderPins;
    uint32_t capturePins;
    uint32_t inputChannels;
    uint32_t outputChannels;
    uint32_t windowLow;
    uint32_t windowHigh;
    uint32_t preferredBufferSize;
    uint32_t largestKernelBuffers;
    bool resampling;

    // Window low 0, high all ones, counters, list and preferred size 0, kernel buffers 2.
    void Reset();
};

OpenPinList& OpenPins();

// Appends the open pins (capture first unless disabled, then render) and numbers their channels.
void NumberChannels(bool inputsDisabled);

// Writes "<pin channel name> <n>" or "Not Connected <n>"; returns the channel group (-1 unconnected).
int32_t ChannelName(int channel, bool isInput, char* name, size_t size);

using RescanCallback = int (*)(void*);
void SetRescanCallback(RescanCallback callback, void* user);
bool RescanUnderWay();

}  // namespace dravik

#endif
