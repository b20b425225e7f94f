/*
 * Converts between host frames and device frames in the ratio 147 to 160, as between 44100 and
 * 48000 Hz, with a windowed-sinc filter split into phase groups. Time is counted in phase units: a
 * host frame lasts 160 and a device frame 147, so both sides meet again after 23520 units.
 * Rendering spreads each host frame over a ring that device frames are then taken from; capture
 * stores device frames in a ring and sums a window of them for each host frame. The caller must
 * move exactly the number of device frames that AddHostFrame or FramesWanted returns before going
 * on to the next host frame.
 */
#include "dravik/resampler.h"

#include <atomic>
#include <cmath>

#include "dravik/sample_conversion.h"

namespace dravik {
namespace {

constexpr uint32_t kHostStep = 160;
constexpr uint32_t kDeviceStep = 147;
constexpr uint32_t kCentre = kPrototypeTaps / 2;
// Groups hold up to 36 taps: the window ends before the newest frame of the cycle.
constexpr uint32_t kCaptureWindowLag = 36;

// The centre tap is 2^24, so keeping the upper 32 bits of the product divides a sample by 256
// there. That brings 32-bit samples down to the 24-bit range that Saturate24 limits.
int32_t UpperHalf(int32_t sample, int32_t coefficient) {
    return static_cast<int32_t>((int64_t{sample} * coefficient) >> 32);
}

}  // namespace

int32_t PrototypeTap(uint32_t x) {
    uint32_t c = x > kCentre ? x - kCentre : kCentre - x;
    // The centre is handled apart because sin(t) / t would divide zero by zero. Other taps cross
    // zero every 160 steps from it, and the squared cosine fades them out towards the ends.
    if (c == 0) return 1 << 24;
    double t = M_PI * c / kHostStep;
    double window = std::cos(M_PI * c / kPrototypeTaps);
    double value = 16777216.0 * std::sin(t) / t * window * window;
    double magnitude = std::nearbyint(std::fabs(value));  // ties to even in the default mode
    return static_cast<int32_t>(value < 0 ? -magnitude : magnitude);
}

const std::array<int32_t, kCoefficientWords>& CoefficientTable() {
    static const std::array<int32_t, kCoefficientWords> table = [] {
        std::array<int32_t, kCoefficientWords> words{};
        uint32_t at = 0;
        for (uint32_t p = 0; p < kPhaseGroups; ++p) {
            // Each group is a count word followed by its taps, 147 apart. It starts at the first
            // device frame at or after host frame p: for p = 1 that is 294, so the first tap is at
            // 294 - 160 = 134.
            uint32_t start = kDeviceStep * ((kHostStep * p + kDeviceStep - 1) / kDeviceStep);
            uint32_t countAt = at++;
            uint32_t count = 0;
            for (uint32_t o = start; o < kHostStep * p + kPrototypeTaps && at < kCoefficientWords; o += kDeviceStep) {
                words[at++] = PrototypeTap(o - kHostStep * p);
                ++count;
            }
            words[countAt] = static_cast<int32_t>(count);
        }
        return words;
    }();
    return table;
}

uint32_t BuildRateTable(uint32_t hostFrames, std::array<uint32_t, kRateTableEntries>& table) {
    uint64_t hostPosition = 0, devicePosition = 0;
    for (uint32_t& entry : table) {
        uint32_t count = 0;
        for (uint32_t f = 0; f < hostFrames; ++f) {
            hostPosition += kHostStep;
            // The positions carry over from entry to entry, so the rounding does not add up. For
            // 64 host frames the first three entries are 70, 70 and 69.
            while (devicePosition < hostPosition) {
                devicePosition += kDeviceStep;
                ++count;
            }
        }
        entry = count;
    }
    return hostFrames == 0 ? 0 : 1204224 / (kHostStep * hostFrames);
}

uint32_t RenderResampler::AddHostFrame(ResamplerState& state, const int32_t* host, uint32_t channels, int32_t* ring) {
    const auto& table = CoefficientTable();
    if (state.coefficientIndex >= kCoefficientWords) state.coefficientIndex = 0;
    auto count = static_cast<uint32_t>(table[state.coefficientIndex]);
    const int32_t* coefficients = &table[state.coefficientIndex + 1];
    for (uint32_t ch = 0; ch < channels; ++ch) {
        int32_t* channelRing = ring + ch * kRingFrames;
        for (uint32_t j = 0; j < count; ++j) {
            int32_t* slot = &channelRing[(state.historyIndex + j) % kRingFrames];
            // Adds instead of storing, because the taps of successive host frames overlap in the
            // same slots.
            __atomic_fetch_add(slot, UpperHalf(host[ch], coefficients[j]), __ATOMIC_RELAXED);
        }
    }
    state.coefficientIndex += count + 1;
    state.phaseEnd += kHostStep;
    uint32_t due = 0;
    // Counts the device frames that start before the new end. The first host frame ends at 160 and
    // gives two, at 0 and 147; the second ends at 320 and gives one, at 294.
    for (uint32_t phase = state.phase; phase < state.phaseEnd; phase += kDeviceStep) ++due;
    return due;
}

void RenderResampler::TakeDeviceFrame(ResamplerState& state, uint32_t channels, int32_t* ring, int32_t* out) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
        // Reading a slot also zeroes it, so the next lap of the ring starts its sum from nothing.
        out[ch] = Saturate24(__atomic_exchange_n(&ring[ch * kRingFrames + state.historyIndex], 0, __ATOMIC_ACQ_REL));
    }
    state.historyIndex = (state.historyIndex + 1) % kRingFrames;
    state.phase += kDeviceStep;
    // Phase and end meet after 147 host and 160 device frames. Restarting from zero keeps the
    // counters small and brings the coefficients back to group 0.
    if (state.phase == state.phaseEnd) state.phase = state.phaseEnd = state.coefficientIndex = 0;
}

uint32_t CaptureResampler::FramesWanted(ResamplerState& state) {
    state.phaseEnd += kHostStep;
    uint32_t wanted = 0;
    for (uint32_t phase = state.phase; phase < state.phaseEnd; phase += kDeviceStep) ++wanted;
    return wanted;
}

void CaptureResampler::PutDeviceFrame(ResamplerState& state, uint32_t channels, const int32_t* device, int32_t* ring) {
    for (uint32_t ch = 0; ch < channels; ++ch) ring[ch * kRingFrames + state.historyIndex] = device[ch];
    state.historyIndex = (state.historyIndex + 1) % kRingFrames;
    state.phase += kDeviceStep;
    // The coefficient index is left alone here, as MakeHostFrame restarts it from its own frame
    // counter.
    if (state.phase == state.phaseEnd) state.phase = state.phaseEnd = 0;
}

void CaptureResampler::MakeHostFrame(ResamplerState& state, uint32_t channels, const int32_t* ring, int32_t* host) {
    const auto& table = CoefficientTable();
    uint32_t q = state.hostFrame;
    if (q == 0 || state.coefficientIndex >= kCoefficientWords) state.coefficientIndex = 0;
    auto count = static_cast<uint32_t>(table[state.coefficientIndex]);
    const int32_t* coefficients = &table[state.coefficientIndex + 1];
    // Works from the frame number and not from the phase, which PutDeviceFrame may just have
    // reset. For q = 1, three device frames have been read in this cycle and the group starts at
    // frame 2, so the window begins 37 slots before the write index.
    uint32_t readInCycle = (kHostStep * (q + 1) + kDeviceStep - 1) / kDeviceStep;
    uint32_t groupStart = (kHostStep * q + kDeviceStep - 1) / kDeviceStep;
    uint32_t start = (state.historyIndex + 2 * kRingFrames - readInCycle + groupStart - kCaptureWindowLag) % kRingFrames;
    for (uint32_t ch = 0; ch < channels; ++ch) {
        const int32_t* channelRing = ring + ch * kRingFrames;
        int64_t sum = 0;
        for (uint32_t j = 0; j < count; ++j) sum += UpperHalf(channelRing[(start + j) % kRingFrames], coefficients[j]);
        // Taps 147 apart under a filter with zeros every 160 add up to about 160/147, so this
        // scaling brings the gain back to one. The 64-bit sum is limited only after that.
        host[ch] = CaptureResampled(Saturate24(sum * kDeviceStep / kHostStep));
    }
    state.coefficientIndex += count + 1;
    state.hostFrame = (q + 1) % kPhaseGroups;
}

}  // namespace dravik
