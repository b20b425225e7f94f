/*
 * Tests class creation, server loading and unloading, and apartment counting, mostly with the ASIO
 * fixture driver as the server. The fixture library appends a line to a log when it is attached,
 * asked for a class object or detached, and the tests compare the whole log to prove the order and
 * number of those events. Servers are registered either through the library's own export or by
 * hand with RegisterAt.
 */
#include "platform/com/com.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/asio/asio.h"
#include "platform/win/test_support/sim_root.h"
#include "platform/win/win.h"
#include "platform/winreg/registry.h"

namespace {

using namespace win;

constexpr CLSID kFixture = {0x7E5A1C93, 0x2D4B, 0x4F08, {0xB6, 0xE1, 0x93, 0xC0, 0xA4, 0xD8, 0xF2, 0x15}};
constexpr char kFixtureKey[] = "CLSID\\{7E5A1C93-2D4B-4F08-B6E1-93C0A4D8F215}\\InprocServer32";

class Com : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = root_.path() + "/fixture.log";
        setenv("ASIO_FIXTURE_LOG", log_.c_str(), 1);
    }
    // Unloading comes before the variable is cleared, so a detach here still goes to this test's
    // log. The table of loaded servers lasts as long as the process, and a library left in it
    // would upset the log of the next test.
    void TearDown() override {
        CoFreeUnusedLibraries();
        unsetenv("ASIO_FIXTURE_LOG");
    }

    // Loads the library just for this call, which by itself adds "attach" and "detach" to the log.
    // A missing library or export gives E_FAIL.
    HRESULT CallExport(const char* name) {
        HMODULE module = LoadLibraryA(ASIO_FIXTURE_PATH);
        if (module == nullptr) return E_FAIL;
        auto entry = reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, name));
        HRESULT result = entry == nullptr ? E_FAIL : entry();
        FreeLibrary(module);
        return result;
    }

    // Writes InprocServer32 under the class root given (HKCR-relative) by hand.
    void RegisterAt(const char* key, const std::string& path) {
        HKEY server = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, key, &server), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>(path.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(server);
    }

    std::string Log() const { return winplattest::ReadWholeFile(log_); }

    winplattest::SimRoot root_;
    std::string log_;
};

TEST_F(Com, AnUnregisteredClassIsReported) {
    // Starts out non-null to show that a failed creation clears it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kFixture, nullptr, CLSCTX_INPROC_SERVER, kFixture, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

TEST_F(Com, ARegisteredServerIsAttachedBeforeItsClassObjectAndDetachedWhenUnused) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    // These two lines come from CallExport, and the expected logs below all begin with them.
    ASSERT_EQ(Log(), "attach\ndetach\n");

    IASIO* driver = nullptr;
    ASSERT_EQ(CoCreateInstance(kFixture, nullptr, CLSCTX_INPROC_SERVER, kFixture, reinterpret_cast<void**>(&driver)),
              S_OK);
    char name[kAsioNameSize] = {};
    driver->getDriverName(name);
    EXPECT_STREQ(name, "Asio Fixture");
    EXPECT_EQ(Log(), "attach\ndetach\nattach\ngetclassobject\n");

    IASIO* second = nullptr;
    ASSERT_EQ(CoCreateInstance(kFixture, nullptr, CLSCTX_INPROC_SERVER, kFixture, reinterpret_cast<void**>(&second)),
              S_OK);
    EXPECT_EQ(Log(), "attach\ndetach\nattach\ngetclassobject\ngetclassobject\n") << "attached once per load";
    second->Release();

    // The first driver is still held, so DllCanUnloadNow answers S_FALSE and no "detach" may
    // appear.
    CoFreeUnusedLibraries();
    EXPECT_EQ(Log(), "attach\ndetach\nattach\ngetclassobject\ngetclassobject\n") << "still in use";
    driver->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(Log(), "attach\ndetach\nattach\ngetclassobject\ngetclassobject\ndetach\n");
}

TEST_F(Com, TheProcessEndDetachesServersStillLoaded) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    pid_t child = fork();
    // The child releases its object but does not call CoFreeUnusedLibraries, so the last "detach"
    // has to come from the process ending. It leaves through exit(), which runs the exit handlers
    // that _exit() would skip.
    if (child == 0) {
        IUnknown* object = nullptr;
        HRESULT result = CoCreateInstance(kFixture, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                          reinterpret_cast<void**>(&object));
        if (SUCCEEDED(result)) object->Release();
        exit(SUCCEEDED(result) ? 0 : 1);
    }
    int status = 0;
    // The log is complete only once the child has ended.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Log(), "attach\ndetach\nattach\ngetclassobject\ndetach\n");
}

// The fixture registers itself in the native view alone, so under wow64 its class is unknown until
// the same path is written under Wow6432Node.
TEST_F(Com, AHostUnderWow64ReadsTheWow6432NodeView) {
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    root_.WriteProfile(R"({"wow64": true})");
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kFixture, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    RegisterAt((std::string("Wow6432Node\\") + kFixtureKey).c_str(), ASIO_FIXTURE_PATH);
    ASSERT_EQ(CoCreateInstance(kFixture, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK);
    object->Release();
}

TEST_F(Com, LoadFailuresHaveTheirOwnResults) {
    constexpr CLSID kMissing = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
    // The text form of kMissing: the first two of its eight trailing bytes make the group 4444,
    // the other six the last group.
    RegisterAt("CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", "/nonexistent/driver.so");
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kMissing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    // Error 126 is 0x7E, and HRESULT_FROM_WIN32 puts 0x8007 in the upper half.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), static_cast<HRESULT>(0x8007007Eu));
}

// A static object that is not counted: the constant results of AddRef and Release mean a caller
// may skip the release, as the test below does.
struct Builtin final : IUnknown {
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};
Builtin builtin;

HRESULT CreateBuiltin(REFIID iid, void** object) { return builtin.QueryInterface(iid, object); }

TEST_F(Com, BuiltInClassesComeBeforeTheRegistry) {
    constexpr CLSID kBuiltin = {0x0B0B0B0B, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};
    // This path cannot be loaded, so S_OK is possible only if the registry entry is not used.
    RegisterAt("CLSID\\{0B0B0B0B-1234-5678-9ABC-DEF012345678}\\InprocServer32", "/nonexistent/driver.so");
    // The registration outlasts this test, which is why the id is one that the other tests do not
    // use.
    winplat::RegisterBuiltinClass(kBuiltin, CreateBuiltin);
    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kBuiltin, nullptr, CLSCTX_ALL, IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, &builtin);
}

// Two initialisations need two CoUninitialize calls before the next one is a first again. The last
// call brings the depth back to 0 for whatever runs next on this thread.
TEST(ComApartment, TheFirstInitialisationOnAThreadIsSOk) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

}  // namespace
