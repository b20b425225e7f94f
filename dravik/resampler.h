// The 44.1 kHz <-> 48 kHz polyphase resampler: 147 host frames become 160 device frames.
#ifndef DRAVIK_RESAMPLER_H
#define DRAVIK_RESAMPLER_H

#include <array>
#include <cstdint>

namespace dravik {

constexpr uint32_t kPrototypeTaps = 5280;
constexpr uint32_t kPhaseGroups = 147;
constexpr uint32_t kCoefficientWords = 5427;
constexpr uint32_t kRateTableEntries = 147;
constexpr uint32_t kRingFrames = 64;

// The windowed sinc in Q24: h(2640) = 1 << 24.
int32_t PrototypeTap(uint32_t x);

// 147 groups, each its count and then its coefficients; built once.
const std::array<int32_t, kCoefficientWords>& CoefficientTable();

// Device frames for each block of `hostFrames` within the 147-block cycle; returns P.
uint32_t BuildRateTable(uint32_t hostFrames, std::array<uint32_t, kRateTableEntries>& table);

// One pin's resampler position and history ring (64 frames per channel, channel after channel).
struct ResamplerState {
    uint32_t coefficientIndex = 0;
    uint32_t phase = 0;
    uint32_t phaseEnd = 0;
    uint32_t historyIndex = 0;
    uint32_t hostFrame = 0;  // capture: host frame within the 147-frame cycle
};

// One host frame (one sample per channel) into the render ring; calls emit(ring slot) for each
// device frame that is due, with the ring's slot taken and cleared per channel by the caller.
class RenderResampler {
public:
    // Spreads the host samples into the ring; returns the device frames now due (0..2).
    static uint32_t AddHostFrame(ResamplerState& state, const int32_t* host, uint32_t channels, int32_t* ring);
    // Takes (and clears) the next due device frame; values are 24-bit, saturated.
    static void TakeDeviceFrame(ResamplerState& state, uint32_t channels, int32_t* ring, int32_t* out);
};

class CaptureResampler {
public:
    // Device frames wanted before the next host frame (0..2).
    static uint32_t FramesWanted(ResamplerState& state);
    // Stores one device frame (32-bit samples) in the ring.
    static void PutDeviceFrame(ResamplerState& state, uint32_t channels, const int32_t* device, int32_t* ring);
    // The host frame from the ring, 32-bit samples: group q of the cycle over the 36 device frames
    // that end a frame before the newest, scaled by 147/160 for the denser input.
    static void MakeHostFrame(ResamplerState& state, uint32_t channels, const int32_t* ring, int32_t* host);
};

}  // namespace dravik

#endif
