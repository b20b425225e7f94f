#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dravik/com_server.h"
#include "dravik/driver_object.h"
#include "dravik/driver_state.h"
#include "dravik/pin_streaming.h"
#include "dravik/pins.h"
#include "dravik/process_state.h"
#include "dravik/streaming_thread.h"
#include "dravik/tests/discovery_sets.h"
#include "dravik/tests/stream_session.h"
#include "dravik/tests/trace_events.h"
#include "platform/ks/pin_stream.h"
#include "platform/win/sync_objects.h"
#include "tests/support/tone_measure.h"
#include "tests/support/wav_reader.h"

namespace dravik::test {
namespace {

// What the host side of a stream sees; the callback runs on the streaming thread.
struct Host {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<ASIOBufferInfo> infos;
    int32_t frames = 256;
    double rate = 48000;
    long switches = 0, wanted = 0;
    std::chrono::steady_clock::time_point last;
    double longestGapMs = 0;
    uint64_t phase = 0;
    std::vector<double> input0, input1;
} host;

void OnSwitch(int32_t index, ASIOBool) {
    std::lock_guard<std::mutex> hold(host.lock);
    for (ASIOBufferInfo& info : host.infos) {
        auto* samples = static_cast<int32_t*>(info.buffers[index]);
        if (info.isInput) {
            auto& into = info.channelNum == 0 ? host.input0 : host.input1;
            for (int32_t f = 0; f < host.frames; ++f) into.push_back(samples[f] / 2147483648.0);
        } else {
            for (int32_t f = 0; f < host.frames; ++f) {
                samples[f] = static_cast<int32_t>(std::lround(std::sin(2 * M_PI * 1000.0 * (host.phase + f) / host.rate) * 1073741823.0));
            }
        }
    }
    host.phase += static_cast<uint64_t>(host.frames);
    auto now = std::chrono::steady_clock::now();
    if (host.switches > 0) {
        host.longestGapMs = std::max(host.longestGapMs, std::chrono::duration<double, std::milli>(now - host.last).count());
    }
    host.last = now;
    ++host.switches;
    host.changed.notify_all();
}

class PinStreamingTest : public DiscoveryTest {
protected:
    void TearDown() override {
        unsetenv("WINPLAT_TRACE");
        DiscoveryTest::TearDown();
    }

    // Streams `switches` host periods over a one-interface set; false on a driver error.
    // `act` runs on the test's thread once `actAt` switches have come.
    void Stream(std::vector<Json::Value> pins, double rate, int32_t frames, long switches, long actAt = 0,
                const std::function<void(IASIO*)>& act = {}) {
        Rescan(SetText({Device("Card", {Interface("card", std::move(pins))})}));
        trace_ = TraceInto(root_.path());
        IASIO* driver = InitDriverAt(static_cast<uint32_t>(rate));
        ASSERT_NE(nullptr, driver);
        {
            std::lock_guard<std::mutex> hold(host.lock);
            host.infos = ChannelInfos(driver);
            host.frames = frames;
            host.rate = rate;
            host.switches = host.phase = 0;
            host.longestGapMs = 0;
            host.wanted = switches;
            host.input0.clear();
            host.input1.clear();
        }
        callbacks_.bufferSwitch = &OnSwitch;
        ASSERT_EQ(ASE_OK, driver->createBuffers(host.infos.data(), static_cast<int32_t>(host.infos.size()), frames, &callbacks_));
        int32_t in = 0, out = 0;
        ASSERT_EQ(ASE_OK, driver->getLatencies(&in, &out));
        latencies_ = {in, out};
        ASSERT_EQ(ASE_OK, driver->start());
        if (act) {
            std::unique_lock<std::mutex> hold(host.lock);
            host.changed.wait_for(hold, std::chrono::seconds(60), [&] { return host.switches >= actAt; });
            hold.unlock();
            act(driver);
        }
        {
            std::unique_lock<std::mutex> hold(host.lock);
            // A bound for a loaded machine, not a speed check.
            host.changed.wait_for(hold, std::chrono::seconds(60), [] { return host.switches >= host.wanted; });
        }
        driver->stop();
        driver->disposeBuffers();
        driver->Release();
        unsetenv("WINPLAT_TRACE");
        ASSERT_GE(host.switches, switches);
    }

    // Rates of the pins created, in order.
    std::vector<uint32_t> CreatedRates() {
        std::vector<uint32_t> rates;
        for (const Json::Value& event : TraceEvents(trace_, "KsCreatePin")) {
            if (event["result"].asUInt() == 0) rates.push_back(event["rate"].asUInt());
        }
        return rates;
    }

    std::vector<uint32_t> PacketFrames(const char* direction) {
        std::vector<uint32_t> frames;
        for (const Json::Value& event : TraceEvents(trace_, "packet")) {
            if (event["dir"].asString() == direction) frames.push_back(event["frames"].asUInt());
        }
        return frames;
    }

    std::string trace_;
    ASIOCallbacks callbacks_{};
    std::pair<int32_t, int32_t> latencies_;
};

Json::Value WithKey(Json::Value pin, const char* key, const char* value) {
    pin[key] = value;
    return pin;
}

TEST_F(PinStreamingTest, RenderCarriesTheHostsSineAfterThreeSilentPackets) {
    struct Case {
        const char* what;
        const char* sink;
        uint32_t minRate;
        double rate;
        int32_t frames;
        long switches;
    };
    const Case cases[] = {{"same rate", "same.wav", 44100, 48000, 256, 200}, {"resampled", "resampled.wav", 48000, 44100, 512, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream({WithKey(Pin("render", 2, 16, c.minRate, 48000), "sink", (std::string("wav:") + c.sink).c_str())}, c.rate,
               c.frames, c.switches);
        testsupport::WavAudio audio;
        ASSERT_TRUE(testsupport::ReadWav(root_.path() + "/ks/" + c.sink, audio));
        EXPECT_EQ(48000u, audio.rate);
        const std::vector<double>& left = audio.channels[0];
        size_t silent = 0;
        while (silent < left.size() && left[silent] == 0) ++silent;
        std::vector<uint32_t> packets = PacketFrames("write");
        ASSERT_GT(packets.size(), 10u);
        if (c.rate == 48000) {
            EXPECT_EQ(3u * 256 + 1, silent);  // the sine starts at 0
            EXPECT_GE(left.size(), static_cast<size_t>(c.switches + 1) * 256);
            EXPECT_LE(left.size(), static_cast<size_t>(c.switches + 7) * 256);
            EXPECT_EQ(32, latencies_.second);
        } else {
            for (uint32_t frames : packets) EXPECT_TRUE(frames == 557 || frames == 558) << frames;
            EXPECT_EQ(65, latencies_.second);
        }
        size_t settle = silent + 2048;
        ASSERT_LT(settle, left.size());
        EXPECT_NEAR(1000.0, testsupport::DominantFrequency(left, 48000, 990, 1010, 0.25, settle), 1.0);
        EXPECT_NEAR(0.0, testsupport::Decibels(testsupport::ToneAmplitude(left, 48000, 1000, settle) / 0.5), 0.2);
    }
}

TEST_F(PinStreamingTest, CaptureDeliversTheToneOnBothChannelsOfAMonoPin) {
    struct Case {
        const char* what;
        uint32_t minRate;
        double rate;
    };
    for (const Case& c : {Case{"same rate", 44100, 48000}, Case{"resampled", 48000, 44100}}) {
        SCOPED_TRACE(c.what);
        Stream({WithKey(Pin("capture", 1, 16, c.minRate, 48000), "source", "tone:1000")}, c.rate, 256, 150);
        std::vector<uint32_t> packets = PacketFrames("read");
        ASSERT_FALSE(packets.empty());
        if (c.rate == 48000) {
            EXPECT_EQ(193u, packets[0]);
        }
        ASSERT_EQ(host.input0.size(), host.input1.size());
        EXPECT_EQ(host.input0, host.input1);
        size_t settle = 4096;
        ASSERT_LT(settle, host.input0.size());
        EXPECT_NEAR(1000.0, testsupport::DominantFrequency(host.input0, c.rate, 990, 1010, 0.25, settle), 1.0);
        EXPECT_NEAR(0.0, testsupport::Decibels(testsupport::ToneAmplitude(host.input0, c.rate, 1000, settle) / 0.5), 0.2);
    }
}

TEST_F(PinStreamingTest, GlitchesRestartTheStreamAndItResumes) {
    struct Case {
        const char* what;
        std::vector<Json::Value> pins;
        double leastGapMs;
    };
    Json::Value stalling = Pin("render", 2);
    stalling["stallAfter"] = 50;
    Json::Value stallingCapture = Pin("capture", 2);
    stallingCapture["stallAfter"] = 30;
    const Case cases[] = {
        {"a pin that falls silent", {stalling}, 1000},
        {"capture pins drifting apart", {Pin("capture", 2), stallingCapture}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t before = GlitchRestarts();
        Stream(c.pins, 48000, 256, 120);
        EXPECT_GT(GlitchRestarts(), before);
        EXPECT_GE(CreatedRates().size(), 2 * c.pins.size());
        EXPECT_GE(host.longestGapMs, c.leastGapMs);
    }
}

TEST_F(PinStreamingTest, CaptureAndRenderTogetherKeepStreaming) {
    uint32_t before = GlitchRestarts();
    Stream({Pin("render", 2, 24), Pin("capture", 2, 24)}, 48000, 256, 300);
    // A starved thread on a loaded machine may see a late packet; a stream that restarts on and
    // on would not get its 300 switches.
    EXPECT_LE(GlitchRestarts() - before, 2u);
}

TEST_F(PinStreamingTest, AStarvedWatchdogRestartsTheStream) {
    uint32_t flags = Globals().flags;
    Globals().flags |= kFlagWatchdog;
    uint32_t before = GlitchRestarts();
    Stream({Pin("render", 2)}, 48000, 256, 100, 20, [&](IASIO*) {
        StopMiniThread();  // its heartbeat grows old
        for (int waited = 0; waited < 10000 && GlitchRestarts() == before; waited += 10) win::Sleep(10);
        StartMiniThread();
    });
    Globals().flags = flags;
    EXPECT_GT(GlitchRestarts(), before);
}

TEST_F(PinStreamingTest, ARateChangeWhileRunningRecreatesThePins) {
    uint32_t before = GlitchRestarts();
    Stream({Pin("render", 2)}, 48000, 256, 200, 100, [](IASIO* driver) { EXPECT_EQ(ASE_OK, driver->setSampleRate(44100)); });
    EXPECT_EQ((std::vector<uint32_t>{48000, 48000, 44100}), CreatedRates());
    EXPECT_EQ(before, GlitchRestarts());
}

}  // namespace
}  // namespace dravik::test
