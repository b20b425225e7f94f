/*
 * Drives the driver object through its audio interface, mostly with an empty device set, where a
 * timed loop takes the place of hardware. Calls follow the host's order of init, createBuffers,
 * start, stop and disposeBuffers, and the driver state is checked along the way. The buffer switch
 * callbacks run on the streaming thread and reach the test through global pointers to a locked
 * record. Latencies are checked by placing hand-made pins in the shared list of open pins. One
 * test holds a callback back to see what the driver refuses while its thread cannot end.
 */
#include "dravik/driver_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "dravik/com_server.h"
#include "dravik/device_tree.h"
#include "dravik/quirks.h"
#include "dravik/driver_state.h"
#include "dravik/streaming_thread.h"
#include "platform/win/sync_objects.h"
#include "platform/win/test_support/sim_root.h"

namespace dravik {
namespace {

class DriverObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No devices: the built-in set would open its pins.
        std::string set = root_.path() + "/devices.json";
        winplattest::WriteWholeFile(set, "{\"devices\": []}");
        // Must be set before the rescan and init below, which are to find the empty set.
        setenv("KSIM_CONFIG", set.c_str(), 1);
        void* object = nullptr;
        ASSERT_EQ(LookupInterface(DriverClassId(), &object), win::S_OK);
        RescanDevices();
        driver_ = static_cast<IASIO*>(object);
        ASSERT_EQ(driver_->init(nullptr), 1);
    }
    void TearDown() override {
        driver_->Release();
        unsetenv("KSIM_CONFIG");
    }

    // The driver writes the buffer addresses back into infos. It is given the address of the
    // fixture's callbacks, so a test that streams sets bufferSwitch before calling this.
    ASIOError CreateBuffers(int32_t frames, std::vector<ASIOBufferInfo>& infos) {
        return driver_->createBuffers(infos.data(), static_cast<int32_t>(infos.size()), frames, &callbacks_);
    }
    ASIOError CreateBuffers(int32_t frames) {
        std::vector<ASIOBufferInfo> none;
        return CreateBuffers(frames, none);
    }

    winplattest::SimRoot root_;
    IASIO* driver_ = nullptr;
    ASIOCallbacks callbacks_{};
};

// With no device the driver still presents a stereo pair each way, so channels 0 and 1 answer and
// channel 2 is refused. Both latencies equal the preferred size of 256 frames.
TEST_F(DriverObjectTest, WithoutDevicesReportsTwoUnconnectedChannelsEachWay) {
    int32_t inputs = 0, outputs = 0;
    ASSERT_EQ(driver_->getChannels(&inputs, &outputs), ASE_OK);
    EXPECT_EQ(inputs, 2);
    EXPECT_EQ(outputs, 2);
    for (int32_t isInput : {1, 0}) {
        for (int32_t channel : {0, 1}) {
            ASIOChannelInfo info{};
            info.channel = channel;
            info.isInput = isInput;
            ASSERT_EQ(driver_->getChannelInfo(&info), ASE_OK);
            EXPECT_EQ(std::string(info.name), "Not Connected " + std::to_string(channel + 1));
            EXPECT_EQ(info.channelGroup, -1);
            EXPECT_EQ(info.type, ASIOSTInt32LSB);
        }
        ASIOChannelInfo beyond{};
        beyond.channel = 2;
        beyond.isInput = isInput;
        EXPECT_EQ(driver_->getChannelInfo(&beyond), ASE_NotPresent);
    }
    int32_t in = 0, out = 0, minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    driver_->getLatencies(&in, &out);
    driver_->getBufferSize(&minimum, &maximum, &preferred, &granularity);
    EXPECT_EQ(std::vector<int32_t>({in, out, minimum, maximum, preferred, granularity}),
              std::vector<int32_t>({256, 256, 64, 2048, 256, 8}));
}

TEST_F(DriverObjectTest, AcceptsRatesOfTheTwoFamilies) {
    struct Case {
        double rate;
        ASIOError result;
    };
    // The fraction in 44100.9 does not cause a refusal. Zero, negative and huge rates must be
    // turned down before any conversion to an integer, since 1e30 fits no integer type and
    // converting it would be undefined.
    const Case cases[] = {
        {8000, ASE_OK},      {11025, ASE_OK},      {12000, ASE_NoClock}, {22050, ASE_OK}, {32000, ASE_OK},
        {44100, ASE_OK},     {48000, ASE_OK},      {50000, ASE_NoClock}, {88200, ASE_OK}, {192000, ASE_OK},
        {44100.9, ASE_OK},   {0, ASE_NoClock},     {-8000, ASE_NoClock}, {1e30, ASE_NoClock},
    };
    for (const Case& c : cases) EXPECT_EQ(driver_->canSampleRate(c.rate), c.result) << c.rate;
    // A refused rate is followed by an accepted one, and the value read back is the accepted one.
    EXPECT_EQ(driver_->setSampleRate(50000), ASE_NoClock);
    ASSERT_EQ(driver_->setSampleRate(96000), ASE_OK);
    ASIOSampleRate rate = 0;
    driver_->getSampleRate(&rate);
    EXPECT_EQ(rate, 96000);
}

TEST_F(DriverObjectTest, ProbesOfUnsupportedOperations) {
    ASIOClockSource clocks[2] = {};
    int32_t count = 2;
    ASSERT_EQ(driver_->getClockSources(clocks, &count), ASE_OK);
    // The count is both input and output: room for two goes in, the one existing source comes out.
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(clocks[0].name, "Big Ben");
    count = 0;
    EXPECT_EQ(driver_->getClockSources(clocks, &count), ASE_InvalidParameter);
    EXPECT_EQ(driver_->setClockSource(0), ASE_OK);
    EXPECT_EQ(driver_->setClockSource(1), ASE_NoClock);
    // No buffers have been created yet, so there is nothing to start.
    EXPECT_EQ(driver_->start(), ASE_NotPresent);
    EXPECT_EQ(driver_->outputReady(), ASE_NotPresent);
    EXPECT_EQ(driver_->future(0, nullptr), ASE_NotPresent);
}

TEST_F(DriverObjectTest, CreateBuffersChecksSizeAndChannels) {
    struct Case {
        int32_t frames;
        std::vector<ASIOBufferInfo> infos;
        ASIOError result;
    };
    // The sizes probe both ends of the range 64 to 2048. The second accepted row follows the first
    // without a disposeBuffers between them, so creating buffers again while some exist must work.
    const std::vector<Case> cases = {
        {63, {}, ASE_InvalidParameter},
        {2049, {}, ASE_InvalidParameter},
        {64, {}, ASE_OK},
        {2048, {{0, 0, {}}, {0, 1, {}}, {1, 0, {}}, {1, 1, {}}}, ASE_OK},
        {256, {{0, 2, {}}}, ASE_InvalidMode},
        {256, {{1, -1, {}}}, ASE_InvalidMode},
    };
    // Each case is copied because the call writes into infos and the table is const.
    for (Case c : cases) EXPECT_EQ(CreateBuffers(c.frames, c.infos), c.result) << c.frames;

    // An output, channel 1, is asked for before an input, channel 0.
    std::vector<ASIOBufferInfo> infos = {{0, 1, {}}, {1, 0, {}}};
    ASSERT_EQ(CreateBuffers(128, infos), ASE_OK);
    // Both halves of the double buffer share one address here. Channels lie one after another in
    // the order requested, so the second starts 128 frames of 4 bytes, or 512 bytes, after the
    // first.
    EXPECT_EQ(infos[0].buffers[0], infos[0].buffers[1]);
    EXPECT_EQ(static_cast<char*>(infos[1].buffers[0]) - static_cast<char*>(infos[0].buffers[0]), 128 * 4);
    ASIOChannelInfo info{};
    info.channel = 1;
    // isInput is still zero from the initialisation, so this asks about output 1, which was just
    // given a buffer.
    driver_->getChannelInfo(&info);
    EXPECT_EQ(info.isActive, 1);
    EXPECT_EQ(Driver().state, kStatePrepared);
    driver_->disposeBuffers();
    EXPECT_EQ(Driver().state, kStateInitialised);
}

TEST_F(DriverObjectTest, LatenciesOfOpenPins) {
    struct Case {
        const char* what;
        uint32_t dataFlow;
        bool realtime;
        uint32_t rate;
        QuirkEntry quirk;
        int32_t expected;
    };
    // Devices add 32 frames each way and lead real-time buffers by 4 ms; K = 3, B = 256.
    const Case cases[] = {
        {"render, 2 ms extra", kDataFlowRender, false, 48000, {"q", 4, 2, {}, 0, 0, 0, 0, 0, 0}, 256 + 96 + 32},
        {"capture, 4 ms extra", kDataFlowCapture, false, 48000, {"q", 4, 2, {}, 0, 0, 0, 0, 0, 0}, 192 + 32},
        {"10 ms periods", kDataFlowRender, false, 44100, {"q", 10, 10, {}, 2, 0, 0, 0, 0, 0}, 256 + 441 + 92 + 32},
        {"real-time render", kDataFlowRender, true, 48000, {"q", 4, 2, {}, 0, 0, 0, 0, 0, 0}, 192 + 256 + 32},
    };
    for (const Case& c : cases) {
        DeviceNode device{};
        device.quirk = &c.quirk;
        device.bufferPosition = 4;
        device.ltcyIn = device.ltcyOut = 32;
        PinNode pin{};
        pin.device = &device;
        pin.dataFlow = c.dataFlow;
        pin.modeFlags = c.realtime ? kRealtime : 0;
        // The list is shared by the whole driver, so a single pin is planted by hand instead of
        // opening one.
        OpenPinList& open = OpenPins();
        open.Reset();
        open.pins[0] = &pin;
        open.count = 1;
        open.largestKernelBuffers = 3;
        Driver().requestedRate = c.rate;
        Driver().hostBufferSize = 256;
        // Starting from -1 proves that the zero expected for the direction without a pin was
        // written by the call.
        int32_t input = -1, output = -1;
        ASSERT_EQ(driver_->getLatencies(&input, &output), ASE_OK);
        EXPECT_EQ(c.dataFlow == kDataFlowRender ? output : input, c.expected) << c.what;
        EXPECT_EQ(c.dataFlow == kDataFlowRender ? input : output, 0) << c.what;
        // The list points at nodes local to this loop pass, so it must be emptied before they go
        // out of scope.
        open.Reset();
    }
}

TEST(DevicelessPeriodTest, WholeMillisecondsAtLeastOne) {
    struct Case {
        int32_t frames;
        uint32_t rate;
        uint32_t period;
    };
    // The period is rounded down: 256 frames at 44100 Hz last 5.8 ms and give 5. 64 frames at
    // 96000 Hz last 0.67 ms and are raised to 1, and a rate of 0 also gives 1 instead of a
    // division by zero.
    const Case cases[] = {{256, 44100, 5}, {64, 96000, 1}, {2048, 8000, 256}, {512, 48000, 10}, {256, 0, 1}};
    for (const Case& c : cases) EXPECT_EQ(DevicelessPeriodMs(c.frames, c.rate), c.period) << c.frames << " " << c.rate;
}

// Switches seen by the host: their indices and the positions the driver reports at each.
struct SwitchLog {
    // Guards the two vectors, which the streaming thread fills while the test waits on them.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int32_t> indices;
    std::vector<uint64_t> positions;
    IASIO* driver = nullptr;
};
// The callback has no context argument, so the log is found through this pointer, which must be
// set before start.
SwitchLog* switchLog = nullptr;

// Runs on the streaming thread. The position is fetched before the lock is taken, so the driver is
// never called with the lock held.
void RecordSwitch(int32_t index, ASIOBool) {
    ASIOSamples position{};
    ASIOTimeStamp stamp{};
    switchLog->driver->getSamplePosition(&position, &stamp);
    std::lock_guard<std::mutex> hold(switchLog->lock);
    switchLog->indices.push_back(index);
    switchLog->positions.push_back(AsioValue(position));
    switchLog->changed.notify_all();
}

TEST_F(DriverObjectTest, StartWithoutDevicesRunsTheTimedLoop) {
    SwitchLog log;
    log.driver = driver_;
    switchLog = &log;
    callbacks_.bufferSwitch = &RecordSwitch;
    ASSERT_EQ(CreateBuffers(64), ASE_OK);
    ASSERT_EQ(driver_->start(), ASE_OK);
    {
        std::unique_lock<std::mutex> hold(log.lock);
        // The result is not used because the size is asserted after the stop; 20 seconds is only
        // the upper limit.
        log.changed.wait_for(hold, std::chrono::seconds(20), [&] { return log.indices.size() >= 6; });
    }
    // Stopping ends the thread, which is why the log can be read below without its lock and may
    // live on the stack.
    driver_->stop();
    EXPECT_EQ(Driver().state, kStatePrepared);
    ASSERT_GE(log.indices.size(), 6u);
    for (size_t k = 0; k < log.indices.size(); ++k) {
        // Halves alternate from 0 and the position counts frames already passed: switch 0 reports
        // 0, and switch 5 reports index 1 and position 320.
        EXPECT_EQ(log.indices[k], static_cast<int32_t>(k & 1));
        EXPECT_EQ(log.positions[k], k * 64);
    }
    switchLog = nullptr;
}

// A host whose first buffer switch does not return until the test lets it.
struct HeldSwitch {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, released = false;
};
HeldSwitch* heldSwitch = nullptr;

void HoldSwitch(int32_t, ASIOBool) {
    std::unique_lock<std::mutex> hold(heldSwitch->lock);
    heldSwitch->entered = true;
    heldSwitch->changed.notify_all();
    // Waiting gives up the lock, which lets the test set released. The flag stays set, so later
    // switches pass straight through.
    heldSwitch->changed.wait(hold, [] { return heldSwitch->released; });
}

TEST_F(DriverObjectTest, AStopThatOverrunsItsWaitReportsTheStuckThreadAndKeepsWhatItUses) {
    HeldSwitch held;
    heldSwitch = &held;
    callbacks_.bufferSwitch = &HoldSwitch;
    ASSERT_EQ(CreateBuffers(64), ASE_OK);
    ASSERT_EQ(driver_->start(), ASE_OK);
    {
        std::unique_lock<std::mutex> hold(held.lock);
        // The stop must not be tried until the thread is known to be inside the callback, or it
        // could end normally.
        ASSERT_TRUE(held.changed.wait_for(hold, std::chrono::seconds(20), [&] { return held.entered; }));
    }
    // The count is compared with its earlier value, not with a fixed number.
    uint32_t stuckBefore = StuckStreamingThreads();
    EXPECT_FALSE(StopLongThread(50));
    EXPECT_EQ(stuckBefore + 1, StuckStreamingThreads());
    EXPECT_TRUE(StreamingThreadStuck());
    // The host's own stop returns at once, and nothing the thread uses is freed or reopened.
    EXPECT_EQ(ASE_OK, driver_->stop());
    EXPECT_EQ(Driver().state, kStatePrepared);
    // The held thread may still touch the host buffers, so the block has to survive the refused
    // dispose at the same address.
    void* block = Driver().hostBlock;
    EXPECT_EQ(ASE_NotPresent, driver_->disposeBuffers());
    EXPECT_EQ(block, Driver().hostBlock);
    EXPECT_EQ(ASE_NotPresent, CreateBuffers(64));
    EXPECT_EQ(ASE_NotPresent, driver_->start());
    EXPECT_EQ(0, driver_->init(nullptr));
    // Unloading the library would remove code that the held thread has yet to return to.
    EXPECT_NE(win::S_OK, CanUnloadNow());
    EXPECT_EQ(stuckBefore + 1, StuckStreamingThreads());
    {
        std::lock_guard<std::mutex> hold(held.lock);
        held.released = true;
        held.changed.notify_all();
    }
    // Let go, the thread sees its stop and ends; the driver works again.
    for (int waited = 0; waited < 20000 && StreamingThreadStuck(); waited += 10) win::Sleep(10);
    EXPECT_FALSE(StreamingThreadStuck());
    EXPECT_EQ(ASE_OK, driver_->disposeBuffers());
    EXPECT_EQ(nullptr, Driver().hostBlock);
    // A full second run with the recording callback shows that no trace of the stuck state blocks
    // new streaming.
    callbacks_.bufferSwitch = &RecordSwitch;
    SwitchLog log;
    log.driver = driver_;
    switchLog = &log;
    ASSERT_EQ(CreateBuffers(64), ASE_OK);
    ASSERT_EQ(driver_->start(), ASE_OK);
    {
        std::unique_lock<std::mutex> hold(log.lock);
        log.changed.wait_for(hold, std::chrono::seconds(20), [&] { return log.indices.size() >= 2; });
    }
    EXPECT_EQ(ASE_OK, driver_->stop());
    EXPECT_GE(log.indices.size(), 2u);
    switchLog = nullptr;
    heldSwitch = nullptr;
}

}  // namespace
}  // namespace dravik
