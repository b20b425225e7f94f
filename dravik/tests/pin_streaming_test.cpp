/*
 * Runs whole streams through the driver over simulated pins and checks the audio, the restarts and
 * the pace. The fixture plants a device set, creates buffers, starts the driver and waits for a
 * number of buffer switches, while OnSwitch on the streaming thread writes a sine to the outputs
 * and collects the inputs. Both threads meet in the global `host`, guarded by its mutex, and its
 * condition variable wakes the waiting test. Once the stream has stopped, the tests read `host`
 * without the lock, together with the WAV sinks and the trace file.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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
    // `switches` counts the callbacks of this stream, also across restarts. `wanted` is the count
    // the test waits for, and an action may raise it under the lock while the stream runs.
    long switches = 0, wanted = 0;
    std::chrono::steady_clock::time_point last;
    double longestGapMs = 0;
    // Frames played so far, which lets the sine run on from one buffer to the next without a jump.
    uint64_t phase = 0;
    std::vector<double> input0, input1;
    bool indicesOk = true;
    bool writeOutputs = true;  // off: the output stays silent (outputReady may take it at any time)
} host;

void OnSwitch(int32_t index, ASIOBool) {
    // Held for the whole callback, so a test that keeps the lock for long would stall the stream.
    std::lock_guard<std::mutex> hold(host.lock);
    // The index must go 0, 1, 0, 1 from the first switch on. The counter is not reset when the
    // driver restarts its pins, so the alternation has to hold across a restart as well.
    if (index != (host.switches & 1)) host.indicesOk = false;
    for (ASIOBufferInfo& info : host.infos) {
        auto* samples = static_cast<int32_t*>(info.buffers[index]);
        if (info.isInput) {
            auto& into = info.channelNum == 0 ? host.input0 : host.input1;
            // Full scale of a 32-bit sample is 2^31, so a sample of 1073741824 is stored as 0.5.
            for (int32_t f = 0; f < host.frames; ++f) into.push_back(samples[f] / 2147483648.0);
        } else if (host.writeOutputs) {
            for (int32_t f = 0; f < host.frames; ++f) {
                // The peak is half of full scale, the 0.5 the render test measures against. At
                // 48000 Hz one period of the tone takes 48 frames.
                samples[f] = static_cast<int32_t>(std::lround(std::sin(2 * M_PI * 1000.0 * (host.phase + f) / host.rate) * 1073741823.0));
            }
        }
    }
    host.phase += static_cast<uint64_t>(host.frames);
    auto now = std::chrono::steady_clock::now();
    // The first switch has no predecessor, and `last` may still hold a time from an earlier
    // stream.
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
    // `afterStop` runs on the test's thread after stop and before the driver is released.
    void Stream(std::vector<Json::Value> pins, double rate, int32_t frames, long switches, long actAt = 0,
                const std::function<void(IASIO*)>& act = {}, const std::function<void()>& afterStop = {}) {
        StreamInterfaces({std::move(pins)}, rate, frames, switches, actAt, act, afterStop);
    }

    // The same over one device with several interfaces. An interface opens one pin of each
    // direction, the last of equal ones; one with a single pin opens it only when it is the
    // device's best.
    void StreamInterfaces(std::vector<std::vector<Json::Value>> interfaces, double rate, int32_t frames, long switches,
                          long actAt = 0, const std::function<void(IASIO*)>& act = {},
                          const std::function<void()>& afterStop = {}) {
        std::vector<Json::Value> described;
        for (size_t i = 0; i < interfaces.size(); ++i) {
            // Numbered names keep the interfaces of one device apart.
            described.push_back(Interface("card" + std::to_string(i), std::move(interfaces[i])));
        }
        Rescan(SetText({Device("Card", std::move(described), service_)}));
        trace_ = TraceInto(root_.path());
        IASIO* driver = InitDriverAt(static_cast<uint32_t>(rate));
        ASSERT_NE(nullptr, driver);
        {
            // Nothing calls back before start, so the whole state is renewed here. `writeOutputs`
            // is left alone, so a test can set it before it streams and has to put it back
            // afterwards.
            std::lock_guard<std::mutex> hold(host.lock);
            host.infos = ChannelInfos(driver);
            host.frames = frames;
            host.rate = rate;
            host.switches = host.phase = 0;
            host.longestGapMs = 0;
            host.indicesOk = true;
            host.wanted = switches;
            host.input0.clear();
            host.input1.clear();
        }
        callbacks_.bufferSwitch = &OnSwitch;
        // Fills in the buffer pointers in `host.infos`, which OnSwitch then uses, so the vector
        // must not change until the stream has stopped.
        ASSERT_EQ(ASE_OK, driver->createBuffers(host.infos.data(), static_cast<int32_t>(host.infos.size()), frames, &callbacks_));
        int32_t in = 0, out = 0;
        ASSERT_EQ(ASE_OK, driver->getLatencies(&in, &out));
        latencies_ = {in, out};
        ASSERT_EQ(ASE_OK, driver->start());
        if (act) {
            std::unique_lock<std::mutex> hold(host.lock);
            host.changed.wait_for(hold, std::chrono::seconds(60), [&] { return host.switches >= actAt; });
            // Released before the action runs: the callback needs the lock for streaming to go on,
            // and most actions take it themselves.
            hold.unlock();
            act(driver);
        }
        {
            // This wait begins after the action has returned, so it sees a `wanted` that the
            // action raised.
            std::unique_lock<std::mutex> hold(host.lock);
            // A bound for a loaded machine, not a speed check.
            host.changed.wait_for(hold, std::chrono::seconds(60), [] { return host.switches >= host.wanted; });
        }
        // Called without the lock, which a callback still under way needs in order to finish.
        driver->stop();
        if (afterStop) afterStop();
        driver->disposeBuffers();
        driver->Release();
        // Tracing lasts until after the release, so the file holds the whole life of the driver in
        // this run.
        unsetenv("WINPLAT_TRACE");
        // Compares with the argument and not with `host.wanted`, which the action may have raised.
        ASSERT_GE(host.switches, switches);
    }

    // Rates of the pins created, in order.
    std::vector<uint32_t> CreatedRates() {
        std::vector<uint32_t> rates;
        for (const Json::Value& event : TraceEvents(trace_, "KsCreatePin")) {
            // Refused formats leave a record too, with a result other than 0. A restart creates
            // the pins anew, so their rates then appear again.
            if (event["result"].asUInt() == 0) rates.push_back(event["rate"].asUInt());
        }
        return rates;
    }

    // `direction` is "write" for render packets and "read" for capture packets. The sizes count
    // frames at the pin's rate, which differ from the host's when the stream is resampled.
    std::vector<uint32_t> PacketFrames(const char* direction) {
        std::vector<uint32_t> frames;
        for (const Json::Value& event : TraceEvents(trace_, "packet")) {
            if (event["dir"].asString() == direction) frames.push_back(event["frames"].asUInt());
        }
        return frames;
    }

    std::string trace_;
    const char* service_ = "sim";
    ASIOCallbacks callbacks_{};
    std::pair<int32_t, int32_t> latencies_;
};

// Changes its own copy, so a pin description can be reused for several variants.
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
    // The second pin starts at 48000, so a host at 44100 can only be served by resampling.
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
            // Three packets of 256 frames are 768 zeros, and the first sample of the sine, itself
            // 0, makes 769.
            EXPECT_EQ(3u * 256 + 1, silent);  // the sine starts at 0
            // Each switch adds a packet of 256 frames. The range leaves room for the three silent
            // packets and for a few more switches before the stop takes hold.
            EXPECT_GE(left.size(), static_cast<size_t>(c.switches + 1) * 256);
            EXPECT_LE(left.size(), static_cast<size_t>(c.switches + 7) * 256);
            EXPECT_EQ(32, latencies_.second);
        } else {
            // 512 host frames at 44100 Hz last as long as 512 * 48000 / 44100 = 557.3 frames at
            // 48000 Hz, so the packets have to alternate between the two whole numbers around
            // that.
            for (uint32_t frames : packets) EXPECT_TRUE(frames == 557 || frames == 558) << frames;
            EXPECT_EQ(65, latencies_.second);
        }
        // Measuring starts 2048 frames after the silence, so that the onset of the tone does not
        // disturb the result.
        size_t settle = silent + 2048;
        ASSERT_LT(settle, left.size());
        EXPECT_NEAR(1000.0, testsupport::DominantFrequency(left, 48000, 990, 1010, 0.25, settle), 1.0);
        // 0.2 dB allows the amplitude to be off by about 2 percent.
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
        // The pin has one channel while the host reads two, so both must be filled from the same
        // samples.
        Stream({WithKey(Pin("capture", 1, 16, c.minRate, 48000), "source", "tone:1000")}, c.rate, 256, 150);
        std::vector<uint32_t> packets = PacketFrames("read");
        ASSERT_FALSE(packets.empty());
        if (c.rate == 48000) {
            EXPECT_EQ(193u, packets[0]);
        }
        ASSERT_EQ(host.input0.size(), host.input1.size());
        // Compared exactly and without a tolerance, as both channels carry the same data.
        EXPECT_EQ(host.input0, host.input1);
        // Skips the first 16 host buffers of 256 frames.
        size_t settle = 4096;
        ASSERT_LT(settle, host.input0.size());
        EXPECT_NEAR(1000.0, testsupport::DominantFrequency(host.input0, c.rate, 990, 1010, 0.25, settle), 1.0);
        EXPECT_NEAR(0.0, testsupport::Decibels(testsupport::ToneAmplitude(host.input0, c.rate, 1000, settle) / 0.5), 0.2);
    }
}

// The largest distance of `samples[first, first + count)` from the sine at `frequency` that fits
// them best (least squares).
double LargestSineMisfit(const std::vector<double>& samples, size_t first, size_t count, double rate, double frequency) {
    // Sums for fitting a * sin + b * cos. With two weights the unknown phase becomes part of a
    // linear problem and needs no search.
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t n = first; n < first + count; ++n) {
        double s = std::sin(2 * M_PI * frequency * static_cast<double>(n) / rate);
        double c = std::cos(2 * M_PI * frequency * static_cast<double>(n) / rate);
        ss += s * s, sc += s * c, cc += c * c, ys += samples[n] * s, yc += samples[n] * c;
    }
    // Solves the two equations by determinants. The range has to cover enough samples: a single
    // one gives a determinant of 0. The 256 frames used below span almost six periods of the tone.
    double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double largest = 0;
    // The index counts from the start of `samples` in both loops, so the fitted phase applies here
    // unchanged.
    for (size_t n = first; n < first + count; ++n) {
        double fit = a * std::sin(2 * M_PI * frequency * static_cast<double>(n) / rate) +
                     b * std::cos(2 * M_PI * frequency * static_cast<double>(n) / rate);
        largest = std::max(largest, std::fabs(samples[n] - fit));
    }
    return largest;
}

TEST_F(PinStreamingTest, ResampledCaptureKeepsEveryDeviceFrameAcrossBufferBoundaries) {
    // A device frame dropped or zeroed at a boundary leaves a misfit of several hundredths of the
    // tone's 0.5 around it; the resampler alone stays far below 0.01.
    constexpr double kMisfitLimit = 0.01;
    constexpr long kBoundaries = 400;
    for (int32_t frames : {512, 256}) {
        SCOPED_TRACE(frames);
        // The counter runs on from one stream to the next, so only the difference across this
        // stream says anything.
        uint32_t restarts = GlitchRestarts();
        Stream({WithKey(Pin("capture", 2, 16, 48000, 48000), "source", "tone:1000")}, 44100, frames, kBoundaries + 4);
        restarts = GlitchRestarts() - restarts;
        std::vector<uint32_t> packets = PacketFrames("read");
        ASSERT_GT(packets.size(), 10u);
        auto b = static_cast<size_t>(frames);
        // Also keeps the loop below inside the data: the last window ends at boundary 401 plus
        // half a buffer, short of the 404 buffers required here.
        ASSERT_GE(host.input0.size(), (kBoundaries + 4) * b);
        EXPECT_NEAR(0.5, testsupport::ToneAmplitude(host.input0, 44100, 1000, 2 * b), 0.01);
        // Each boundary between host buffers from the second on, with half a buffer on each side.
        std::vector<size_t> bad;
        for (size_t k = 2; k < kBoundaries + 2; ++k) {
            // For k = 2 and 512 frames the window runs from 768 up to 1280, with boundary 1024 in
            // its middle.
            if (LargestSineMisfit(host.input0, k * b - b / 2, b, 44100, 1000) > kMisfitLimit) bad.push_back(k);
        }
        // A glitch restart (a starved thread on a loaded machine) starts the tone again once.
        EXPECT_LE(bad.size(), restarts) << "first bad boundary " << (bad.empty() ? 0 : bad[0]) << " of " << kBoundaries;
    }
}

Json::Value WithCount(Json::Value pin, const char* key, uint32_t value) {
    pin[key] = value;
    return pin;
}

// Waits (bounded for a loaded machine) until the count passes `before`.
bool RestartedSince(RestartCause cause, uint32_t before) {
    // Take `before` ahead of starting the stream, or a restart that comes early would be missed.
    // The caller must not hold the host lock, since the stream needs it to get as far as the
    // restart.
    for (int waited = 0; waited < 20000 && GlitchRestarts(cause) == before; waited += 10) win::Sleep(10);
    return GlitchRestarts(cause) > before;
}

TEST_F(PinStreamingTest, GlitchesRestartTheStreamForTheirCauseAndItResumes) {
    struct Case {
        const char* what;
        const char* service;  // "ews88mt" works in whole periods: it does not tolerate underruns
        std::vector<std::vector<Json::Value>> interfaces;
        size_t pins;  // opened
        RestartCause cause;
        // Causes whose counts must stay unchanged, which shows that the glitch was put down to the
        // right one.
        std::vector<RestartCause> never;
        bool starveWatchdog;
        // The least pause the host must see. It is 1000 where the driver waits out a silence
        // before it restarts.
        double leastGapMs;
    };
    const Json::Value render = Pin("render", 2), capture = Pin("capture", 2);
    // The first two rows use the same pins and differ only in the service, which alone decides
    // between an underrun and a silence. In the row with two render pins, each interface lists two
    // equal ones because a single pin might not be opened; the last of each is used, so one of the
    // opened pins is the stalling one.
    const Case cases[] = {
        {"render plays out while the capture pin stalls", "ews88mt", {{render, WithCount(capture, "stallAfter", 40)}}, 2,
         RestartCause::kUnderrun, {RestartCause::kSilence}, false, 0},
        {"a driver tolerating underruns waits for the silence", "sim", {{render, WithCount(capture, "stallAfter", 40)}}, 2,
         RestartCause::kSilence, {RestartCause::kUnderrun}, false, 1000},
        {"capture pins drifting apart", "sim", {{render, capture}, {render, WithCount(capture, "stallAfter", 30)}}, 4,
         RestartCause::kOverrun, {RestartCause::kSilence, RestartCause::kStall}, false, 0},
        {"render packets completing late pile up", "sim", {{WithCount(render, "lateMs", 20), capture}}, 2,
         RestartCause::kLateCapture, {RestartCause::kStall}, false, 0},
        {"render packets completing very late", "sim", {{WithCount(render, "lateMs", 60), capture}}, 2,
         RestartCause::kLateCapture, {RestartCause::kStall}, false, 0},
        {"the only pin falls silent", "sim", {{WithCount(render, "stallAfter", 50)}}, 1, RestartCause::kSilence, {}, false,
         1000},
        {"one of two render pins falls silent", "sim", {{render, render}, {render, WithCount(render, "stallAfter", 50)}}, 2,
         RestartCause::kStall, {RestartCause::kSilence}, false, 0},
        {"a starved watchdog", "sim", {{render}}, 1, RestartCause::kWatchdog, {}, true, 0},
    };
    // The watchdog row changes this global value, so it is kept here and written back after each
    // stream.
    uint32_t flags = Globals().flags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service_ = c.service;
        if (c.starveWatchdog) Globals().flags |= kFlagWatchdog;
        // Read before the stream starts, so that a restart before the action runs is counted too.
        uint32_t before = GlitchRestarts(c.cause);
        std::vector<uint32_t> neverBefore;
        for (RestartCause cause : c.never) neverBefore.push_back(GlitchRestarts(cause));
        bool restarted = false;
        StreamInterfaces(c.interfaces, 48000, 256, 30, 10, [&](IASIO*) {
            if (c.starveWatchdog) StopMiniThread();  // its heartbeat grows old
            restarted = RestartedSince(c.cause, before);
            // The thread has to run again before the stream can be expected to last, since the
            // watchdog would otherwise go on finding an old heartbeat.
            if (c.starveWatchdog) StartMiniThread();
            std::lock_guard<std::mutex> hold(host.lock);
            // Counted from the switches already seen: after a restart at 60 the stream must reach
            // 80.
            host.wanted = host.switches + 20;  // streaming resumes
        });
        Globals().flags = flags;
        EXPECT_TRUE(restarted);
        for (size_t i = 0; i < c.never.size(); ++i) EXPECT_EQ(neverBefore[i], GlitchRestarts(c.never[i])) << i;
        // Each opened pin is created at least once at first and once more by the restart, so the
        // row with four pins needs 8 creations.
        EXPECT_GE(CreatedRates().size(), 2 * c.pins) << "the pins were made again";
        EXPECT_GE(host.longestGapMs, c.leastGapMs);
        EXPECT_TRUE(host.indicesOk);
    }
    service_ = "sim";
}

TEST_F(PinStreamingTest, PinsTogetherKeepStreamingAtTheDevicesPace) {
    struct Case {
        const char* what;
        std::vector<std::vector<Json::Value>> interfaces;
        std::vector<const char*> sinks;
    };
    auto render = [](const char* sink) { return WithKey(Pin("render", 2, 24), "sink", sink); };
    // An interface opens the last of its equal render pins, so the ones writing to b.wav and c.wav
    // are used and the memory ones only fill the place before them.
    const Case cases[] = {
        {"render and capture", {{render("wav:a.wav"), Pin("capture", 2, 24)}}, {"a.wav"}},
        {"two render pins", {{render("memory"), render("wav:b.wav")}, {render("memory"), render("wav:c.wav")}}, {"b.wav", "c.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> before;
        // The counts per cause serve only the failure message; the check itself uses the total.
        for (uint32_t cause = 0; cause < static_cast<uint32_t>(RestartCause::kCount); ++cause) {
            before.push_back(GlitchRestarts(static_cast<RestartCause>(cause)));
        }
        uint32_t restarts = GlitchRestarts();
        StreamInterfaces(c.interfaces, 48000, 256, 300);
        restarts = GlitchRestarts() - restarts;
        // A starved thread on a loaded machine may see a late packet; a stream that restarts on and
        // on would not get its 300 switches.
        std::string causes;
        for (uint32_t cause = 0; cause < before.size(); ++cause) {
            causes += " " + std::to_string(GlitchRestarts(static_cast<RestartCause>(cause)) - before[cause]);
        }
        EXPECT_LE(restarts, 3u) << "by cause:" << causes;
        EXPECT_TRUE(host.indicesOk);
        for (const char* file : c.sinks) {
            testsupport::WavAudio audio;
            ASSERT_TRUE(testsupport::ReadWav(root_.path() + "/ks/" + file, audio)) << file;
            // One host period per device period: the pin holds about as many packets as switches
            // came, and three silent ones per start.
            double packets = static_cast<double>(audio.channels[0].size()) / 256;
            // Without a restart 300 switches give about 303 packets, and the difference of 3 falls
            // within the 8 allowed. Each restart adds three silent packets, which are taken off
            // first.
            EXPECT_NEAR(packets - 3.0 * restarts, static_cast<double>(host.switches), 8.0) << file;
        }
    }
}

TEST_F(PinStreamingTest, OutputReadyFromAnotherThreadIsSafeThroughTheStop) {
    std::atomic<bool> hammering{true};
    std::thread hammer;
    // Has to be set before the stream starts, because the callback reads it from the first switch
    // on.
    host.writeOutputs = false;
    Stream({Pin("render", 2), Pin("capture", 2)}, 48000, 256, 120, 20,
           [&](IASIO* driver) {
               // Started from the action, so the calls come from a third thread while buffers are
               // being switched. Each one must be answered with ASE_NotPresent, before the stop
               // and after it.
               hammer = std::thread([&hammering, driver] {
                   while (hammering) EXPECT_EQ(ASE_NotPresent, driver->outputReady());
               });
           },
           [&] {
               // The stop ran with the calls coming; they go on against the stopped driver for a while.
               win::Sleep(20);
               // The thread is joined before the driver is released, as it calls through the plain
               // driver pointer until then.
               hammering = false;
               hammer.join();
           });
    host.writeOutputs = true;
    EXPECT_TRUE(host.indicesOk) << "each switch's output is handed over once";
}

TEST_F(PinStreamingTest, AGlitchRestartShowsOnTheTrayIconForASecond) {
    Json::Value stalling = Pin("render", 2);
    stalling["stallAfter"] = 50;
    uint32_t before = GlitchRestarts(RestartCause::kSilence);
    Stream({stalling}, 48000, 256, 30, 10, [&](IASIO*) {
        EXPECT_TRUE(RestartedSince(RestartCause::kSilence, before));
        std::lock_guard<std::mutex> hold(host.lock);
        // 300 periods of 256 frames at 48000 Hz last 1.6 seconds.
        host.wanted = host.switches + 300;  // well over a second: the glitch icon goes again
    });
    std::vector<uint32_t> icons;
    for (const Json::Value& event : TraceEvents(trace_, "")) {  // the records without a call: the UI's
        if (event["src"].asString() == "ui" && event["event"].asString() == "tray" && event["op"].asString() == "modify" &&
            event.isMember("icon")) {
            icons.push_back(event["icon"].asUInt());
        }
    }
    // The search for the running icon starts at the glitch icon, so the one shown before the
    // restart does not count.
    auto glitch = std::find(icons.begin(), icons.end(), 22304u);
    ASSERT_NE(glitch, icons.end()) << "the icon shows the restart";
    EXPECT_NE(std::find(glitch, icons.end(), 22302u), icons.end()) << "and shows running again";
}

TEST_F(PinStreamingTest, ARateChangeWhileRunningRecreatesThePins) {
    uint32_t before = GlitchRestarts();
    // The change comes after 100 of the 200 switches, so the stream has to go on with the new pin
    // to reach its count.
    Stream({Pin("render", 2)}, 48000, 256, 200, 100, [](IASIO* driver) { EXPECT_EQ(ASE_OK, driver->setSampleRate(44100)); });
    // The pin is created twice at the old rate and once at the new one. The count of glitch
    // restarts must not move, because a rate change asked for by the host is not a glitch.
    EXPECT_EQ((std::vector<uint32_t>{48000, 48000, 44100}), CreatedRates());
    EXPECT_EQ(before, GlitchRestarts());
}

}  // namespace
}  // namespace dravik::test
