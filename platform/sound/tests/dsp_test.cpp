// The output chain on generated signals: sines through the equaliser, impulses through the reverb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/sound/effect_params.h"
#include "platform/sound/effect_programs.h"
#include "platform/sound/output_chain.h"

namespace sonteq {
namespace {

constexpr double kRate = 48000;
constexpr int kPeriod = 512;

struct Stereo {
    std::vector<float> left, right;
};

// Both channels carry the same samples, so a test may measure either one.
Stereo Sine(double hz, double seconds, float amplitude = 0.25f) {
    Stereo s;
    const size_t frames = static_cast<size_t>(seconds * kRate);
    for (size_t i = 0; i < frames; ++i) {
        float v = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * i / kRate));
        s.left.push_back(v);
        s.right.push_back(v);
    }
    return s;
}

// The length must come to at least one frame, because frame 0 is written unconditionally.
Stereo Impulse(double seconds, float height = 1.0f) {
    Stereo s;
    s.left.assign(static_cast<size_t>(seconds * kRate), 0.0f);
    s.right = s.left;
    s.left[0] = s.right[0] = height;
    return s;
}

// Runs the signal through the chain in periods, as the device would.
void RunChain(OutputChain& chain, Stereo& s) {
    // The last period may be short: 0.1 s is 4800 frames, nine periods of 512 and one of 192.
    // Samples are changed in place, so callers keep a copy or measure beforehand if they need the
    // input.
    for (size_t at = 0; at < s.left.size(); at += kPeriod) {
        int frames = static_cast<int>(std::min<size_t>(kPeriod, s.left.size() - at));
        chain.Process(s.left.data() + at, s.right.data() + at, frames, 1.0f);
    }
}

// Mean power over a window, in dB relative to 1.0; a sine of amplitude 0.25 gives about -15 dB.
// The end is cut to the signal's length, but the start must lie before it, since the frame count
// is an unsigned difference. The 1e-30 keeps silence finite, at -300 dB.
double RmsDb(const std::vector<float>& v, double fromSeconds, double toSeconds) {
    double sum = 0;
    size_t from = static_cast<size_t>(fromSeconds * kRate), to = std::min(v.size(), static_cast<size_t>(toSeconds * kRate));
    for (size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
    return 10 * std::log10(sum / double(to - from) + 1e-30);
}

// An equaliser with one band at 1 kHz, an octave wide, gain in dB; output gain 0 dB.
void OneBand(Effect& eq, double db) {
    const std::vector<ParamDef>& params = ParamsOf(EffectKind::kEqualizer);
    // A count of one leaves the other bands out, whatever gains the current program gave them.
    eq.SetValue(kEqBandCount, 1.0f / kEqBands);
    eq.SetValue(kEqGainOf(0), Normalise(params[kEqGainOf(0)], db));
    eq.SetValue(kEqFreqOf(0), Normalise(params[kEqFreqOf(0)], 1000));
    eq.SetValue(kEqWidthOf(0), Normalise(params[kEqWidthOf(0)], 1.0));
    // With the link off, the band uses the width set just above.
    eq.SetValue(kEqLinkWidth, 0.0f);
    eq.SetValue(kEqGain, 0.5f);
}

class ChainTest : public ::testing::Test {
protected:
    // A reverb tail would add to the levels the equaliser tests measure.
    ChainTest() { chain_.FindEffect(kMasterReverb)->SetBypass(true); }
    OutputChain chain_{kRate};
};

TEST_F(ChainTest, BandBoostRaisesItsFrequencyOnly) {
    OneBand(*chain_.FindEffect(kMasterEq), 6);
    struct Case {
        double hz, minDb, maxDb;
    };
    // Both tones run through the same chain one after the other. Measuring only from 0.25 s on
    // leaves the filters time to settle and to forget the previous tone. 8000 Hz lies three
    // octaves above the band and may move by less than 1 dB.
    for (const Case& c : {Case{1000, 5.5, 6.5}, Case{8000, -1, 1}}) {
        Stereo s = Sine(c.hz, 0.5);
        const double before = RmsDb(s.left, 0.25, 0.5);
        RunChain(chain_, s);
        const double change = RmsDb(s.left, 0.25, 0.5) - before;
        EXPECT_GT(change, c.minDb) << c.hz;
        EXPECT_LT(change, c.maxDb) << c.hz;
    }
}

TEST_F(ChainTest, BypassedEqualiserPassesSamplesUnchanged) {
    // The boost is set first, so a bypass that did nothing would show up as changed samples.
    OneBand(*chain_.FindEffect(kMasterEq), 6);
    chain_.FindEffect(kMasterEq)->SetBypass(true);
    Stereo s = Sine(1000, 0.1);
    const Stereo original = s;
    RunChain(chain_, s);
    EXPECT_EQ(s.left, original.left);
    EXPECT_EQ(s.right, original.right);
}

// A chain with the equaliser off and the reverb on "Great Hall" at full Wet, no pre-delay.
Effect* HallReverb(OutputChain& chain) {
    chain.FindEffect(kMasterEq)->SetBypass(true);
    Effect* reverb = chain.FindEffect(kMasterReverb);
    // The program has to come first: applying one overwrites the parameters, Wet and the delay
    // included.
    reverb->SetCurrentProgram(9);
    reverb->SetValue(kWet, 1.0f);
    reverb->SetValue(kInitialDelay, 0.0f);
    return reverb;
}

// Seconds from the impulse to the first later sample above -80 dB.
double WetOnset(float initialDelay) {
    // A new chain for each call, so no tail from an earlier measurement can pass for the onset.
    OutputChain chain(kRate);
    HallReverb(chain)->SetValue(kInitialDelay, initialDelay);
    Stereo s = Impulse(1.0);
    RunChain(chain, s);
    // Frame 0 holds the impulse itself and is skipped. Without any later sound the result is -1,
    // which the caller's check for a positive onset catches.
    for (size_t i = 1; i < s.left.size(); ++i)
        if (std::fabs(s.left[i]) > 1e-4f) return i / kRate;
    return -1;
}

class ReverbTest : public ::testing::Test {
protected:
    OutputChain chain_{kRate};
    // Relies on the declaration order: chain_ must be constructed before HallReverb can use it.
    // The pointer refers to an effect inside the chain.
    Effect* reverb_ = HallReverb(chain_);
};

TEST_F(ReverbTest, FullWetLeavesATail) {
    reverb_->SetValue(kRoomSize, 1.0f);
    reverb_->SetValue(kDamping, 0.0f);
    Stereo s = Impulse(0.6);
    RunChain(chain_, s);
    EXPECT_GT(RmsDb(s.left, 0.5, 0.55), -40);
}

TEST_F(ReverbTest, BypassedReverbLeavesNone) {
    reverb_->SetBypass(true);
    Stereo s = Impulse(0.6, 0.5f);  // under the limiter's ceiling
    RunChain(chain_, s);
    EXPECT_EQ(s.left[0], 0.5f);
    for (size_t i = 1; i < s.left.size(); ++i) ASSERT_EQ(s.left[i], 0.0f) << i;
}

TEST_F(ReverbTest, InitialDelayPostponesTheWetPart) {
    const double plain = WetOnset(0.0f);
    const double delayed = WetOnset(0.5f);
    ASSERT_GT(plain, 0);
    // The slider's midpoint stands for 250 ms. Taking the difference of two onsets removes the
    // time the reverb itself needs to its first reflection.
    EXPECT_NEAR(delayed - plain, 0.250, 0.005);
}

TEST(EffectProgramsTest, EveryProgramHasAValuePerParameter) {
    for (int effect = 0; effect < kEffectCount; ++effect) {
        // A program's values are matched to parameters by position, so a list of another length
        // would not line up with them.
        const size_t count = ParamsOf(KindOf(effect)).size();
        for (const EffectProgram& program : BuiltinPrograms(effect)) {
            EXPECT_EQ(program.values.size(), count) << effect << " " << program.name;
            for (float v : program.values) EXPECT_TRUE(v >= 0 && v <= 1) << effect << " " << program.name;
        }
    }
}

float Peak(const std::vector<float>& v, double fromSeconds, double toSeconds) {
    float peak = 0;
    size_t from = static_cast<size_t>(fromSeconds * kRate), to = std::min(v.size(), static_cast<size_t>(toSeconds * kRate));
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(v[i]));
    return peak;
}

// A chain with both effects off: master gain and limiter only.
struct DryChain {
    // The chain member is declared below but is already constructed when this body runs.
    DryChain() {
        chain.FindEffect(kMasterEq)->SetBypass(true);
        chain.FindEffect(kMasterReverb)->SetBypass(true);
    }
    OutputChain chain{kRate};
};

TEST(LimiterTest, OutputStaysUnderFullScaleAndQuietSignalsPassUnchanged) {
    struct Case {
        float amplitude;
        bool held;
    };
    // Each case gets its own chain, so gain reduction left by a loud tone can't touch the next.
    // Amplitude 4.0 has to come down to about 0.24 of its level to meet the 0.95 ceiling; the
    // lower bound of 0.9 catches a limiter that pushes too far. Tones of 0.9 and less must come
    // out bit for bit.
    for (const Case& c : {Case{4.0f, true}, Case{1.2f, true}, Case{0.9f, false}, Case{0.25f, false}}) {
        DryChain dry;
        const Stereo in = Sine(440, 0.5, c.amplitude);
        Stereo out = in;
        RunChain(dry.chain, out);
        if (c.held) {
            EXPECT_LE(std::max(Peak(out.left, 0, 0.5), Peak(out.right, 0, 0.5)), 0.95f) << c.amplitude;
            EXPECT_GE(Peak(out.left, 0.25, 0.5), 0.9f) << c.amplitude;
        } else {
            EXPECT_EQ(out.left, in.left) << c.amplitude;
            EXPECT_EQ(out.right, in.right) << c.amplitude;
        }
    }
}

TEST(LimiterTest, GainComesBackSmoothlyAfterALoudPassage) {
    DryChain dry;
    Stereo loud = Sine(440, 0.5, 4.0f);
    RunChain(dry.chain, loud);
    Stereo quiet = Sine(440, 2.0, 0.25f);
    // Deliberately the same chain as the loud passage, since the limiter's remaining gain
    // reduction is what is measured. The first 20 ms hold over eight cycles of 440 Hz, enough to
    // show a true peak, which must stay below 0.175. From 1.5 s on it has to be within 1 % of
    // 0.25.
    RunChain(dry.chain, quiet);
    EXPECT_LT(Peak(quiet.left, 0, 0.02), 0.25f * 0.7f) << "still held down just after";
    EXPECT_NEAR(Peak(quiet.left, 1.5, 2.0), 0.25f, 0.25f * 0.01f) << "back to unity";
}

}  // namespace
}  // namespace sonteq
