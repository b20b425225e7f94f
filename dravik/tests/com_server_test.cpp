/*
 * Checks the COM entry points: which requests for a class object succeed, that creating a driver
 * twice yields one object, and that the unload answer follows the references held. The first two
 * tests call the functions directly; the third goes through the built library, its registration
 * and CoCreateInstance.
 */
#include "dravik/com_server.h"

#include <gtest/gtest.h>

#include "dravik/driver_config.h"
#include "platform/asio/asio.h"
#include "platform/win/modules.h"
#include "platform/win/test_support/sim_root.h"
#include "platform/winreg/registry.h"

namespace dravik {
namespace {

constexpr win::GUID kOtherId = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(ComServerTest, ClassObjectForAnyClassByInterface) {
    winplattest::SimRoot root;
    struct Case {
        const win::GUID* iid;
        win::HRESULT result;
        bool object;
    };
    const Case cases[] = {
        {&win::IID_IClassFactory, win::S_OK, true},
        {&win::IID_IUnknown, win::S_OK, true},
        {&kOtherId, win::CLASS_E_CLASSNOTAVAILABLE, false},
    };
    // Both class ids must give the same answers: the interface asked for decides the result, not
    // the class.
    for (const win::GUID* clsid : {&DriverClassId(), &kOtherId}) {
        for (const Case& c : cases) {
            // A non-null start shows that a refused request sets the pointer to null.
            void* object = reinterpret_cast<void*>(1);
            EXPECT_EQ(GetClassObject(*clsid, *c.iid, &object), c.result);
            EXPECT_EQ(object != nullptr, c.object);
            if (object != nullptr) static_cast<win::IUnknown*>(object)->Release();
        }
    }
    EXPECT_EQ(CanUnloadNow(), win::S_OK);
}

TEST(ComServerTest, OneDriverObjectReachesTheConfigurationObject) {
    winplattest::SimRoot root;
    void* factoryPointer = nullptr;
    ASSERT_EQ(GetClassObject(DriverClassId(), win::IID_IClassFactory, &factoryPointer), win::S_OK);
    auto* factory = static_cast<win::IClassFactory*>(factoryPointer);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, DriverClassId(), &first), win::S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, DriverClassId(), &second), win::S_OK);
    // Two creations return one address but count as two references, so both are released below.
    EXPECT_EQ(first, second);

    void* config = nullptr;
    ASSERT_EQ(static_cast<IASIO*>(first)->QueryInterface(ConfigInterfaceId(), &config), win::S_OK);
    EXPECT_EQ(static_cast<IDriverConfig*>(config)->GetVersion(), 0x00020001u);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(static_cast<IDriverConfig*>(config)->QueryInterface(kOtherId, &none), win::E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    // With factory, first, second and config still held, unloading is refused; once all four are
    // released it is allowed.
    EXPECT_NE(CanUnloadNow(), win::S_OK);
    static_cast<IDriverConfig*>(config)->Release();
    static_cast<IASIO*>(second)->Release();
    static_cast<IASIO*>(first)->Release();
    factory->Release();
    EXPECT_EQ(CanUnloadNow(), win::S_OK);
}

TEST(ComServerTest, TheLibraryServesOneObjectThroughCoCreateInstance) {
    winplattest::SimRoot root;
    win::HMODULE library = win::LoadLibraryA(DRAVIK_PATH);
    ASSERT_NE(library, nullptr);
    auto registerServer = reinterpret_cast<win::DllRegisterServerProc>(win::GetProcAddress(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    // CoCreateInstance finds the server through its registration, so this comes before the first
    // creation.
    ASSERT_EQ(registerServer(), win::S_OK);

    win::CoInitialize(nullptr);
    void* first = nullptr;
    void* second = nullptr;
    // The class id doubles as the interface id, as is usual for ASIO drivers.
    ASSERT_EQ(win::CoCreateInstance(DriverClassId(), nullptr, win::CLSCTX_INPROC_SERVER, DriverClassId(), &first),
              win::S_OK);
    ASSERT_EQ(win::CoCreateInstance(DriverClassId(), nullptr, win::CLSCTX_INPROC_SERVER, DriverClassId(), &second),
              win::S_OK);
    EXPECT_EQ(first, second);
    char name[kAsioNameSize] = {};
    static_cast<IASIO*>(first)->getDriverName(name);
    EXPECT_STREQ(name, "Dravik v2.1");
    // The object's code lives in the library, so both references go before FreeLibrary.
    static_cast<IASIO*>(second)->Release();
    static_cast<IASIO*>(first)->Release();
    win::CoUninitialize();
    win::FreeLibrary(library);
}

}  // namespace
}  // namespace dravik
