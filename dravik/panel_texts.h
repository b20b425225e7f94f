// What the control panel shows for the device tree's nodes: slider mappings, item texts, status
// images and texts, and info tips.
#ifndef DRAVIK_PANEL_TEXTS_H
#define DRAVIK_PANEL_TEXTS_H

#include <cstdint>
#include <string>

#include "dravik/device_tree.h"

namespace dravik {

constexpr int32_t kBufferSliderMax = 40;

// Buffer-size slider: eight steps per octave from 64 (position 0) to 2048 (position 40).
int32_t BufferSizeAtPosition(int32_t position);
// Sizes outside 64-2048 show at the nearest end.
int32_t PositionOfBufferSize(int32_t size);

// "Out: 2x 44.1-48kHz, 16Bits".
std::string PinDescription(const PinNode& pin);
// The device's name, or its location for a USB audio device named "USB...".
std::string DeviceItemText(const DeviceNode& device);

// Status images: 1 idle, 2 unavailable, 3 selected, 4 selected but unavailable, 5 open,
// 6 selected and failed.
struct NodeStatus {
    int32_t image;
    const PinNode* pin;  // the pin that decided it, or null
};
NodeStatus StatusOf(const NodeHeader* node);
std::string StatusText(const NodeHeader* node);

// Lines end with "\r\n"; the caller cuts the tip to its buffer.
std::string NodeInfoTip(const NodeHeader* node);

}  // namespace dravik

#endif
