// Converts the engine's stereo stream to a device running at another rate, block by block, by
// linear interpolation. Blocks join without a seam; no allocation after SetUp.
#ifndef PLATFORM_SOUND_RATE_CONVERTER_H
#define PLATFORM_SOUND_RATE_CONVERTER_H

#include <vector>

namespace sonteq {

class RateConverter {
public:
    // Rates must be positive; maxOutFrames is the largest block Convert is asked for.
    void SetUp(double inRate, double outRate, int maxOutFrames);
    bool Passthrough() const { return step_ == 1.0; }
    // Input frames the next block of outFrames needs (at most MaxInFrames()).
    int InputFrames(int outFrames) const;
    int MaxInFrames() const { return maxIn_; }
    // in*: InputFrames(outFrames) frames; out*: outFrames frames.
    void Convert(const float* inLeft, const float* inRight, int outFrames, float* outLeft, float* outRight);

private:
    double step_ = 1.0;   // input frames per output frame
    // Position of the next output frame in input frames from the last one kept (-1 is the one
    // before it); the blocks' new frames follow at 1, 2, ...
    double phase_ = 1.0;
    int maxIn_ = 0;
    float keptLeft_[2] = {0, 0}, keptRight_[2] = {0, 0};  // [before last, last]
};

}  // namespace sonteq

#endif
