/*
 * Checks what building the driver does to its settings and to what it reports to a host. Each test
 * describes simulated endpoints with UseEndpoints, and where needed stores registry values, before
 * it makes a Driver, because the constructor reads both, probes the endpoints and writes its
 * choices back. The checks then compare the driver's answers and the registry with the expected
 * choice. Rates, periods and channel counts follow from the JSON and the stored or default
 * settings.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ferrolin/asio_driver.h"
#include "ferrolin/tests/driver_fixture.h"
#include "platform/win/os_version.h"

namespace ferrolintest {
namespace {

using ferrolin::CAsio;
using namespace win;

// Also checks sample type, group and active flag of each channel, so a caller that compares names
// covers those too. The checks do not abort, so the result has `count` entries even when a call
// fails.
std::vector<std::string> ChannelNames(CAsio* driver, bool input, int32_t count) {
    std::vector<std::string> names;
    for (int32_t c = 0; c < count; ++c) {
        // Zeroed for each channel, so a failed call yields an empty name instead of the previous
        // channel's.
        ASIOChannelInfo info{};
        info.channel = c;
        info.isInput = input;
        EXPECT_EQ(ASE_OK, driver->getChannelInfo(&info));
        EXPECT_EQ(ASIOSTInt16LSB, info.type);
        EXPECT_EQ(0, info.channelGroup);
        EXPECT_EQ(1, info.isActive);
        names.push_back(info.name);
    }
    return names;
}

using ConfigurationTest = DriverTest;

// No settings are stored beforehand, so the values found here are the constructor's defaults plus
// the two endpoint ids.
TEST_F(ConfigurationTest, FirstStartWritesTheDefaultsAndTheChosenEndpoints) {
    UseEndpoints(kTwoEndpoints);
    Driver driver;
    const std::map<std::string, StoredValue> expected = {
        {"ExclusiveMode", {true, REG_DWORD, DwordBytes(1)}},
        {"UserDefinedBufferSize", {true, REG_DWORD, DwordBytes(0)}},
        {"BufferDuration", {true, REG_DWORD, DwordBytes(10)}},
        {"SampleRate", {true, REG_DWORD, DwordBytes(44100)}},
        {"Output", {true, REG_BINARY, Utf16Bytes(u"spk")}},
        {"Input", {true, REG_BINARY, Utf16Bytes(u"mic")}},
    };
    for (const auto& [name, value] : expected) {
        StoredValue stored = Setting(name.c_str());
        EXPECT_TRUE(stored.present) << name;
        EXPECT_EQ(value.type, stored.type) << name;
        EXPECT_EQ(value.bytes, stored.bytes) << name;
    }
    // Three UTF-16 units of "spk" and a terminator, 4 * 2 = 8 bytes.
    EXPECT_EQ(8u, Setting("Output").bytes.size());

    EXPECT_EQ(1, driver->init(nullptr));
    char name[kAsioNameSize] = {};
    driver->getDriverName(name);
    EXPECT_STREQ("Ferrolin", name);
    EXPECT_EQ(1, driver->getDriverVersion());
    int32_t inputs = 0, outputs = 0;
    ASSERT_EQ(ASE_OK, driver->getChannels(&inputs, &outputs));
    EXPECT_EQ(2, inputs);
    EXPECT_EQ(2, outputs);
    EXPECT_EQ((std::vector<std::string>{"Speakers (Sim) 1", "Speakers (Sim) 2"}), ChannelNames(driver.get(), false, 2));
    EXPECT_EQ((std::vector<std::string>{"Mic (Sim) 1", "Mic (Sim) 2"}), ChannelNames(driver.get(), true, 2));
    // isInput stays 0, so this asks for output 2, one past the outputs 0 and 1.
    ASIOChannelInfo past{};
    past.channel = 2;
    EXPECT_EQ(ASE_NotPresent, driver->getChannelInfo(&past));
    int32_t sizes[4] = {};
    ASSERT_EQ(ASE_OK, driver->getBufferSize(&sizes[0], &sizes[1], &sizes[2], &sizes[3]));
    // 44100 frames a second for 10 ms make 441 frames; minimum, maximum, preferred size and
    // granularity all agree, so the host has no other size to pick.
    EXPECT_EQ((std::vector<int32_t>{441, 441, 441, 441}), std::vector<int32_t>(sizes, sizes + 4));
    int32_t in = 0, out = 0;
    driver->getLatencies(&in, &out);
    // Two periods of 441 frames in each direction.
    EXPECT_EQ(882, in);
    EXPECT_EQ(882, out);
    // Just 44100 and 48000 are in both endpoints' exclusive lists. The last two values do not fit
    // an unsigned 32-bit rate and must be refused as well.
    for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, -1.0, 1e300}) {
        EXPECT_EQ(rate == 44100 || rate == 48000 ? ASE_OK : ASE_InvalidMode, driver->canSampleRate(rate)) << rate;
    }
    ASIOClockSource clocks[4] = {};
    // Goes in as the room in `clocks` and comes back as the number of clocks.
    int32_t count = 4;
    ASSERT_EQ(ASE_OK, driver->getClockSources(clocks, &count));
    EXPECT_EQ(1, count);
    EXPECT_STREQ("Internal", clocks[0].name);
    EXPECT_EQ(ASE_InvalidParameter, driver->setClockSource(1));
    EXPECT_EQ(ASE_OK, driver->future(7, nullptr));
    EXPECT_EQ(ASE_OK, driver->outputReady());
    EXPECT_EQ(ASE_OK, driver->controlPanel());
}

int32_t Animation() {
    // The structure's size has to be set before the call. The -1 matches neither expected state,
    // so a call that fills in nothing fails the test.
    ANIMATIONINFO info{sizeof(ANIMATIONINFO), -1};
    SystemParametersInfoA(SPI_GETANIMATION, sizeof info, &info, 0);
    return info.iMinAnimate;
}

TEST_F(ConfigurationTest, TheDriverSwitchesAnimationOffWhileItLives) {
    UseEndpoints(kTwoEndpoints);
    // With animation already off, the check inside the scope would prove nothing.
    ASSERT_EQ(1, Animation());
    {
        Driver driver;
        EXPECT_EQ(0, Animation());
    }
    EXPECT_EQ(1, Animation());
}

// Four passes run: render and capture in exclusive mode, then both in shared mode. Each tries 3
// rates with one channel layout and one bit depth, which gives 4 * 3 = 12 texts after the opening
// one.
TEST_F(ConfigurationTest, TheProbeShowsEveryRateOfEveryPortAndMode) {
    UseEndpoints(kTwoEndpoints);
    ferrolin::ProbeProgress progress;
    // The constructor reports into this object instead of one of its own, so the texts can still
    // be read once probing is over.
    Driver driver(&progress);
    std::vector<std::string> expected = {"Analyze Audio Hardware ..."};
    for (int portAndMode = 0; portAndMode < 4; ++portAndMode) {
        for (const char* rate : {"44100", "48000", "96000"}) {
            expected.push_back(std::string("Checking 2 Channels, ") + rate + " SPS, 16 BPS ...");
        }
    }
    EXPECT_EQ(expected, progress.texts());
    // Twelve steps reach 60, which comes to 5 a step.
    EXPECT_EQ(60, progress.position());
    // The last pass goes over the capture list, so its port's name is the one left.
    EXPECT_EQ("Mic (Sim)", progress.name());
}

// `dwords` and `texts` are stored before the driver is made; the fields from `inputs` on are what
// it must then report or have written back.
struct SelectionCase {
    const char* label;
    std::string endpoints;
    std::vector<std::pair<const char*, uint32_t>> dwords;
    std::vector<std::pair<const char*, std::u16string>> texts;
    int32_t inputs, outputs;
    double rate;
    int32_t bufferSize;
    std::u16string storedInput, storedOutput;
};

TEST_F(ConfigurationTest, SelectsEndpointsFromTheStoredChoices) {
    // In exclusive mode "spk" lacks 48000, so with that rate stored both the stored output and the
    // default, which are the same endpoint, are turned down. The first usable one, "usb", is
    // taken, and 48000 * 10 / 1000 gives 480 frames.
    const std::string sharedOnly = R"json({"endpoints": [
      {"id": "spk", "name": "Speakers (Sim)", "flow": "render", "default": true,
       "formats": {"exclusive": [[44100, 2, 16]], "shared": [[48000, 2, 16]]}},
      {"id": "usb", "name": "USB (Sim)", "flow": "render", "formats": {"exclusive": [[48000, 2, 16]]}},
      {"id": "mic", "name": "Mic (Sim)", "flow": "capture", "formats": {"exclusive": [[48000, 2, 16]]}}]})json";
    // Without a capture endpoint the driver puts a simulated port in the list, which accounts for
    // the two inputs and the id "Simulated Device".
    const std::string renderOnly = R"json({"endpoints": [
      {"id": "spk", "name": "Speakers (Sim)", "flow": "render", "formats": {"exclusive": [[44100, 2, 16]]}}]})json";
    const SelectionCase cases[] = {
        {"no input", kTwoEndpoints, {}, {{"Input", u"No Selection"}}, 0, 2, 44100, 441, u"No Selection", u"spk"},
        {"rate only shared on the stored output", sharedOnly, {{"SampleRate", 48000}}, {{"Output", u"spk"}}, 2, 2,
         48000, 480, u"mic", u"usb"},
        {"no capture endpoint", renderOnly, {}, {}, 2, 2, 44100, 441, u"Simulated Device", u"spk"},
        {"unknown ids fall back to the defaults", kTwoEndpoints, {}, {{"Input", u"gone"}, {"Output", u"gone"}}, 2,
         2, 44100, 441, u"mic", u"spk"},
        {"malformed values get their defaults", kTwoEndpoints, {{"BufferDuration", 0}, {"SampleRate", 0}}, {}, 2, 2,
         44100, 441, u"mic", u"spk"},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes what the previous case stored and what its driver wrote back; otherwise those
        // values would decide this case.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\ASIO\\Ferrolin");
        for (const auto& [name, value] : c.dwords) SetDword(name, value);
        for (const auto& [name, value] : c.texts) SetIdText(name, value);
        UseEndpoints(c.endpoints);
        Driver driver;
        // Starts at -1 because 0 inputs is a valid expectation, so an untouched value cannot pass
        // for it.
        int32_t inputs = -1, outputs = -1;
        driver->getChannels(&inputs, &outputs);
        EXPECT_EQ(c.inputs, inputs);
        EXPECT_EQ(c.outputs, outputs);
        ASIOSampleRate rate = 0;
        driver->getSampleRate(&rate);
        EXPECT_EQ(c.rate, rate);
        EXPECT_EQ(c.bufferSize, driver->bufferSize());
        EXPECT_EQ(Utf16Bytes(c.storedInput), Setting("Input").bytes);
        EXPECT_EQ(Utf16Bytes(c.storedOutput), Setting("Output").bytes);
    }
}

TEST_F(ConfigurationTest, TheSimulatedCapturePortIsNamedAndSized) {
    // The endpoint has no "name", which makes its channels "Unknown", and no capture endpoint is
    // listed, which brings in the simulated port.
    UseEndpoints(R"json({"endpoints": [{"id": "spk", "flow": "render", "formats": {"exclusive": [[44100, 2, 16]]}}]})json");
    Driver driver;
    EXPECT_EQ((std::vector<std::string>{"Simulated Port 1", "Simulated Port 2"}), ChannelNames(driver.get(), true, 2));
    ferrolin::CMMAudioPort* port = driver->selectedCapture();
    ASSERT_NE(nullptr, port);
    // Exclusive mode, 44100, 10 ms, polled: the period is 441 frames and the endpoint buffer holds
    // two of them, 882.
    ASSERT_TRUE(port->Open(true, 44100, 10, true));
    EXPECT_EQ(882u, port->endpointBufferSize());
    EXPECT_EQ(441u, port->transferPeriod());
    port->Close();
    EXPECT_EQ("Unknown 1", ChannelNames(driver.get(), false, 1)[0]);
}

}  // namespace
}  // namespace ferrolintest
