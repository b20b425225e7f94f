/*
 * Checks what a host that died after init leaves for the next one. Each host runs in a child
 * process, so it can be killed without taking the test down, while the registry carries the flags
 * from one child to the next. The children answer with one line of text, which the parent
 * compares, and trace files let them count the pins created.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <string>

#include "dravik/com_server.h"
#include "dravik/driver_object.h"
#include "dravik/driver_state.h"
#include "dravik/process_state.h"
#include "dravik/tests/registry_values.h"
#include "dravik/tests/trace_events.h"
#include "platform/win/modules.h"
#include "platform/win/test_support/sim_root.h"
#include "tests/support/child_process.h"

namespace dravik {
namespace {

// A host in a child of its own: it takes the driver and calls init.
IASIO* InitialisedDriver() {
    void* object = nullptr;
    if (LookupInterface(DriverClassId(), &object) != win::S_OK) return nullptr;
    auto* driver = static_cast<IASIO*>(object);
    driver->init(nullptr);
    return driver;
}

// Pins the host's init created (from the trace), and the names of its first output and input.
std::string PinsAndChannels(IASIO* driver, const std::string& trace) {
    size_t created = 0;
    // Only creations with result 0 count; failed attempts are left out.
    for (const Json::Value& event : test::TraceEvents(trace, "KsCreatePin")) created += event["result"].asUInt() == 0 ? 1 : 0;
    std::string text = std::to_string(created) + " pins";
    // Output comes before input; info.channel stays 0, so each name is that of the first channel.
    for (ASIOBool input : {0, 1}) {
        ASIOChannelInfo info{};
        info.isInput = input;
        if (driver->getChannelInfo(&info) != ASE_OK) return text + ", no channel";
        text += std::string(", ") + info.name;
    }
    return text;
}

TEST(CrashRecoveryTest, AHostKilledAfterInitDisablesAudioForTheNext) {
    winplattest::SimRoot root;
    char program[264] = {};
    win::GetModuleFileNameA(nullptr, program, sizeof program);
    // The host's settings key comes from the path of the running program, which the children share
    // with this test.
    const std::string host = HexPart(HostKeyOf(program));
    const std::string sink = root.path() + "/debug.txt";
    PutValue(kDefaultsPart, "Flags", kFlagCrashRecovery);

    std::string killed = testsupport::RunInChild({}, [] {
        // SIGKILL cannot be caught, so no clean-up runs and the flags stay as init left them.
        if (InitialisedDriver() != nullptr) raise(SIGKILL);
        return std::string("no driver");
    });
    EXPECT_EQ(killed, "child failed");
    // Bit 0x4000 is set in the killed host's flags and gone again after the next host, which
    // leaves 0x0002.
    EXPECT_EQ(StoredValue(host, "Flags"), 0x4002u);

    std::string next = testsupport::RunInChild({}, [&] {
        // Set inside the child, so the parent and the third child do not get it.
        setenv("NOTARIX_DEBUG", sink.c_str(), 1);
        setenv("WINPLAT_TRACE", (root.path() + "/second.jsonl").c_str(), 1);
        IASIO* driver = InitialisedDriver();
        if (driver == nullptr) return std::string("no driver");
        std::string disabled = Driver().audioDisabled ? "disabled" : "enabled";
        std::string seen = PinsAndChannels(driver, root.path() + "/second.jsonl");
        driver->Release();
        return disabled + ": " + seen;
    });
    EXPECT_EQ(next, "disabled: 0 pins, Not Connected 1, Not Connected 1");
    EXPECT_EQ(winplattest::ReadWholeFile(sink), kCrashText);
    EXPECT_EQ(StoredValue(host, "Flags"), 0x0002u);

    std::string clean = testsupport::RunInChild({}, [&] {
        setenv("WINPLAT_TRACE", (root.path() + "/third.jsonl").c_str(), 1);
        IASIO* driver = InitialisedDriver();
        if (driver == nullptr) return std::string("no driver");
        std::string disabled = Driver().audioDisabled ? "disabled" : "enabled";
        std::string seen = PinsAndChannels(driver, root.path() + "/third.jsonl");
        driver->Release();
        return disabled + ": " + seen;
    });
    // rfind from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(clean.rfind("enabled: ", 0), 0u) << clean;
    EXPECT_EQ(clean.find("Not Connected"), std::string::npos) << "the default set's pins open again: " << clean;
    // The colon matters: "0 pins" alone would also match "10 pins".
    EXPECT_EQ(clean.find(": 0 pins"), std::string::npos) << clean;
}

TEST(CrashRecoveryTest, OnlyTheFirstInitOfAProcessReadsTheSettingsAndChecksTheMarker) {
    winplattest::SimRoot root;
    PutValue(kDefaultsPart, "Flags", kFlagCrashRecovery | kFlagCrashMarker);
    PutValue(kDefaultsPart, "SampleRate", 48000);
    std::string answer = testsupport::RunInChild({}, [] {
        IASIO* driver = InitialisedDriver();
        if (driver == nullptr) return std::string("no driver");
        ASIOSampleRate first = 0, second = 0;
        driver->getSampleRate(&first);
        bool disabled = Driver().audioDisabled;
        // Cleared by hand, so a second check of the marker would show up as disabled again.
        Driver().audioDisabled = false;
        // A second init that read the settings would report 96000; the expected answer has 48000
        // twice.
        PutValue(kDefaultsPart, "SampleRate", 96000);
        driver->init(nullptr);
        driver->getSampleRate(&second);
        driver->Release();
        return std::to_string(static_cast<int>(first)) + " " + std::to_string(static_cast<int>(second)) + " " +
               (disabled ? "disabled" : "enabled") + " " + (Driver().audioDisabled ? "disabled" : "enabled");
    });
    EXPECT_EQ(answer, "48000 48000 disabled enabled");
}

}  // namespace
}  // namespace dravik
