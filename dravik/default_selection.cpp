/*
 * Decides which pins, interfaces and devices carry kSelected when the loaded settings leave the
 * choice empty or ambiguous. SelectDefaults walks the list from FirstDevice twice: the first pass
 * loads the pin settings and settles the pins of each interface, the second loads the device
 * settings and picks interfaces by channel count where none is selected yet. If no device is
 * selected after that, one is chosen by the shape of its tree. Better ranks the pins for the pin
 * and interface choices, and the results are kept only in the nodes' flags.
 */
#include "dravik/device_tree.h"
#include "dravik/settings.h"

namespace dravik {
namespace {

// Whether the candidate pin is a better default than the current one of its direction.
bool Better(const PinNode* candidate, const PinNode* current) {
    // The first pin of a direction is taken whatever its rate; the 44100 limit applies only to a
    // pin that would replace another.
    if (current == nullptr) return true;
    if (candidate->highRate < 44100) return false;
    // Channels outrank bits, and bits outrank rate: 8 channels at 16 bits beat 2 channels at 24
    // bits.
    if (candidate->channels != current->channels) return candidate->channels > current->channels;
    if (candidate->bits != current->bits) return candidate->bits > current->bits;
    if (candidate->highRate != current->highRate) return candidate->highRate > current->highRate;
    // With all else equal the pin reaching down to the lower rate wins, and a full tie goes to the
    // later pin.
    return candidate->lowRate <= current->lowRate;
}

PinNode* BestPin(const InterfaceNode* interface, uint32_t dataFlow) {
    PinNode* best = nullptr;
    for (PinNode* pin = interface->FirstPin(); pin != nullptr; pin = pin->Next()) {
        if (pin->dataFlow == dataFlow && Better(pin, best)) best = pin;
    }
    return best;
}

PinNode* BestDevicePin(const DeviceNode* device, uint32_t dataFlow) {
    PinNode* best = nullptr;
    for (InterfaceNode* interface = device->FirstInterface(); interface != nullptr; interface = interface->Next()) {
        for (PinNode* pin = interface->FirstPin(); pin != nullptr; pin = pin->Next()) {
            if (pin->dataFlow == dataFlow && Better(pin, best)) best = pin;
        }
    }
    return best;
}

bool Selected(const NodeHeader* node) { return (node->flags & kSelected) != 0; }

void SelectPins(InterfaceNode* interface) {
    int render = 0;
    int capture = 0;
    for (PinNode* pin = interface->FirstPin(); pin != nullptr; pin = pin->Next()) {
        if (!Selected(pin)) continue;
        if (pin->dataFlow == kDataFlowRender) ++render;
        if (pin->dataFlow == kDataFlowCapture) ++capture;
    }
    // A selection of at most one pin per direction, and at least one in total, is kept. Two render
    // pins, or no pin at all, cause both directions to be chosen afresh.
    if (render <= 1 && capture <= 1 && render + capture >= 1) return;
    PinNode* bestRender = BestPin(interface, kDataFlowRender);
    PinNode* bestCapture = BestPin(interface, kDataFlowCapture);
    for (PinNode* pin = interface->FirstPin(); pin != nullptr; pin = pin->Next()) {
        if (pin == bestRender || pin == bestCapture) pin->flags |= kSelected;
        else pin->flags &= ~kSelected;
    }
}

// An interface with no pins or with several gives false; only a lone pin that differs from the
// given one counts.
bool SinglePinOtherThan(const InterfaceNode* interface, const PinNode* pin) {
    PinNode* first = interface->FirstPin();
    return first != nullptr && first->next == nullptr && first != pin;
}

// Selects the interfaces whose best pin has the device's largest channel count.
void SelectInterfaces(DeviceNode* device) {
    uint32_t largestRender = 0;
    uint32_t largestCapture = 0;
    for (InterfaceNode* interface = device->FirstInterface(); interface != nullptr; interface = interface->Next()) {
        PinNode* render = BestPin(interface, kDataFlowRender);
        if (render != nullptr) {
            if (render->channels < largestRender) continue;
            largestRender = render->channels;
        }
        PinNode* capture = BestPin(interface, kDataFlowCapture);
        if (capture != nullptr && capture->channels > largestCapture) largestCapture = capture->channels;
    }
    PinNode* deviceRender = BestDevicePin(device, kDataFlowRender);
    PinNode* deviceCapture = BestDevicePin(device, kDataFlowCapture);
    for (InterfaceNode* interface = device->FirstInterface(); interface != nullptr; interface = interface->Next()) {
        PinNode* render = deviceRender != nullptr ? BestPin(interface, kDataFlowRender) : nullptr;
        bool select = false;
        if (render != nullptr) {
            // Equal channel counts are not enough for a single-pin interface. Given two interfaces
            // with one 2-channel render pin each, at 16 and 24 bits, both match largestRender, but
            // only the 24-bit pin is deviceRender, so the other interface is left out.
            select = render->channels == largestRender && !SinglePinOtherThan(interface, deviceRender);
        } else {
            // Capture decides only for an interface without a render pin.
            PinNode* capture = BestPin(interface, kDataFlowCapture);
            select = capture != nullptr && capture->channels == largestCapture &&
                     !SinglePinOtherThan(interface, deviceCapture);
        }
        if (select) interface->flags |= kSelected;
    }
}

}  // namespace

void SelectDefaults() {
    for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next()) {
        for (InterfaceNode* interface = device->FirstInterface(); interface != nullptr; interface = interface->Next()) {
            for (PinNode* pin = interface->FirstPin(); pin != nullptr; pin = pin->Next()) {
                LoadNodeSettings(pin);
                // A pin with 1 of 1 instances in use does not get this flag, yet it can still be
                // selected, because Better does not look at instances.
                if (pin->currentInstances < pin->possibleInstances) pin->flags |= kInstanceAvailable;
            }
            SelectPins(interface);
        }
    }
    int selectedDevices = 0;
    DeviceNode* last = nullptr;
    for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next()) {
        last = device;
        LoadNodeSettings(device);
        if (Selected(device)) ++selectedDevices;
        bool anySelected = false;
        for (InterfaceNode* interface = device->FirstInterface(); interface != nullptr; interface = interface->Next()) {
            anySelected = anySelected || Selected(interface);
        }
        // SelectInterfaces only adds flags and clears none, so it runs only when the device has no
        // selected interface.
        if (!anySelected) SelectInterfaces(device);
    }
    if (selectedDevices != 0 || last == nullptr) return;
    for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next()) {
        InterfaceNode* first = device->FirstInterface();
        // Prefers the first device that offers a choice: a second interface, or a second pin on
        // its first interface.
        if ((first != nullptr && first->next != nullptr) || (first != nullptr && first->child != nullptr &&
                                                             first->child->next != nullptr)) {
            device->flags |= kSelected;
            return;
        }
    }
    last->flags |= kSelected;
}

}  // namespace dravik
