/*
 * Checks how the driver's init opens a pin: which formats it tries, in what order, and which
 * flags, rates and handles are left behind. The fixture plants a device set with one pin described
 * in JSON, switches tracing on around init and turns the recorded pin creations into a list of
 * attempts that the tests compare. The driver stays referenced after that, so a test has to call
 * Release itself. The last test needs none of this and calls the rate choice directly.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "dravik/com_server.h"
#include "dravik/control_panel.h"
#include "dravik/driver_object.h"
#include "dravik/driver_state.h"
#include "dravik/pins.h"
#include "dravik/process_state.h"
#include "dravik/settings.h"
#include "dravik/tests/discovery_sets.h"
#include "dravik/tests/trace_events.h"
#include "platform/win/sync_objects.h"

namespace dravik::test {
namespace {

// One traced pin creation; a `result` of 0 means the pin was created. The comparison and the
// stream output let gtest compare whole lists and print the entries that differ.
struct Attempt {
    uint32_t channels, container, mask, rate, sampleSize, result;
    bool operator==(const Attempt& o) const {
        return channels == o.channels && container == o.container && mask == o.mask && rate == o.rate &&
               sampleSize == o.sampleSize && result == o.result;
    }
};

std::ostream& operator<<(std::ostream& out, const Attempt& a) {
    return out << "{" << a.channels << " ch, " << a.container << " bits, mask " << a.mask << ", " << a.rate << " Hz, size "
               << a.sampleSize << " -> " << a.result << "}";
}

class PinOpeningTest : public DiscoveryTest {
protected:
    void TearDown() override {
        ReleaseAllPins();
        // The variable belongs to the process, so left set it would keep tracing on for the tests
        // that follow.
        unsetenv("WINPLAT_TRACE");
        DiscoveryTest::TearDown();
    }

    // Runs init over a set with one pin (JSON object) at `rate`; the creation attempts.
    std::vector<Attempt> InitWith(Json::Value pin, uint32_t rate) {
        Rescan(SetText({Device("Card", {Interface("card", {std::move(pin)})})}));
        trace_ = root_.path() + "/trace.jsonl";
        // Emptied on each call, because a test may run several cases under one root and must not
        // count the attempts of the case before.
        winplattest::WriteWholeFile(trace_, "");
        setenv("WINPLAT_TRACE", trace_.c_str(), 1);
        void* object = nullptr;
        EXPECT_EQ(LookupInterface(DriverClassId(), &object), win::S_OK);
        driver_ = static_cast<IASIO*>(object);
        // All three rates are set after the driver is looked up and before init, so that init
        // starts from `rate` whatever an earlier test left there.
        Driver().currentRate = Driver().requestedRate = StoredSampleRate() = rate;
        EXPECT_EQ(driver_->init(nullptr), 1);
        // Tracing ends here, so what a test does with the driver afterwards adds no attempts to
        // the file.
        unsetenv("WINPLAT_TRACE");
        std::vector<Attempt> attempts;
        for (const Json::Value& event : TraceEvents(trace_, "KsCreatePin")) {
            attempts.push_back({event["channels"].asUInt(), event["container"].asUInt(), event["mask"].asUInt(),
                                event["rate"].asUInt(), event["sampleSize"].asUInt(), event["result"].asUInt()});
        }
        return attempts;
    }

    PinNode* ThePin() { return FindPin(0, 0, 0); }

    // Drops the reference InitWith took. The null afterwards makes a second call harmless and lets
    // a loop run InitWith again.
    void Release() {
        if (driver_ != nullptr) driver_->Release();
        driver_ = nullptr;
    }

    std::string trace_;
    IASIO* driver_ = nullptr;
};

TEST_F(PinOpeningTest, ContainersAreTriedFrom32BitsDownWithAndWithoutMask) {
    Json::Value pin = Pin("render", 2, 24);
    // The device gives no answer to the intersection request, which is what sets kNoIntersection
    // below, and it takes only 24-bit containers.
    pin["accept"]["intersects"] = false;
    pin["accept"]["containers"].append(24);
    std::vector<Attempt> attempts = InitWith(pin, 48000);
    // Each container gets up to four tries: mask 3 and then mask 0, each with sample size 0 and
    // then 8. All four fail at 32 bits; the first try at 24 bits succeeds and ends the search.
    const std::vector<Attempt> expected = {
        {2, 32, 3, 48000, 0, 1169}, {2, 32, 3, 48000, 8, 1169}, {2, 32, 0, 48000, 0, 1169},
        {2, 32, 0, 48000, 8, 1169}, {2, 24, 3, 48000, 0, 0},
    };
    EXPECT_EQ(expected, attempts);
    ASSERT_NE(nullptr, ThePin());
    // Two channels of three bytes each make 6.
    EXPECT_EQ(6u, StreamOf(ThePin()).blockAlign);
    EXPECT_NE(0u, ThePin()->flags & kOpenSucceeded);
    EXPECT_NE(0u, ThePin()->openFlags & kNoIntersection);
    Release();
}

TEST_F(PinOpeningTest, ChannelCountsThenRatesFallBackUntilThePinFails) {
    struct Case {
        const char* what;
        uint32_t channels, minRate, rate;
        std::vector<uint32_t> channelOrder;  // distinct counts in the order tried
        std::vector<uint32_t> rateOrder;
    };
    // All channel counts are tried at one rate before the next lower rate. Six channels over two
    // rates give 6, 4, 2, 1 twice; two channels over four rates give 2, 1 four times.
    const Case cases[] = {
        {"six channels", 6, 44100, 48000, {6, 4, 2, 1, 6, 4, 2, 1}, {48000, 44100}},
        {"every rate refused", 2, 32000, 48000, {2, 1, 2, 1, 2, 1, 2, 1}, {48000, 44100, 33075, 32000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The device answers the intersection request and then refuses every format.
        Json::Value pin = Pin("render", c.channels, 16, c.minRate, 48000);
        // An empty list accepts nothing, so the six-channel pin is refused for its channel counts
        // and the other one for its rates.
        pin["accept"][c.channels == 6 ? "channels" : "rates"] = Json::Value(Json::arrayValue);
        std::vector<Attempt> attempts = InitWith(pin, c.rate);
        std::vector<uint32_t> channels, rates;
        for (const Attempt& a : attempts) {
            // Neighbouring repeats are merged, since one count is tried with several containers
            // and masks. A new rate still shows up as a new round, because the count jumps from 1
            // back to the largest.
            if (channels.empty() || channels.back() != a.channels) channels.push_back(a.channels);
            if (rates.empty() || rates.back() != a.rate) rates.push_back(a.rate);
        }
        EXPECT_EQ(c.channelOrder, channels);
        EXPECT_EQ(c.rateOrder, rates);
        PinNode* node = ThePin();
        ASSERT_NE(nullptr, node);
        // A failed open is marked on the pin and on both nodes above it.
        for (uint32_t flags : {node->flags, node->interface->flags, node->device->flags}) EXPECT_NE(0u, flags & kOpenFailed);
        EXPECT_EQ(win::INVALID_HANDLE_VALUE, node->handle);
        Release();
        // TearDown runs once per test, so the pins of this case have to be let go here before the
        // next InitWith.
        ReleaseAllPins();
    }
}

TEST_F(PinOpeningTest, APinRefusingTheStoredRateOpensLowerAndTheDriverFollows) {
    Json::Value pin = Pin("render", 2, 16, 44100, 48000);
    // The pin still announces 48000 as its highest rate, so the refusal comes to light only when
    // the pin is created.
    pin["refuseRates"].append(48000);
    std::vector<Attempt> attempts = InitWith(pin, 48000);
    ASSERT_FALSE(attempts.empty());
    // The search stops at the first success, so the last attempt is the one that opened the pin.
    EXPECT_EQ(44100u, attempts.back().rate);
    EXPECT_EQ(0u, attempts.back().result);
    ASIOSampleRate rate = 0;
    ASSERT_EQ(ASE_OK, driver_->getSampleRate(&rate));
    EXPECT_EQ(44100.0, rate);
    // The refused rate is no longer offered, although it lies within the range the pin announces.
    EXPECT_EQ(ASE_NoClock, driver_->canSampleRate(48000));
    Release();
}

TEST_F(PinOpeningTest, NoFreeResourcesEndsWithoutFallback) {
    Json::Value pin = Pin("render", 2);
    // This error ends the search at once, unlike the format refusals above, which lead on to the
    // next format.
    pin["accept"]["error"] = 1450;
    std::vector<Attempt> attempts = InitWith(pin, 48000);
    ASSERT_EQ(1u, attempts.size());
    EXPECT_EQ(1450u, attempts[0].result);
    // The pin counts as unavailable and not as failed, so neither flag may be set.
    EXPECT_EQ(0u, ThePin()->flags & (kInstanceAvailable | kOpenFailed));
    Release();
}

TEST_F(PinOpeningTest, AudioDisabledOpensNothing) {
    Driver().audioDisabled = true;
    std::vector<Attempt> attempts = InitWith(Pin("render", 2), 48000);
    // The flag lives in the driver's state and not in the fixture, so it is put back by hand,
    // before any check.
    Driver().audioDisabled = false;
    EXPECT_TRUE(attempts.empty());
    Release();
}

TEST_F(PinOpeningTest, ARescanClosesTheOpenPinsFirst) {
    InitWith(Pin("render", 2), 48000);
    // Builds the same interface description again just for its path, which relies on equal names
    // giving equal paths.
    std::string path = Interface("card", {})["path"].asString();
    EXPECT_EQ(1u, winplat::KsOpenInstances(path, 0));
    // Opening the panel is what triggers the rescan, and the pin must be closed by the time this
    // call returns.
    ASSERT_EQ(ASE_OK, driver_->controlPanel());
    EXPECT_EQ(0u, winplat::KsOpenInstances(path, 0));
    // The panel opens on the tray thread and, without a script, closes at once.
    for (int waited = 0; waited < 10000 && PanelInUse(); waited += 10) win::Sleep(10);
    Release();
}

TEST(PinTargetRateTest, FortyFourOneGoesToFortyEightOnlyWhenTheWindowAllows) {
    struct Case {
        uint32_t low, high, mode, rate;
        bool fallback, resampling;
        uint32_t target;
    };
    // A rate outside the pin's range moves to its nearest end: 44100 becomes 48000 on a pin that
    // starts there, and 96000 comes down to 48000. kAlwaysResample or active resampling lifts
    // 44100 to 48000 even where the pin could take it. With `fallback` set, 44100 stays as it is,
    // even below the pin's range.
    const Case cases[] = {
        {44100, 48000, 0, 44100, false, false, 44100},
        {48000, 48000, 0, 44100, false, false, 48000},
        {44100, 48000, kAlwaysResample, 44100, false, false, 48000},
        {44100, 48000, 0, 44100, false, true, 48000},
        {48000, 48000, 0, 44100, true, false, 44100},
        {44100, 48000, 0, 96000, false, false, 48000},
    };
    for (const Case& c : cases) {
        PinNode pin{};
        pin.lowRate = c.low;
        pin.highRate = c.high;
        pin.modeFlags = c.mode;
        EXPECT_EQ(c.target, PinTargetRate(pin, c.rate, c.fallback, RateWindowFacts{44100, 48000, c.resampling}));
    }
}

}  // namespace
}  // namespace dravik::test
