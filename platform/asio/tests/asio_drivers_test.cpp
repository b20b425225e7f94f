/*
 * Checks that the driver list and the open call agree with registry entries the tests write
 * themselves. Each test makes a SimRoot first, adds its drivers with AddDriver, which goes through
 * SetText for each value, and then compares what ListAsioDrivers or OpenAsioDriver reports.
 */
#include "platform/asio/asio_drivers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/test_support/sim_root.h"
#include "platform/win/win.h"
#include "platform/winreg/registry.h"

namespace {

using namespace win;

void SetText(const std::string& key, const char* name, const std::string& text) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key.c_str(), &handle), ERROR_SUCCESS);
    // The length counts the terminating null, as REG_SZ data should.
    ASSERT_EQ(RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

// view is pasted into both key paths, so it is either empty or ends in a backslash. An empty path
// leaves InprocServer32 out, giving a driver that is listed but whose class is not registered.
void AddDriver(const std::string& view, const std::string& name, const std::string& clsid, const std::string& path) {
    SetText("SOFTWARE\\" + view + "ASIO\\" + name, "CLSID", clsid);
    SetText("SOFTWARE\\" + view + "ASIO\\" + name, "Description", name + " description");
    if (!path.empty()) SetText("SOFTWARE\\Classes\\" + view + "CLSID\\" + clsid + "\\InprocServer32", nullptr, path);
}

// Must equal the fixture driver's own class id, because its DllGetClassObject refuses any other.
const char kFixtureClsid[] = "{7E5A1C93-2D4B-4F08-B6E1-93C0A4D8F215}";

TEST(AsioDrivers, TheListReadsTheViewOfTheHostsBitness) {
    winplattest::SimRoot root;
    AddDriver("", "Native", "{00000000-0000-0000-0000-000000000001}", "/opt/native.so");
    AddDriver("Wow6432Node\\", "Emulated", "{00000000-0000-0000-0000-000000000002}", "/opt/emulated.so");
    std::vector<winplat::AsioDriverEntry> native = winplat::ListAsioDrivers();
    ASSERT_EQ(native.size(), 1u);
    EXPECT_EQ(native[0].name, "Native");
    EXPECT_EQ(native[0].description, "Native description");
    EXPECT_EQ(native[0].path, "/opt/native.so");
    EXPECT_TRUE(native[0].clsidValid);

    // The registry stays as it was; only the profile changes, so the single result must come from
    // the other view.
    root.WriteProfile(R"({"wow64": true})");
    std::vector<winplat::AsioDriverEntry> emulated = winplat::ListAsioDrivers();
    ASSERT_EQ(emulated.size(), 1u);
    EXPECT_EQ(emulated[0].name, "Emulated");
    EXPECT_EQ(emulated[0].path, "/opt/emulated.so");
}

TEST(AsioDrivers, OpeningTellsMissingFromNotLoadable) {
    winplattest::SimRoot root;
    AddDriver("", "Asio Fixture", kFixtureClsid, ASIO_FIXTURE_PATH);
    AddDriver("", "Broken Path", "{00000000-0000-0000-0000-000000000003}", "/nonexistent/x.so");
    AddDriver("", "Unregistered", "{00000000-0000-0000-0000-000000000004}", "");
    AddDriver("", "Bad Id", "not a class id", "");
    struct Case {
        const char* name;
        winplat::AsioOpenResult expected;
    };
    // The lower-case name shows that case is ignored. Only a class with a path that does not load
    // is NotLoadable; no path, an unparsable id and an unknown name are all Missing.
    const Case cases[] = {
        {"asio fixture", winplat::AsioOpenResult::Opened},
        {"Broken Path", winplat::AsioOpenResult::NotLoadable},
        {"Unregistered", winplat::AsioOpenResult::Missing},
        {"Bad Id", winplat::AsioOpenResult::Missing},
        {"Nobody", winplat::AsioOpenResult::Missing},
    };
    for (const Case& c : cases) {
        IASIO* driver = nullptr;
        HRESULT result = S_OK;
        EXPECT_EQ(winplat::OpenAsioDriver(c.name, &driver, &result), c.expected) << c.name;
        EXPECT_EQ(driver != nullptr, c.expected == winplat::AsioOpenResult::Opened) << c.name;
        if (driver != nullptr) driver->Release();
    }
    // The opened driver was released in the loop, so its library can go before root does.
    CoFreeUnusedLibraries();
}

}  // namespace
