/*
 * Checks the configuration interface that the driver object hands out beside its audio interface.
 * The fixture takes the driver from the class lookup, scans two simulated stereo devices and
 * queries the driver for the second interface, so two references are held until teardown. The
 * tests then read and write fields by number and node index, and try rescans while buffers exist
 * and from inside a notification. The last test works without the fixture: it supplies its own
 * device set through an environment variable and looks at the starting rate.
 */
#include "dravik/driver_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dravik/com_server.h"
#include "dravik/device_tree.h"
#include "dravik/process_state.h"
#include "dravik/tests/discovery_sets.h"
#include "platform/asio/asio.h"

namespace dravik {
namespace {

class DriverConfigTest : public test::DiscoveryTest {
protected:
    void SetUp() override {
        void* object = nullptr;
        ASSERT_EQ(LookupInterface(DriverClassId(), &object), win::S_OK);
        driver_ = static_cast<IASIO*>(object);
        // The scan fixes the indices used by the tests: Alpha is device 0 and Beta is device 1.
        Rescan(test::SetText({test::StereoDevice("Alpha"), test::StereoDevice("Beta")}));
        driver_->init(reinterpret_cast<void*>(kConfigOnlyHandle));
        ASSERT_EQ(driver_->QueryInterface(ConfigInterfaceId(), &object), win::S_OK);
        config_ = static_cast<IDriverConfig*>(object);
    }
    void TearDown() override {
        config_->Release();
        driver_->Release();
        SetSystemHandle(nullptr);
        test::DiscoveryTest::TearDown();
    }

    IASIO* driver_ = nullptr;
    IDriverConfig* config_ = nullptr;
};

TEST_F(DriverConfigTest, ResultCodesOfTheFieldCalls) {
    uint32_t value = 0;
    const uint32_t* none = nullptr;
    struct Case {
        const char* what;
        uint32_t result;
        uint32_t expected;
    };
    // The calls run while the table is being filled, in written order, so the loop below only
    // compares results. An unknown field, a size other than 4 or a null pointer gives the bad
    // argument code, while an index outside the tree, -1 included, gives the missing node code.
    // The last row is a valid read.
    const Case cases[] = {
        {"device size 3", config_->GetDeviceValue(0, 0, &value, 3), kConfigBadArgument},
        {"device 5 of two", config_->GetDeviceValue(0, 5, &value, 4), kConfigNoSuchNode},
        {"device -1", config_->GetDeviceValue(0, -1, &value, 4), kConfigNoSuchNode},
        {"device field 14", config_->GetDeviceValue(14, 0, &value, 4), kConfigBadArgument},
        {"device null data", config_->GetDeviceValue(0, 1, nullptr, 4), kConfigBadArgument},
        {"set the name address", config_->SetDeviceValue(1, 0, &value, 4), kConfigBadArgument},
        {"set the instance handle", config_->SetDeviceValue(13, 0, &value, 4), kConfigBadArgument},
        {"set the detail address", config_->SetInterfaceValue(2, 0, 0, &value, 4), kConfigBadArgument},
        {"set from null", config_->SetDeviceValue(7, 0, none, 4), kConfigBadArgument},
        {"interface 1 of one", config_->GetInterfaceValue(0, 0, 1, &value, 4), kConfigNoSuchNode},
        {"interface field 4", config_->GetInterfaceValue(4, 0, 0, &value, 4), kConfigBadArgument},
        {"pin 2 of two", config_->GetPinValue(0, 0, 0, 2, &value, 4), kConfigNoSuchNode},
        {"pin field 6", config_->SetPinValue(6, 0, 0, 0, &value, 4), kConfigBadArgument},
        {"pin channels", config_->GetPinValue(2, 1, 0, 1, &value, 4), kConfigOk},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST_F(DriverConfigTest, TheLoadMaskDropsAlwaysResample) {
    uint32_t flags = 0;
    ASSERT_EQ(config_->GetDeviceValue(0, 1, &flags, 4), kConfigOk);
    // The bit is set on purpose on top of the current flags; the write succeeds, yet the value
    // read back lacks it.
    uint32_t set = flags | kAlwaysResample;
    ASSERT_EQ(config_->SetDeviceValue(0, 1, &set, 4), kConfigOk);
    uint32_t back = 0;
    ASSERT_EQ(config_->GetDeviceValue(0, 1, &back, 4), kConfigOk);
    EXPECT_EQ(back, flags & ~kAlwaysResample);

    uint32_t buffers = 4;
    ASSERT_EQ(config_->SetDeviceValue(7, 1, &buffers, 4), kConfigOk);
    // Zeroed so that the 4 expected below can come only from the driver.
    buffers = 0;
    ASSERT_EQ(config_->GetDeviceValue(7, 1, &buffers, 4), kConfigOk);
    EXPECT_EQ(buffers, 4u);
}

TEST_F(DriverConfigTest, TextFieldsAreAddressesIntoTheArena) {
    uint32_t address = 0;
    ASSERT_EQ(config_->GetDeviceValue(1, 1, &address, 4), kConfigOk);
    // The field is 32 bits wide, so it can carry a pointer only when the arena lies below 4 GiB;
    // otherwise the text cannot be checked.
    if (Arena().AddressOf(FirstDevice()) == 0) GTEST_SKIP() << "no memory below 4 GiB";
    ASSERT_NE(address, 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(address)), "Beta");
}

TEST_F(DriverConfigTest, RescanIsRefusedWhileBuffersExist) {
    ASIOCallbacks callbacks{};
    // Zero channels are enough to make the driver count as having buffers.
    ASSERT_EQ(driver_->createBuffers(nullptr, 0, 256, &callbacks), ASE_OK);
    DeviceNode* before = FirstDevice();
    EXPECT_EQ(config_->Rescan(), kConfigDriverBusy);
    // The same first node shows that the refused rescan left the tree alone.
    EXPECT_EQ(FirstDevice(), before);
    driver_->disposeBuffers();
    EXPECT_EQ(config_->Rescan(), kConfigOk);
}

TEST_F(DriverConfigTest, TheNotificationSeesARescanUnderWay) {
    // Static because a lambda without captures is needed to convert to a plain function pointer.
    static IDriverConfig* seen = nullptr;
    seen = config_;
    ConfigNotifyCallback previous = config_->SetNotifyCallback(
        [](uint32_t) -> uint32_t { return seen->Rescan() == kConfigRescanUnderWay ? 0 : 1; }, 0);
    // A callback is handed back even though this test has installed none before.
    EXPECT_NE(previous, nullptr);
    EXPECT_EQ(config_->Rescan(), kConfigOk);
    config_->SetNotifyCallback(nullptr, 0);
}

// Both pins span 8000 to 32000 Hz, so the driver must start at 32000, the upper end, without any
// call to set a rate. The variable has to be set before the scan that reads the device set.
TEST(RateWindowTest, TheAskedRateIsClampedIntoTheSelectedPins) {
    winplattest::SimRoot root;
    std::string path = root.path() + "/ksim.json";
    using namespace test;
    winplattest::WriteWholeFile(path, SetText({Device("Low", {Interface("Low", {Pin("render", 2, 16, 8000, 32000),
                                                                                  Pin("capture", 2, 16, 8000, 32000)})})}));
    setenv("KSIM_CONFIG", path.c_str(), 1);
    void* object = nullptr;
    ASSERT_EQ(LookupInterface(DriverClassId(), &object), win::S_OK);
    auto* driver = static_cast<IASIO*>(object);
    RescanDevices();
    ASSERT_EQ(driver->init(nullptr), 1);
    ASIOSampleRate rate = 0;
    driver->getSampleRate(&rate);
    EXPECT_EQ(rate, 32000);
    driver->Release();
    unsetenv("KSIM_CONFIG");
}

}  // namespace
}  // namespace dravik
