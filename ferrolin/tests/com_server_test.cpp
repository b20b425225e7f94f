/*
 * Exercises the COM side of the driver: class lookup, object creation and lifetime, and the
 * registry entries. The tests call the server functions directly, without going through COM's own
 * activation. Registry results are compared as stored bytes, so type, encoding and terminator are
 * checked along with the text. The last test runs the same entry points on a simulated system
 * older than Vista.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include "ferrolin/asio_driver.h"
#include "ferrolin/com_server.h"
#include "ferrolin/registration.h"
#include "ferrolin/tests/driver_fixture.h"
#include "platform/win/modules.h"
#include "platform/win/ui/records.h"
#include "platform/win/utf.h"

namespace ferrolintest {
namespace {

using namespace win;
using ferrolin::CLSID_Ferrolin;

// The two ids differ from each other in the first field alone and match neither the driver's class
// nor a COM interface used here.
constexpr CLSID kOtherClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr IID kOtherInterface = {0x99999999, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

using ComServerTest = DriverTest;

// The second row fixes the order of the checks: with both ids unknown the interface error wins
// over 0x80040111, the code for an unavailable class.
TEST_F(ComServerTest, ClassObjectsAreLookedUpByInterfaceThenClass) {
    struct Case {
        const CLSID* clsid;
        const IID* iid;
        HRESULT result;
    } cases[] = {
        {&kOtherClass, &IID_IClassFactory, static_cast<HRESULT>(0x80040111u)},
        {&kOtherClass, &kOtherInterface, E_NOINTERFACE},
        {&CLSID_Ferrolin, &kOtherInterface, E_NOINTERFACE},
        {&CLSID_Ferrolin, &IID_IUnknown, S_OK},
        {&CLSID_Ferrolin, &IID_IClassFactory, S_OK},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy, so the test sees that a failed lookup clears the output
        // pointer.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.result, ferrolin::ServerGetClassObject(*c.clsid, *c.iid, &object));
        EXPECT_EQ(c.result == S_OK, object != nullptr);
        if (object != nullptr) static_cast<IUnknown*>(object)->Release();
    }
}

// ASIO hosts pass the class id as the interface id as well, which is why CLSID_Ferrolin is
// requested from CreateInstance and QueryInterface.
TEST_F(ComServerTest, TheObjectAnswersItsClassIdAndIUnknownOnly) {
    UseEndpoints(kTwoEndpoints);
    void* made = nullptr;
    ASSERT_EQ(S_OK, ferrolin::ServerGetClassObject(CLSID_Ferrolin, IID_IClassFactory, &made));
    auto* factory = static_cast<IClassFactory*>(made);
    void* object = nullptr;
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, CLSID_Ferrolin, nullptr));
    // A non-null outer object asks for aggregation, which the factory refuses. The cast merely
    // supplies a non-null pointer.
    auto* outer = reinterpret_cast<IUnknown*>(factory);  // refused before it is used
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(outer, CLSID_Ferrolin, &object));
    EXPECT_EQ(nullptr, object);
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, CLSID_Ferrolin, &object));
    // The driver must live on without its factory; from here its own reference alone keeps the
    // server from unloading.
    factory->Release();
    auto* driver = static_cast<IASIO*>(object);
    EXPECT_EQ(S_FALSE, ferrolin::ServerCanUnloadNow());
    struct Case {
        const IID* iid;
        HRESULT result;
    } cases[] = {{&CLSID_Ferrolin, S_OK}, {&IID_IUnknown, S_OK}, {&IID_IClassFactory, E_NOINTERFACE},
                 {&kOtherInterface, E_NOINTERFACE}};
    for (const Case& c : cases) {
        void* answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.result, driver->QueryInterface(*c.iid, &answer));
        EXPECT_EQ(c.result == S_OK, answer != nullptr);
        // Each successful query adds a reference. Giving it back here lets the final Release below
        // reach 0.
        if (answer != nullptr) static_cast<IUnknown*>(answer)->Release();
    }
    EXPECT_EQ(0u, driver->Release());
    EXPECT_EQ(S_OK, ferrolin::ServerCanUnloadNow());
}

// The expected bytes include the UTF-16 terminator, as the stored values do.
std::string Text(const char* value) { return Utf16Bytes(winplat::Utf16FromUtf8(value)); }

TEST_F(ComServerTest, RegistrationWritesTheClassAndTheDriverKeys) {
    const std::string classKey = "CLSID\\{52EBAE30-47E4-483F-B87B-770314306005}";
    // Plants a key under the former driver name, which RegisterServer has to remove.
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\Orvessa Driver", "CLSID", "{old}");
    ASSERT_EQ(0, ferrolin::RegisterServer());
    char path[1024] = {};
    // The server is linked into the test program, so its module path is the program's. The
    // comparison needs a path shorter than 260 characters, the size of the buffer in
    // RegisterDriverKeys.
    GetModuleFileNameA(nullptr, path, sizeof path);
    struct Case {
        HKEY root;
        std::string key;
        const char* name;
        std::string bytes;
    } cases[] = {
        {HKEY_CLASSES_ROOT, classKey, nullptr, Text("Ferrolin")},
        {HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", nullptr, Text(path)},
        {HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", "ThreadingModel", Text("Apartment")},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\Ferrolin", "CLSID", Text("{52EBAE30-47E4-483F-B87B-770314306005}")},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\Ferrolin", "Description", Text("Ferrolin")},
    };
    for (const Case& c : cases) {
        StoredValue stored = ReadStored(c.root, c.key, c.name);
        EXPECT_EQ(REG_SZ, stored.type) << c.key;
        EXPECT_EQ(c.bytes, stored.bytes) << c.key;
    }
    // (8 + 1) × 2 = 18 bytes for "Ferrolin", and (38 + 1) × 2 = 78 for the class id with its
    // braces.
    EXPECT_EQ(18u, ReadStored(HKEY_CLASSES_ROOT, classKey, nullptr).bytes.size());
    EXPECT_EQ(78u, ReadStored(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\Ferrolin", "CLSID").bytes.size());
    EXPECT_FALSE(ReadStored(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\Orvessa Driver", "CLSID").present);
    ASSERT_EQ(0, ferrolin::UnregisterServer());
    // The same table serves again: each value that was written must be gone, the one in the
    // InprocServer32 subkey included.
    for (const Case& c : cases) EXPECT_FALSE(ReadStored(c.root, c.key, c.name).present) << c.key;
}

TEST_F(ComServerTest, BeforeVistaNothingIsRegisteredAndInitFails) {
    // Version 5.1 is Windows XP, below Vista's 6.0.
    root_.WriteProfile(R"({"windows": [5, 1]})");
    // Drops earlier records, so that the count of one message box below belongs to this
    // RegisterServer call.
    winplat::ClearUiRecords();
    EXPECT_EQ(-1, ferrolin::RegisterServer());
    EXPECT_FALSE(ReadStored(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\Ferrolin", "CLSID").present);
    std::vector<winplat::MessageBoxRecord> boxes = winplat::RecordedUi().messageBoxes;
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(nullptr, boxes[0].owner);
    EXPECT_EQ("Ferrolin", boxes[0].caption);
    EXPECT_EQ("Register Server failed! Orvessa only runs under Windows Vista.", boxes[0].text);
    EXPECT_EQ(MB_OK, boxes[0].type);
    UseEndpoints(kTwoEndpoints);
    Driver driver;
    // init answers with an ASIO boolean, so 0 means failure.
    EXPECT_EQ(0, driver->init(nullptr));
}

}  // namespace
}  // namespace ferrolintest
