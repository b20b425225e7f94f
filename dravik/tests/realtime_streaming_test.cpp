/*
 * Runs the driver over simulated cards and checks what the host hears, what the device plays and
 * how often the stream restarts. Stream() publishes the devices, traces pin creation, opens the
 * driver, resets `host` and waits while the streaming thread calls OnSwitch, which fills the
 * outputs, keeps the input and counts periods. The tests then compare `host`, the trace, the
 * restart counters and the rendered bytes, so they look at results only after Stream has returned.
 * The last two tests need no stream and check the wait logic and the buffer arithmetic with plain
 * numbers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dravik/com_server.h"
#include "dravik/driver_object.h"
#include "dravik/driver_state.h"
#include "dravik/pin_streaming.h"
#include "dravik/process_state.h"
#include "dravik/realtime_pins.h"
#include "dravik/tests/discovery_sets.h"
#include "dravik/tests/stream_session.h"
#include "dravik/tests/trace_events.h"
#include "platform/ks/pin_stream.h"
#include "tests/support/tone_measure.h"
#include "tests/support/wav_reader.h"

namespace dravik::test {
namespace {

// The host's side: a 1 kHz sine out, the first input channel kept, and a check of every call's
// index and sample position. The callbacks run on the streaming thread.
struct Host {
    // Taken by both callbacks and by Stream, since the streaming thread writes these fields while
    // the test's thread waits on them.
    std::mutex lock;
    std::condition_variable changed;
    IASIO* driver = nullptr;
    std::vector<ASIOBufferInfo> infos;
    int32_t frames = 512;
    double rate = 48000;
    // Periods handled so far. Buffer index, expected sample position and sine phase all follow
    // from this count, which runs on when the stream restarts.
    long switches = 0;
    bool indicesOk = true, positionsOk = true;
    int resets = 0;
    std::vector<double> input;
    long slowCalls = 0;  // calls that take longer than a period
    std::chrono::microseconds slowFor{0};
} host;

void OnSwitch(int32_t index, ASIOBool) {
    std::lock_guard<std::mutex> hold(host.lock);
    // Buffers alternate from index 0, so the index must be the parity of the count: calls 0, 1 and
    // 2 get 0, 1 and 0.
    if (index != (host.switches & 1)) host.indicesOk = false;
    ASIOSamples position{};
    ASIOTimeStamp stamp{};
    // The position must equal the frames of all periods before this one: with 512 frames, the
    // fourth call finds switches at 3 and expects 1536.
    if (host.driver->getSamplePosition(&position, &stamp) != ASE_OK ||
        ((uint64_t{position.high} << 32) | position.low) != static_cast<uint64_t>(host.switches) * host.frames) {
        host.positionsOk = false;
    }
    for (ASIOBufferInfo& info : host.infos) {
        auto* samples = static_cast<int32_t*>(info.buffers[index]);
        for (int32_t f = 0; f < host.frames; ++f) {
            if (info.isInput && info.channelNum == 0) {
                // Dividing by 2^31 maps the 32-bit range to -1 up to just under 1.
                host.input.push_back(samples[f] / 2147483648.0);
            } else if (!info.isInput) {
                // Time counts from the start of the run, not of the period, so the sine has no
                // step at buffer boundaries.
                double t = static_cast<double>(host.switches * host.frames + f) / host.rate;
                // The factor is half of full scale, which is why the tests compare levels with
                // 0.5.
                samples[f] = static_cast<int32_t>(std::lround(std::sin(2 * M_PI * 1000.0 * t) * 1073741823.0));
            }
        }
    }
    // Raised only after the buffers are filled, because the code above needs the number of periods
    // before this one.
    ++host.switches;
    host.changed.notify_all();
    // The lock stays held during the sleep, so the test's thread, though notified, goes on only
    // when the slow call has ended.
    if (host.switches <= host.slowCalls) std::this_thread::sleep_for(host.slowFor);
}

int32_t OnMessage(int32_t selector, int32_t, void*, double*) {
    std::lock_guard<std::mutex> hold(host.lock);
    // Counted so that tests can demand 0: the driver must then recover by itself, without asking
    // the host for a reset.
    if (selector == kAsioResetRequest) ++host.resets;
    return 0;
}

Json::Value WithKey(Json::Value pin, const char* key, const Json::Value& value) {
    pin[key] = value;
    return pin;
}

// A pin of a real-time interface, created for looped streaming.
Json::Value RealtimePin(const char* dataflow, uint32_t channels, uint32_t minRate = 44100) {
    Json::Value pin = Pin(dataflow, channels, 16, minRate, 48000);
    pin["interfaces"][0] = 1;
    return pin;
}

const char kPath[] = "\\\\?\\sim#card#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\wave";

// A device with one interface, real-time capable or not.
Json::Value Card(std::vector<Json::Value> pins, bool realtime) {
    Json::Value interface = Interface("card", std::move(pins));
    if (realtime) interface["aliases"].append("realtime");
    return Device("card", {interface});
}

class RealtimeStreamingTest : public DiscoveryTest {
protected:
    void TearDown() override {
        // An ASSERT that fails inside Stream returns before its own unsetenv, so tracing is
        // switched off here as well.
        unsetenv("WINPLAT_TRACE");
        DiscoveryTest::TearDown();
    }

    // Streams at least `switches` host periods over the devices; `act` runs on the test's thread
    // once `actAt` switches have come.
    void Stream(std::vector<Json::Value> devices, double rate, int32_t frames, long switches, long actAt = 0,
                const std::function<void(IASIO*)>& act = {}) {
        Rescan(SetText(std::move(devices)));
        // Tracing must start before InitDriverAt, because PinsCreated also counts the pins that
        // init opens.
        trace_ = TraceInto(root_.path());
        IASIO* driver = InitDriverAt(static_cast<uint32_t>(rate));
        ASSERT_NE(nullptr, driver);
        {
            // All this is set before createBuffers hands the callbacks to the driver, so no
            // callback sees values of the previous stream. slowCalls is left alone: the test that
            // sets it also clears it.
            std::lock_guard<std::mutex> hold(host.lock);
            host.driver = driver;
            host.infos = ChannelInfos(driver);
            host.frames = frames;
            host.rate = rate;
            host.switches = 0;
            host.indicesOk = host.positionsOk = true;
            host.resets = 0;
            host.input.clear();
        }
        ASIOCallbacks callbacks{&OnSwitch, nullptr, &OnMessage, nullptr};
        ASSERT_EQ(ASE_OK, driver->createBuffers(host.infos.data(), static_cast<int32_t>(host.infos.size()), frames, &callbacks));
        ASSERT_EQ(ASE_OK, driver->start());
        if (act) {
            std::unique_lock<std::mutex> hold(host.lock);
            // Waiting releases the lock so that OnSwitch can run; the predicate also covers
            // switches that came before the wait began.
            host.changed.wait_for(hold, std::chrono::seconds(60), [&] { return host.switches >= actAt; });
            // Both callbacks need this lock, so it must be free while `act` calls into the driver.
            hold.unlock();
            act(driver);
        }
        {
            std::unique_lock<std::mutex> hold(host.lock);
            // A bound for a loaded machine, not a speed check.
            host.changed.wait_for(hold, std::chrono::seconds(60), [&] { return host.switches >= switches; });
        }
        driver->stop();
        driver->disposeBuffers();
        driver->Release();
        unsetenv("WINPLAT_TRACE");
        // The outcome of the wait is not looked at, so a stream that ran out of time fails here,
        // after the driver has been released.
        ASSERT_GE(host.switches, switches);
    }

    size_t PinsCreated() {
        size_t created = 0;
        // Adds 1 for each traced creation whose result is 0, so failed attempts do not count.
        for (const Json::Value& event : TraceEvents(trace_, "KsCreatePin")) created += event["result"].asUInt() == 0;
        return created;
    }

    std::string trace_;
};

// Left channel of what the render pin played, 16-bit stereo.
std::vector<double> Rendered() {
    std::vector<uint8_t> bytes = winplat::KsRenderedBytes(kPath, 0);
    testsupport::WavAudio audio = testsupport::FromInterleaved(bytes.data(), bytes.size(), 2, 16, 48000);
    return audio.channels.empty() ? std::vector<double>() : audio.channels[0];
}

size_t LeadingSilence(const std::vector<double>& samples) {
    // Only exact zeros count as silence; if nothing else was played, the result is the full
    // length.
    size_t silent = 0;
    while (silent < samples.size() && samples[silent] == 0) ++silent;
    return silent;
}

TEST_F(RealtimeStreamingTest, TheFirstHostCallWaitsOutTheWarmUp) {
    struct Case {
        const char* what;
        bool realtime;
        int32_t frames;
        long warmUp;        // host periods before the first call
        size_t leadFrames;  // where the first period lands in the device's stream
    };
    const Case cases[] = {
        // Standard: the first of the two kernel buffers is written at the start.
        {"standard pins", false, 256, 2, 256},
        // Real-time: one period past the start and 4 ms ahead of the position.
        {"real-time pins only", true, 512, 33, 512 + 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream({Card({c.realtime ? RealtimePin("render", 2) : Pin("render", 2)}, c.realtime)}, 48000, c.frames, 60);
        std::vector<double> left = Rendered();
        size_t silent = LeadingSilence(left);
        ASSERT_GE(silent, c.leadFrames);
        // The sine starts at 0; a late period on a loaded machine may only add silence.
        size_t expected = c.leadFrames + static_cast<size_t>(c.warmUp * c.frames) + 1;
        // Standard pins: 256 + 2 × 256 + 1 = 769 silent frames. Real-time pins: 704 + 33 × 512 + 1
        // = 17601. The 1 is the sine's own first sample, and extra delay must stay under one
        // period.
        EXPECT_GE(silent, expected);
        EXPECT_LT(silent, expected + static_cast<size_t>(c.frames));
    }
}

TEST_F(RealtimeStreamingTest, ARealtimeStreamCarriesTheToneBothWays) {
    struct Case {
        const char* what;
        uint32_t minRate;
        double rate;
    };
    // In the second case the pins accept 48000 only, so a host at 44100 has to go through the
    // resampler.
    const Case cases[] = {{"same rate", 44100, 48000}, {"resampled", 48000, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restart counts are compared with a value taken beforehand, so restarts of earlier
        // streams do not disturb the result.
        uint32_t before = GlitchRestarts();
        Json::Value capture = WithKey(RealtimePin("capture", 1, c.minRate), "source", "tone:1000");
        Stream({Card({RealtimePin("render", 2, c.minRate), capture}, true)}, c.rate, 512, 150);
        EXPECT_TRUE(host.indicesOk);
        EXPECT_TRUE(host.positionsOk);
        EXPECT_EQ(0, host.resets);
        EXPECT_EQ(before, GlitchRestarts());
        EXPECT_EQ(4u, PinsCreated());  // two pins opened by init, then again at the start

        std::vector<double> left = Rendered();
        // Skips 2048 samples after the first sound to leave out the start; the next line makes
        // sure that more than 4096 remain to measure.
        size_t settle = LeadingSilence(left) + 2048;
        ASSERT_LT(settle + 4096, left.size());
        EXPECT_NEAR(1000.0, testsupport::DominantFrequency(left, 48000, 990, 1010, 0.25, settle), 1.0);
        // The sine left OnSwitch at half scale, so 0 dB means that the level was kept.
        EXPECT_NEAR(0.0, testsupport::Decibels(testsupport::ToneAmplitude(left, 48000, 1000, settle) / 0.5), 0.2);

        size_t heard = LeadingSilence(host.input) + 2048;
        ASSERT_LT(heard + 4096, host.input.size());
        // The input is measured at the host's rate, the rendered bytes above at the device's
        // 48000.
        EXPECT_NEAR(1000.0, testsupport::DominantFrequency(host.input, c.rate, 990, 1010, 0.25, heard), 1.0);
        EXPECT_NEAR(0.0, testsupport::Decibels(testsupport::ToneAmplitude(host.input, c.rate, 1000, heard) / 0.5), 0.2);
    }
}

TEST_F(RealtimeStreamingTest, RealtimeRenderBesideStandardCaptureFollowsTheCapturePackets) {
    uint32_t before = GlitchRestarts();
    Json::Value card = Card({RealtimePin("render", 2)}, true);
    // The capture pin sits on its own interface without the real-time alias, so a single stream
    // mixes both kinds of pin.
    card["interfaces"].append(Interface("mic", {Pin("capture", 2)}));
    Stream({card}, 48000, 256, 200);
    EXPECT_TRUE(host.indicesOk);
    EXPECT_TRUE(host.positionsOk);
    EXPECT_LE(GlitchRestarts() - before, 2u);  // a starved thread may see one late packet
    EXPECT_EQ(4u, PinsCreated());
    std::vector<double> left = Rendered();
    size_t settle = LeadingSilence(left) + 2048;
    ASSERT_LT(settle + 4096, left.size());
    EXPECT_NEAR(1000.0, testsupport::DominantFrequency(left, 48000, 990, 1010, 0.25, settle), 1.0);
}

TEST_F(RealtimeStreamingTest, AHostSlowerThanThePeriodRestartsAfterSixtyFourZeroTimeOuts) {
    uint32_t before = GlitchRestarts(RestartCause::kZeroTimeouts);
    // Each slow call overruns its 1333 us period by 267 us, so the device gets ahead of the host
    // and the waits drop to zero until their limit is reached. After 100 calls the host is fast
    // again, which lets the remaining 200 come through.
    host.slowCalls = 100;
    host.slowFor = std::chrono::microseconds(1600);  // periods of 64 frames last 1333 us
    Stream({Card({RealtimePin("render", 2)}, true)}, 48000, 64, 300);
    host.slowCalls = 0;
    EXPECT_GT(GlitchRestarts(RestartCause::kZeroTimeouts), before);
    // One pin opened by init, one at the start and at least one more by a restart.
    EXPECT_GE(PinsCreated(), 3u);
    EXPECT_TRUE(host.indicesOk);
    EXPECT_EQ(0, host.resets);
}

// At 48000 Hz, 600 ms are 28800 frames or 112.5 periods of 256. Less 65 for the warm-up, 47 host
// calls remain, so the 60 asked for can be reached only through a restart.
TEST_F(RealtimeStreamingTest, AMasterWhosePositionStandsStillRestartsTheStream) {
    uint32_t before = GlitchRestarts(RestartCause::kStall);
    // Each stream runs 600 ms: 65 periods of warm-up, then about 47 host calls.
    Stream({Card({WithKey(RealtimePin("render", 2), "stallAfter", 600)}, true)}, 48000, 256, 60);
    EXPECT_GT(GlitchRestarts(RestartCause::kStall), before);
    EXPECT_GE(PinsCreated(), 3u);
    EXPECT_TRUE(host.indicesOk);
    // OnSwitch checks against a count that is not reset, so the sample position has to run on
    // across the restart.
    EXPECT_TRUE(host.positionsOk);
}

TEST_F(RealtimeStreamingTest, ARateChangeWhileRunningRecreatesTheRealtimePins) {
    uint32_t before = GlitchRestarts();
    Stream({Card({RealtimePin("render", 2)}, true)}, 48000, 256, 200, 80,
           [](IASIO* driver) { EXPECT_EQ(ASE_OK, driver->setSampleRate(44100)); });
    std::vector<uint32_t> rates;
    for (const Json::Value& event : TraceEvents(trace_, "KsCreatePin")) {
        if (event["result"].asUInt() == 0) rates.push_back(event["rate"].asUInt());
    }
    // Init and start open the pin at 48000, then the change opens it once more at 44100, which its
    // range includes. The unchanged counts below show that this is neither counted as a glitch nor
    // passed to the host as a reset.
    EXPECT_EQ((std::vector<uint32_t>{48000, 48000, 44100}), rates);
    EXPECT_EQ(before, GlitchRestarts());
    EXPECT_EQ(0, host.resets);
    EXPECT_TRUE(host.positionsOk);
}

// In the third case the poll at 5 finds the device behind, so the next one is due at 6: asked at 5
// the wait is 1 ms, asked at 9 the deadline has passed and the wait is 0.
TEST(MasterClockTest, WaitsFollowTheDeadlinesAndZeroTimeOutsRunOut) {
    struct Step {
        bool master;
        uint32_t now;
        bool ok;
        uint32_t waitMs;
        int polled;  // -1: none, else 1 when a period ran and the device is still behind
        bool switched;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"no master waits for packets", {{false, 0, true, 1000, -1, false}}},
        {"the first poll is at once", {{true, 5, true, 0, -1, false}}},
        {"behind: poll again in a millisecond",
         {{true, 5, true, 0, 1, true}, {true, 5, true, 1, -1, false}, {true, 9, true, 0, -1, false}}},
        {"ahead: the next period at once", {{true, 5, true, 0, 0, true}, {true, 5, true, 0, -1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MasterClock clock;
        for (const Step& step : c.steps) {
            // No step expects 12345, so a NextWait that leaves the wait unset fails.
            uint32_t waitMs = 12345;
            EXPECT_EQ(step.ok, clock.NextWait(step.master, step.now, waitMs));
            EXPECT_EQ(step.waitMs, waitMs);
            if (step.polled >= 0) clock.Polled(step.switched, step.polled == 1, step.now);
        }
    }
    MasterClock clock;
    uint32_t waitMs = 0;
    // The loop uses up one zero wait less than the limit: with a limit of 64, 63 calls succeed and
    // the 64th, below, returns false. Reset starts the count again.
    for (uint32_t zero = 1; zero < MasterClock::kZeroTimeoutLimit; ++zero) {
        ASSERT_TRUE(clock.NextWait(true, 0, waitMs));
        clock.Polled(true, false, 0);
    }
    EXPECT_FALSE(clock.NextWait(true, 0, waitMs));
    clock.Reset();
    EXPECT_TRUE(clock.NextWait(true, 0, waitMs));
}

// 900 + 200 = 1100 wraps to 100, and 100 - 200 = -100 wraps to 900. For -2500 a plain % would
// leave -500, which needs one more lap to become 500. An empty buffer gives 0 and must not cause a
// division by zero.
TEST(RealtimeCopiesTest, PositionsWrapWithinTheCyclicBuffer) {
    struct Case {
        const char* what;
        uint32_t offset;
        int64_t delta;
        uint32_t bytes;
        uint32_t expected;
    };
    const Case cases[] = {
        {"inside", 100, 50, 1000, 150},       {"past the end", 900, 200, 1000, 100},
        {"before the start", 100, -200, 1000, 900}, {"more than a lap", 0, -2500, 1000, 500},
        {"no buffer", 100, 50, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, WrapOffset(c.offset, c.delta, c.bytes)) << c.what;

    // 4 ms at 48000 Hz, 4-byte frames; capture reads behind by the start offset.
    EXPECT_EQ(192 * 4, CopyLead(true, 4, 0, 48000, 4, 12288));
    // (4 - 10) ms × 48 frames × 4 bytes = -1152. The lead may be negative because WrapOffset takes
    // a signed delta.
    EXPECT_EQ(-6 * 48 * 4, CopyLead(false, 4, 10, 48000, 4, 12288));
    // A stored lead of any size only turns the buffer round: 0xFFFFFFFF ms is 4294967295 × 48 frames.
    EXPECT_EQ(static_cast<int64_t>((__int128{0xFFFFFFFFu} * 48 * 4) % 12288), CopyLead(true, 0xFFFFFFFFu, 0, 48000, 4, 12288));
    EXPECT_EQ(0, CopyLead(true, 4, 0, 48000, 4, 0));
    // Rendering starts one period, 2048 bytes, into the buffer; capture starts one period before
    // its end, at 10240. With the 192 frames of lead this gives the 512 + 192 of the warm-up test.
    EXPECT_EQ(512u * 4, StartDataPosition(true, 12288, 512, 4));
    EXPECT_EQ(12288u - 512 * 4, StartDataPosition(false, 12288, 512, 4));

    RealtimeCursor cursor;
    uint64_t played = 0;
    // A position lower than the last one counts as a wrap, so the totals are 400, 900, 1100, 1600
    // and 2500.
    for (uint32_t position : {400u, 900u, 100u, 600u, 1500u}) played = cursor.Advance(position, 1000);
    EXPECT_EQ(2 * 1000u + 500, played);  // 1500 reads as 500 after a second wrap
    // 2500 bytes are 625 frames: enough for 6 periods of 100, but short of the 700 that 7 periods
    // need.
    EXPECT_FALSE(MasterBehind(played, 48000, 4, 100, 6, 48000));
    EXPECT_TRUE(MasterBehind(played, 48000, 4, 100, 7, 48000));
    // A resampled master: 512 host frames at 44100 are 557.3 device frames at 48000.
    EXPECT_TRUE(MasterBehind(557 * 4, 44100, 4, 512, 1, 48000));
    EXPECT_FALSE(MasterBehind(558 * 4, 44100, 4, 512, 1, 48000));
}

}  // namespace
}  // namespace dravik::test
