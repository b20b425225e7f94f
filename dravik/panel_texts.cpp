/*
 * Turns device tree nodes and slider positions into what the panel shows. Pin facts are reached
 * through AnyPinBelow, which walks from a device, interface or pin down to its pins, so the same
 * status and tip code serves all three levels. StatusOf applies an ordered rule table to those
 * pins, StatusText words the result, and NodeInfoTip puts that text under the node's own details.
 * The two slider functions stand apart and are inverses of each other at the slider's steps.
 */
#include "dravik/panel_texts.h"

#include <cstring>

#include "dravik/panel_resources.h"

namespace dravik {
namespace {

// These limits are the sizes at slider positions 0 and 40: 8 << 3 = 64 and 8 << 8 = 2048.
constexpr int32_t kMinSize = 64;
constexpr int32_t kMaxSize = 2048;

// Gives one decimal, cut and not rounded, and none for whole kilohertz: 44100 becomes 44.1 and
// 48000 becomes 48.
std::string Kilohertz(uint32_t rate) {
    std::string text = std::to_string(rate / 1000);
    if (rate % 1000 != 0) text += "." + std::to_string(rate % 1000 / 100);
    return text;
}

bool Known(const char* text) { return text != nullptr && text[0] != 0; }

// Calls visit(pin) for the pins below the node (the pin itself for a pin) until it answers true.
template <typename Visit>
bool AnyPinBelow(const NodeHeader* node, Visit visit) {
    if (node == nullptr) return false;
    if (node->level == kLevelPin) return visit(static_cast<const PinNode*>(node));
    if (node->level == kLevelInterface) {
        for (const PinNode* pin = static_cast<const InterfaceNode*>(node)->FirstPin(); pin != nullptr; pin = pin->Next()) {
            if (visit(pin)) return true;
        }
        return false;
    }
    // A node that is neither pin nor interface is taken to be a device, so a new level would need
    // its own branch before this cast.
    for (const InterfaceNode* iface = static_cast<const DeviceNode*>(node)->FirstInterface(); iface != nullptr;
         iface = iface->Next()) {
        // A true answer is passed up at once, which ends the walk over the remaining interfaces
        // too.
        if (AnyPinBelow(iface, visit)) return true;
    }
    return false;
}

// The single pin below a device or interface, or null.
const PinNode* OnlyPinBelow(const NodeHeader* node) {
    const PinNode* only = nullptr;
    int count = 0;
    AnyPinBelow(node, [&](const PinNode* pin) {
        only = pin;
        // Answering true at the second pin stops the walk early, as the exact count no longer
        // matters.
        return ++count > 1;
    });
    return count == 1 ? only : nullptr;
}

// Selection must hold along the whole path; the availability and open bits live on the pin.
bool PathSelected(const PinNode* pin) {
    // The AND of all three flag words keeps kSelected only if pin, interface and device each have
    // it. A pin without both parents counts as not selected.
    return pin->device != nullptr && pin->interface != nullptr &&
           (pin->flags & pin->interface->flags & pin->device->flags & kSelected) != 0;
}

using StatusRule = bool (*)(const PinNode*);

struct StatusEntry {
    StatusRule holds;
    int32_t image;
};

// Order decides: the first rule that some pin meets wins. An open pin therefore outranks a
// selected one, and image 4 is reached only when no pin that counts has an available instance.
const StatusEntry kStatusRules[] = {
    {[](const PinNode* p) { return (p->flags & kOpenSucceeded) != 0; }, 5},
    {[](const PinNode* p) {
         return PathSelected(p) && (p->flags & kInstanceAvailable) != 0 && (p->flags & kOpenFailed) == 0;
     },
     3},
    {[](const PinNode* p) {
         return PathSelected(p) && (p->flags & kInstanceAvailable) != 0 && (p->flags & kOpenFailed) != 0;
     },
     6},
    {[](const PinNode* p) { return (p->flags & kInstanceAvailable) != 0; }, 1},
    {[](const PinNode* p) { return PathSelected(p); }, 4},
};

}  // namespace

// The low three bits pick the step within an octave and the rest pick the octave. Position 13
// gives (5 + 8) << (1 + 3) = 208.
int32_t BufferSizeAtPosition(int32_t position) {
    if (position < 0) position = 0;
    if (position > kBufferSliderMax) position = kBufferSliderMax;
    return ((position & 7) + 8) << ((position >> 3) + 3);
}

// A size between two steps goes to the lower one. For 200 the top bit is 7, so the result is 8 * 1
// + (12 & 7) = 12, which stands for 192.
int32_t PositionOfBufferSize(int32_t size) {
    if (size < kMinSize) size = kMinSize;
    if (size > kMaxSize) size = kMaxSize;
    int32_t log2 = 0;
    while ((size >> (log2 + 1)) != 0) ++log2;
    return 8 * (log2 - 6) + ((size >> (log2 - 3)) & 7);
}

std::string PinDescription(const PinNode& pin) {
    std::string text = LoadPanelString(pin.dataFlow == kDataFlowRender ? kStrOut : kStrIn);
    text += std::to_string(pin.channels) + "x " + Kilohertz(pin.lowRate);
    if (pin.highRate != pin.lowRate) text += "-" + Kilohertz(pin.highRate);
    return text + "kHz, " + std::to_string(pin.bits) + "Bits";
}

std::string DeviceItemText(const DeviceNode& device) {
    const char* name = Known(device.name) ? device.name : "";
    if (std::strncmp(name, "USB", 3) == 0 && Known(device.location) && Known(device.service) &&
        std::strcmp(device.service, "usbaudio") == 0) {
        return device.location;
    }
    return name;
}

// Each rule is tried on all pins below the node before the next rule, so one open pin marks its
// whole device as open even when an idle pin comes first.
NodeStatus StatusOf(const NodeHeader* node) {
    for (const StatusEntry& rule : kStatusRules) {
        const PinNode* decided = nullptr;
        AnyPinBelow(node, [&](const PinNode* pin) {
            // A pin without channels never decides the status.
            if (pin->channels == 0 || !rule.holds(pin)) return false;
            decided = pin;
            return true;
        });
        if (decided != nullptr) return NodeStatus{rule.image, decided};
    }
    // Also the answer for a null node or one without pins.
    return NodeStatus{2, nullptr};
}

std::string StatusText(const NodeHeader* node) {
    NodeStatus status = StatusOf(node);
    switch (status.image) {
        case 1:
        case 3: return LoadPanelString(kStrIdle);
        case 2:
        case 4: return LoadPanelString(kStrUnavailable);
        case 5: {
            std::string text = LoadPanelString(kStrActive);
            if (status.pin != nullptr && status.pin->Realtime()) text += LoadPanelString(kStrPolling);
            return text;
        }
        default: break;
    }
    // Reached for image 6. Only a pin has an open result of its own, so devices and interfaces get
    // the text without the number.
    std::string text = LoadPanelString(kStrBeyondLogic);
    if (node != nullptr && node->level == kLevelPin) {
        text += "\n#" + std::to_string(static_cast<const PinNode*>(node)->openResult);
    }
    return text;
}

std::string NodeInfoTip(const NodeHeader* node) {
    if (node == nullptr) return {};
    const char* end = "\r\n";
    std::string tip;
    if (node->level == kLevelDevice) {
        const auto* device = static_cast<const DeviceNode*>(node);
        tip = std::string(LoadPanelString(kStrDevice)) + end + LoadPanelString(kStrVendor);
        if (Known(device->manufacturer)) tip += std::string(device->manufacturer) + " ";
        if (Known(device->service)) tip += std::string("(") + device->service + ")";
        tip += std::string(end) + LoadPanelString(kStrLocation);
        if (Known(device->location)) tip += device->location;
        tip += end;
    } else if (node->level == kLevelInterface) {
        tip = std::string(LoadPanelString(kStrInterface)) + end;
    } else {
        const auto* pin = static_cast<const PinNode*>(node);
        tip = std::string(LoadPanelString(kStrPin)) + end;
        if (Known(pin->name)) tip += std::string(LoadPanelString(kStrName)) + "\"" + pin->name + "\"" + end;
    }
    if (node->level != kLevelPin) {
        // The format line appears only when exactly one pin lies below, as it could not speak for
        // several.
        if (const PinNode* only = OnlyPinBelow(node)) tip += PinDescription(*only) + end;
    }
    return tip + LoadPanelString(kStrStatus) + StatusText(node);
}

}  // namespace dravik
