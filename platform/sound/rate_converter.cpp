/*
 * Resamples by drawing a line between neighbouring input frames. The caller asks InputFrames how
 * much the next block needs, then passes exactly that to Convert, which keeps the last two frames
 * and the fractional position for the block after it.
 */
#include "platform/sound/rate_converter.h"

#include <algorithm>
#include <cmath>

namespace sonteq {

void RateConverter::SetUp(double inRate, double outRate, int maxOutFrames) {
    step_ = inRate / outRate;
    // The first output frame falls on the first input frame.
    phase_ = 1.0;
    keptLeft_[0] = keptLeft_[1] = keptRight_[0] = keptRight_[1] = 0;
    maxIn_ = std::max(0, maxOutFrames);
    if (!Passthrough()) maxIn_ = static_cast<int>(std::ceil(2.0 + step_ * maxOutFrames));
}

int RateConverter::InputFrames(int outFrames) const {
    if (outFrames <= 0) return 0;
    if (Passthrough()) return outFrames;
    // Frames up to the one after the last output position.
    int frames = static_cast<int>(std::floor(phase_ + (outFrames - 1) * step_)) + 1;
    return std::clamp(frames, 0, maxIn_);
}

void RateConverter::Convert(const float* inLeft, const float* inRight, int outFrames, float* outLeft,
                            float* outRight) {
    if (outFrames <= 0) return;
    if (Passthrough()) {
        std::copy(inLeft, inLeft + outFrames, outLeft);
        std::copy(inRight, inRight + outFrames, outRight);
        return;
    }
    const int inFrames = InputFrames(outFrames);
    // Index -1 and 0 are the kept frames; 1..inFrames the new ones.
    auto at = [inFrames](const float* in, const float* kept, int index) {
        index = std::clamp(index, -1, inFrames);
        return index <= 0 ? kept[index + 1] : in[index - 1];
    };
    for (int k = 0; k < outFrames; ++k) {
        const double position = phase_ + k * step_;
        const int index = static_cast<int>(std::floor(position));
        const float fraction = static_cast<float>(position - index);
        const float l0 = at(inLeft, keptLeft_, index), l1 = at(inLeft, keptLeft_, index + 1);
        const float r0 = at(inRight, keptRight_, index), r1 = at(inRight, keptRight_, index + 1);
        outLeft[k] = l0 + (l1 - l0) * fraction;
        outRight[k] = r0 + (r1 - r0) * fraction;
    }
    // Shifts in at most two new frames; with only one, the former last frame becomes the one
    // before it, and with none both stay.
    for (int i = std::max(0, inFrames - 2); i < inFrames; ++i) {
        keptLeft_[0] = keptLeft_[1];
        keptRight_[0] = keptRight_[1];
        keptLeft_[1] = inLeft[i];
        keptRight_[1] = inRight[i];
    }
    // Rebases the position on the new last frame: in the example of InputFrames, 1 + 4 * 0.5 - 3 =
    // 0, so the next output is that frame itself.
    phase_ += outFrames * step_ - inFrames;
}

}  // namespace sonteq
