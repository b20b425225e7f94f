#include <cstdio>
#include <cstring>

#include "dravik/device_tree.h"

namespace dravik {
namespace {

bool StartsWith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The interface's friendly name, or a USB audio device's location, shortened by whole leading
// words until it is shorter than `longest`.
const char* NameBase(const PinNode& pin, size_t longest) {
    const DeviceNode& device = *pin.device;
    const char* base = pin.interface->friendlyName != nullptr ? pin.interface->friendlyName : "";
    if (StartsWith(base, "USB") && device.location != nullptr && device.location[0] != 0 &&
        StartsWith(device.service, "usbaudio")) {
        base = device.location;
    }
    while (std::strlen(base) >= longest) {
        const char* space = base;
        while (*space != 0 && static_cast<unsigned char>(*space) > ' ') ++space;
        if (*space == 0) break;
        base = space + 1;
    }
    return base;
}

void NumberDirection(OpenPinList& list, uint32_t dataFlow, uint32_t& counter) {
    bool render = dataFlow == kDataFlowRender;
    for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next()) {
        for (InterfaceNode* interface = device->FirstInterface(); interface != nullptr; interface = interface->Next()) {
            for (PinNode* pin = interface->FirstPin(); pin != nullptr; pin = pin->Next()) {
                if (pin->handle == win::INVALID_HANDLE_VALUE || pin->dataFlow != dataFlow) continue;
                if (list.count >= kMaxOpenPins) return;
                if (device->bufferSize > list.preferredBufferSize) list.preferredBufferSize = device->bufferSize;
                if (!pin->Realtime() && pin->kernelBuffers > list.largestKernelBuffers) {
                    list.largestKernelBuffers = pin->kernelBuffers;
                }
                list.pins[list.count++] = pin;
                (render ? list.renderPins : list.capturePins) += 1;
                if (render) (pin->Realtime() ? list.realtimeRender : list.standardRender) += 1;
                else (pin->Realtime() ? list.realtimeCapture : list.standardCapture) += 1;
                pin->firstChannel = counter;
                counter = (counter + pin->channels + 1) & ~1u;
                const char* base = NameBase(*pin, render ? 23 : 26);
                std::snprintf(pin->channelName, render ? 25 : 28, "%s", base);
                if ((pin->modeFlags & kAlwaysResample) != 0) list.resampling = true;
                uint32_t low = pin->lowRate;
                if (low > 44100) {
                    low = 44100;
                    list.resampling = true;
                }
                if (low > list.windowLow) list.windowLow = low;
                if (pin->highRate < list.windowHigh) list.windowHigh = pin->highRate;
            }
        }
    }
}

}  // namespace

void OpenPinList::Reset() {
    count = 0;
    standardRender = realtimeRender = standardCapture = realtimeCapture = renderPins = capturePins = 0;
    windowLow = 0;
    windowHigh = 0xFFFFFFFFu;
    preferredBufferSize = 0;
    largestKernelBuffers = 2;
    resampling = false;
}

OpenPinList& OpenPins() {
    static OpenPinList list = [] {
        OpenPinList fresh{};
        fresh.Reset();
        return fresh;
    }();
    return list;
}

void NumberChannels(bool inputsDisabled) {
    OpenPinList& list = OpenPins();
    uint32_t inputs = 0;
    uint32_t outputs = 0;
    if (!inputsDisabled) NumberDirection(list, kDataFlowCapture, inputs);
    NumberDirection(list, kDataFlowRender, outputs);
    list.inputChannels = inputs;
    list.outputChannels = outputs;
}

int32_t ChannelName(int channel, bool isInput, char* name, size_t size) {
    const OpenPinList& list = OpenPins();
    uint32_t wanted = isInput ? kDataFlowCapture : kDataFlowRender;
    for (uint32_t i = list.count; i-- > 0;) {
        const PinNode* pin = list.pins[i];
        uint32_t taken = (pin->channels + 1) & ~1u;
        if (pin->dataFlow != wanted || channel < 0 || static_cast<uint32_t>(channel) < pin->firstChannel ||
            static_cast<uint32_t>(channel) - pin->firstChannel >= taken) {
            continue;
        }
        if (name != nullptr && size != 0) {
            std::snprintf(name, size, "%s %d", pin->channelName, channel - static_cast<int>(pin->firstChannel) + 1);
        }
        return static_cast<int32_t>(pin->device->key);
    }
    if (name != nullptr && size != 0) std::snprintf(name, size, "%s %d", "Not Connected", channel + 1);
    return -1;
}

}  // namespace dravik
