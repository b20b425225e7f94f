#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <string>

#include "dravik/com_server.h"
#include "dravik/driver_object.h"
#include "dravik/driver_state.h"
#include "dravik/process_state.h"
#include "dravik/tests/registry_values.h"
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

TEST(CrashRecoveryTest, AHostKilledAfterInitDisablesAudioForTheNext) {
    winplattest::SimRoot root;
    char program[264] = {};
    win::GetModuleFileNameA(nullptr, program, sizeof program);
    const std::string host = HexPart(HostKeyOf(program));
    const std::string sink = root.path() + "/debug.txt";
    PutValue(kDefaultsPart, "Flags", kFlagCrashRecovery);

    std::string killed = testsupport::RunInChild({}, [] {
        if (InitialisedDriver() != nullptr) raise(SIGKILL);
        return std::string("no driver");
    });
    EXPECT_EQ(killed, "child failed");
    EXPECT_EQ(StoredValue(host, "Flags"), 0x4002u);

    std::string next = testsupport::RunInChild({}, [&] {
        setenv("NOTARIX_DEBUG", sink.c_str(), 1);
        IASIO* driver = InitialisedDriver();
        if (driver == nullptr) return std::string("no driver");
        std::string disabled = Driver().audioDisabled ? "disabled" : "enabled";
        driver->Release();
        return disabled;
    });
    EXPECT_EQ(next, "disabled");
    EXPECT_EQ(winplattest::ReadWholeFile(sink), kCrashText);
    EXPECT_EQ(StoredValue(host, "Flags"), 0x0002u);

    std::string clean = testsupport::RunInChild({}, [] {
        IASIO* driver = InitialisedDriver();
        if (driver == nullptr) return std::string("no driver");
        std::string disabled = Driver().audioDisabled ? "disabled" : "enabled";
        driver->Release();
        return disabled;
    });
    EXPECT_EQ(clean, "enabled");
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
        Driver().audioDisabled = false;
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
