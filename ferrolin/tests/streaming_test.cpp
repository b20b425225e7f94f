/*
 * Plays the host: creates buffers, starts the driver and checks the stream of buffer switches and
 * reset requests it gets back. The callbacks write to a HostLog under its lock, and the tests wait
 * on its condition variable or read it under the same lock. Since the lock is not recursive, a
 * test must not hold it while it calls into the driver, which may call back. The log runs on
 * through a whole test, so a second run is told apart by the number of entries before it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ferrolin/tests/driver_fixture.h"

namespace ferrolintest {
namespace {

using namespace win;

// What the host sees of the driver's callbacks.
struct HostLog {
    // Guards the fields below, which the callbacks change while the test reads them.
    std::mutex lock;
    std::condition_variable changed;
    // One entry for each switch with time info; `halves` has the buffer index at the same place.
    std::vector<uint64_t> positions;
    std::vector<int32_t> halves;
    uint32_t flags = 0;
    int resets = 0;
    int plainSwitches = 0;
};

// ASIO callbacks carry no context pointer, so they find the log here. It is set only between SetUp
// and TearDown, and the callbacks do not check for null, so a driver has to be stopped or released
// before its test ends.
HostLog* current = nullptr;

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr std::chrono::minutes kCeiling{2};

// Records the position and the buffer half and wakes WaitForSwitches. The flags kept are those of
// the latest switch.
ASIOTime* OnSwitchTimeInfo(ASIOTime* time, int32_t index, ASIOBool) {
    std::lock_guard<std::mutex> hold(current->lock);
    current->positions.push_back(AsioValue(time->timeInfo.samplePosition));
    current->halves.push_back(index);
    current->flags = time->timeInfo.flags;
    current->changed.notify_all();
    return time;
}

// Only counted, to show that a host which takes time info does not get the plain call.
void OnSwitch(int32_t, ASIOBool) {
    std::lock_guard<std::mutex> hold(current->lock);
    ++current->plainSwitches;
}

// Answers 1 to each selector, so the driver meets a host that agrees to all it asks about, time
// info included.
int32_t OnMessage(int32_t selector, int32_t, void*, double*) {
    std::lock_guard<std::mutex> hold(current->lock);
    if (selector == kAsioResetRequest) ++current->resets;
    current->changed.notify_all();
    return 1;
}

class StreamingTest : public DriverTest {
protected:
    void SetUp() override { current = &log_; }
    void TearDown() override {
        // Cleared while `log_` still exists, so the pointer does not outlive what it points to.
        current = nullptr;
        DriverTest::TearDown();
    }

    // Buffers for every channel, inputs first.
    void CreateBuffers(ferrolin::CAsio* driver) {
        int32_t inputs = 0, outputs = 0;
        driver->getChannels(&inputs, &outputs);
        infos_.clear();
        for (int32_t i = 0; i < inputs + outputs; ++i) {
            // Channel numbers restart for the outputs. With 2 inputs and 2 outputs the entries are
            // inputs 0 and 1, then outputs 0 and 1; i = 2 becomes output 2 - 2 = 0.
            infos_.push_back(ASIOBufferInfo{i < inputs, i < inputs ? i : i - inputs, {nullptr, nullptr}});
        }
        ASSERT_EQ(ASE_OK, driver->createBuffers(infos_.data(), static_cast<int32_t>(infos_.size()), driver->bufferSize(),
                                                &callbacks_));
    }
    // `count` is the total since the test began, not since the call, so for a second run callers
    // add the earlier total. Returns false if the ceiling passes first.
    bool WaitForSwitches(size_t count) {
        std::unique_lock<std::mutex> hold(log_.lock);
        return log_.changed.wait_for(hold, kCeiling, [&] { return log_.positions.size() >= count; });
    }

    HostLog log_;
    ASIOCallbacks callbacks_{&OnSwitch, nullptr, &OnMessage, &OnSwitchTimeInfo};
    std::vector<ASIOBufferInfo> infos_;
};

// Entry `from` must be 0 and each later one `frames` further: with 441 they read 0, 441, 882.
void ExpectPositionsFromZero(const std::vector<uint64_t>& positions, size_t from, uint64_t frames) {
    for (size_t k = from; k < positions.size(); ++k) EXPECT_EQ((k - from) * frames, positions[k]) << k;
}

TEST_F(StreamingTest, StartAsksForBothHalvesAndPositionsRestartAfterStop) {
    UseEndpoints(kTwoEndpoints);
    Driver driver;
    ASSERT_EQ(1, driver->init(nullptr));
    CreateBuffers(driver.get());
    for (const ASIOBufferInfo& info : infos_) {
        EXPECT_NE(nullptr, info.buffers[0]);
        // The halves must differ, or the host would write into the one being played.
        EXPECT_NE(info.buffers[0], info.buffers[1]);
    }
    ASSERT_EQ(ASE_OK, driver->start());
    size_t insideStart = 0;
    {
        std::lock_guard<std::mutex> hold(log_.lock);
        insideStart = log_.positions.size();
    }
    // start() asks for both halves before it returns. More switches may have come by the time the
    // log is read, so this is a lower bound.
    EXPECT_GE(insideStart, 2u);
    ASSERT_TRUE(WaitForSwitches(12));
    ASSERT_EQ(ASE_OK, driver->stop());
    size_t first;
    {
        std::lock_guard<std::mutex> hold(log_.lock);
        // Marks where the first run's entries end; the second run is checked from here.
        first = log_.positions.size();
        EXPECT_EQ(7u, log_.flags);
        EXPECT_EQ(0, log_.plainSwitches);
        // The halves take turns and begin with 0.
        for (size_t k = 0; k < first; ++k) EXPECT_EQ(static_cast<int32_t>(k % 2), log_.halves[k]);
    }
    ASSERT_EQ(ASE_OK, driver->start());
    ASSERT_TRUE(WaitForSwitches(first + 6));
    driver->stop();
    ASSERT_EQ(ASE_OK, driver->disposeBuffers());
    // Declared after the driver, so it is let go before the driver is released.
    std::lock_guard<std::mutex> hold(log_.lock);
    ExpectPositionsFromZero(std::vector<uint64_t>(log_.positions.begin(), log_.positions.begin() + first), 0, 441);
    ExpectPositionsFromZero(log_.positions, first, 441);
    EXPECT_EQ(0, log_.resets);
}

TEST_F(StreamingTest, SetSampleRateWritesAndAsksForAResetOnlyOnAChange) {
    UseEndpoints(kTwoEndpoints);
    Driver driver;
    CreateBuffers(driver.get());
    // The constructor has already stored a rate. With the key gone, a value that shows up must
    // come from setSampleRate.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\ASIO\\Ferrolin");
    // The driver runs at 44100. 44100.7 counts as the same rate, 96000 is not offered by the
    // endpoints, and 48000 is a real change. That row stays last, since the value it writes and
    // the reset it counts remain.
    struct Case {
        double rate;
        ASIOError result;
        bool written;
        int resets;
    } cases[] = {
        {44100, ASE_OK, false, 0},
        {44100.7, ASE_OK, false, 0},
        {96000, ASE_NoClock, false, 0},
        {48000, ASE_OK, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, driver->setSampleRate(c.rate)) << c.rate;
        EXPECT_EQ(c.written, Setting("SampleRate").present) << c.rate;
        // Taken after setSampleRate and dropped at the end of each round, because the reset
        // request enters OnMessage, which needs the same lock.
        std::lock_guard<std::mutex> hold(log_.lock);
        EXPECT_EQ(c.resets, log_.resets) << c.rate;
    }
    EXPECT_EQ(DwordBytes(48000), Setting("SampleRate").bytes);
    driver->disposeBuffers();
}

// The unplug comes a time after the simulated back end is made; a start that a busy machine
// made later than that is tried again with a new back end (its endpoints named anew, so that the
// earlier back end's unplug is not taken for this one's).
TEST_F(StreamingTest, AnUnplugStopsTheCallbacksAndAsksForOneReset) {
    constexpr int kUnplugMs = 1000;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::string speakers = "spk" + std::to_string(attempt);
        UseEndpoints(R"json({"endpoints": [
          {"id": ")json" + speakers + R"json(", "name": "Speakers (Sim)", "flow": "render", "formats": {"exclusive": [[44100, 2, 16]]}},
          {"id": "mic", "name": "Mic (Sim)", "flow": "capture", "formats": {"exclusive": [[44100, 2, 16]]}}],
         "events": [{"atMs": )json" + std::to_string(kUnplugMs) + R"json(, "endpoint": ")json" + speakers +
                     R"json(", "state": "unplugged"}]})json");
        // Taken before the driver is made, so the time measured is at least the back end's age. An
        // error in it can only cause another attempt.
        const auto made = std::chrono::steady_clock::now();
        Driver driver;
        CreateBuffers(driver.get());
        ASSERT_EQ(ASE_OK, driver->start());
        if (std::chrono::steady_clock::now() - made >= std::chrono::milliseconds(kUnplugMs)) {
            driver->stop();
            driver->disposeBuffers();
            std::lock_guard<std::mutex> hold(log_.lock);
            // The abandoned attempt may have logged switches and a reset, which would spoil the
            // counts of the next one.
            log_.positions.clear();
            log_.resets = 0;
            continue;
        }
        {
            std::unique_lock<std::mutex> hold(log_.lock);
            // The condition is tested before waiting, so a reset that came earlier is not missed.
            ASSERT_TRUE(log_.changed.wait_for(hold, kCeiling, [&] { return log_.resets > 0; }));
        }
        // The engine's client and the configuration's are told in either order: wait for the stop too.
        const auto deadline = std::chrono::steady_clock::now() + kCeiling;
        while (driver->engine()->running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(driver->engine()->running());
        size_t stopped;
        {
            std::lock_guard<std::mutex> hold(log_.lock);
            stopped = log_.positions.size();
        }
        // Gives a stray callback time to show up: the number of switches must not grow after the
        // engine has stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> hold(log_.lock);
        EXPECT_EQ(stopped, log_.positions.size());
        EXPECT_EQ(1, log_.resets);
        return;
    }
    FAIL() << "no start came before the unplug";
}

TEST_F(StreamingTest, CreateBuffersRefusesBadRequests) {
    UseEndpoints(kTwoEndpoints);
    Driver driver;
    ASIOBufferInfo info{0, 0, {nullptr, nullptr}};
    // Input 5 does not exist; the endpoint has inputs 0 and 1.
    ASIOBufferInfo missing{1, 5, {nullptr, nullptr}};
    // The first four rows fail on their arguments alone. The fifth passes those checks and fails
    // when no buffer is found for its channel, which is reported as ASE_NoMemory. The valid row
    // comes last, so that it also shows the refusals left nothing in its way.
    struct Case {
        ASIOBufferInfo* infos;
        int32_t count, size;
        ASIOCallbacks* callbacks;
        ASIOError result;
    } cases[] = {
        {nullptr, 1, 441, &callbacks_, ASE_InvalidParameter},
        {&info, 0, 441, &callbacks_, ASE_InvalidParameter},
        {&info, 1, 0, &callbacks_, ASE_InvalidParameter},
        {&info, 1, 441, nullptr, ASE_InvalidParameter},
        {&missing, 1, 441, &callbacks_, ASE_NoMemory},
        {&info, 1, 441, &callbacks_, ASE_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, driver->createBuffers(c.infos, c.count, c.size, c.callbacks));
    EXPECT_EQ(ASE_OK, driver->disposeBuffers());
}


// The first driver stores the new rate while it runs, and the second one picks it up from the
// registry when it is made.
TEST_F(StreamingTest, ARateChangeAsksOnceForAResetAndTheNewDriverRunsAtTheNewRate) {
    UseEndpoints(kTwoEndpoints);
    size_t before = 0;
    {
        Driver driver;
        ASSERT_EQ(1, driver->init(nullptr));
        CreateBuffers(driver.get());
        ASSERT_EQ(ASE_OK, driver->start());
        // 100 * 441 = 44100 frames, a second of sound, so a position carried over into the new
        // driver would stand out from 0.
        ASSERT_TRUE(WaitForSwitches(100));
        EXPECT_EQ(ASE_OK, driver->setSampleRate(48000));
        // As hosts do on the request: stop, dispose, release, then create the driver again.
        driver->stop();
        driver->disposeBuffers();
        // Ends before the driver's release at the close of the scope, which must not run with the
        // lock held.
        std::lock_guard<std::mutex> hold(log_.lock);
        before = log_.positions.size();
    }
    EXPECT_EQ(DwordBytes(48000), Setting("SampleRate").bytes);
    Driver driver;
    ASSERT_EQ(1, driver->init(nullptr));
    ASIOSampleRate rate = 0;
    ASSERT_EQ(ASE_OK, driver->getSampleRate(&rate));
    EXPECT_EQ(48000.0, rate);
    int32_t sizes[4] = {};
    ASSERT_EQ(ASE_OK, driver->getBufferSize(&sizes[0], &sizes[1], &sizes[2], &sizes[3]));
    // The preferred size: 48000 * 10 / 1000 = 480 frames.
    EXPECT_EQ(480, sizes[2]);
    CreateBuffers(driver.get());
    ASSERT_EQ(ASE_OK, driver->start());
    ASSERT_TRUE(WaitForSwitches(before + 20));
    driver->stop();
    driver->disposeBuffers();
    std::lock_guard<std::mutex> hold(log_.lock);
    ExpectPositionsFromZero(log_.positions, before, 480);
    // Counted over both drivers, so the second one must not have asked for a reset itself.
    EXPECT_EQ(1, log_.resets);
}

}  // namespace
}  // namespace ferrolintest
