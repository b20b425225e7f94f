/*
 * Checks the simulated system calls: clock, Windows version, modules, tracing and virtual memory.
 * Most of the tests create a SimRoot, write a JSON profile into it and then expect the Win32 calls
 * to answer from that profile. Profiles are rewritten within a test without any restart, so the
 * calls must pick up the latest one. State that belongs to the whole process, such as the time
 * base, the trace variable and the thread priority, is put back by the test that changes it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win/test_support/sim_root.h"
#include "platform/win/trace.h"
#include "platform/win/win.h"

namespace {

using namespace win;

TEST(SystemTime, TimeGetTimeWrapsAtTwoToThe32) {
    // The base lies 16 ms before the wrap. After at least 40 ms the clock reads 0xFFFFFFF0 + 0x28
    // = 0x100000018, which is 0x18 in 32 bits. The upper bound fails if the clock did not wrap,
    // and leaves about a minute for a slow machine.
    winplat::SetTimeGetTimeBase(0xFFFFFFF0u);
    Sleep(40);
    DWORD now = timeGetTime();
    EXPECT_GE(now, 0x18u);
    EXPECT_LT(now, 0x10000u);
    // The base is shared by the process, so it is reset for the tests that follow.
    winplat::SetTimeGetTimeBase(0);
}

struct VersionCase {
    const char* profile;
    DWORD major, minor;
    BYTE productType;
    WORD suiteMask;
    int32_t serverR2;
};

TEST(OsVersion, GetVersionExFollowsTheProfile) {
    winplattest::SimRoot root;
    // The empty profile shows the defaults: version 6.1, product type 1, no suite bits. Each later
    // row changes some fields and expects the others to keep these values; 32768 in the JSON is
    // the 0x8000 expected in the mask.
    const VersionCase cases[] = {
        {"{}", 6, 1, 1, 0, 0},
        {R"({"windows": [5, 1]})", 5, 1, 1, 0, 0},
        {R"({"windows": [5, 2], "productType": 3, "suiteMask": 32768, "serverR2": 1})", 5, 2, 3, 0x8000, 1},
        {R"({"windows": [6, 2]})", 6, 2, 1, 0, 0},
    };
    for (const VersionCase& c : cases) {
        root.WriteProfile(c.profile);
        OSVERSIONINFOEXW info{};
        // The caller states the structure's size before the call; the size tells the function
        // which layout it has been given.
        info.dwOSVersionInfoSize = sizeof info;
        ASSERT_TRUE(GetVersionExW(&info)) << c.profile;
        EXPECT_EQ(info.dwMajorVersion, c.major) << c.profile;
        EXPECT_EQ(info.dwMinorVersion, c.minor) << c.profile;
        EXPECT_EQ(info.wProductType, c.productType) << c.profile;
        EXPECT_EQ(info.wSuiteMask, c.suiteMask) << c.profile;
        EXPECT_EQ(GetSystemMetrics(SM_SERVERR2), c.serverR2) << c.profile;
        OSVERSIONINFOA shortInfo{};
        shortInfo.dwOSVersionInfoSize = sizeof shortInfo;
        ASSERT_TRUE(GetVersionExA(&shortInfo));
        EXPECT_EQ(shortInfo.dwMajorVersion, c.major);
    }
    OSVERSIONINFOW wrong{};
    // 12 bytes match no version structure, so the call must refuse instead of filling in part of
    // it.
    wrong.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExW(&wrong));
}

using IsWow64Proc = BOOL (*)(HANDLE, BOOL*);

// The profile has three cases: a missing key means the function exists and answers FALSE, true
// means it answers TRUE, and null means GetProcAddress does not find it, as on a Windows without
// the function.
TEST(OsVersion, Wow64NullRemovesIsWow64Process) {
    winplattest::SimRoot root;
    struct Case {
        const char* profile;
        bool present;
        BOOL wow64;
    };
    const Case cases[] = {{"{}", true, FALSE}, {R"({"wow64": true})", true, TRUE}, {R"({"wow64": null})", false, FALSE}};
    for (const Case& c : cases) {
        root.WriteProfile(c.profile);
        HMODULE kernel32 = GetModuleHandleA("kernel32");
        ASSERT_NE(kernel32, nullptr);
        auto isWow64 = reinterpret_cast<IsWow64Proc>(GetProcAddress(kernel32, "IsWow64Process"));
        ASSERT_EQ(isWow64 != nullptr, c.present) << c.profile;
        if (isWow64 == nullptr) continue;
        // 2 is neither TRUE nor FALSE, so the comparison below also proves that the function wrote
        // its answer.
        BOOL answer = 2;
        ASSERT_TRUE(isWow64(GetCurrentProcess(), &answer));
        EXPECT_EQ(answer, c.wow64) << c.profile;
    }
}

TEST(OsVersion, AnimationFollowsTheProfileUntilTheProcessSetsIt) {
    winplattest::SimRoot root;
    auto animation = [] {
        // Starts at -1 so that a call that leaves the field alone cannot pass for either answer.
        ANIMATIONINFO info{sizeof(ANIMATIONINFO), -1};
        EXPECT_TRUE(SystemParametersInfoA(SPI_GETANIMATION, sizeof info, &info, 0));
        return info.iMinAnimate;
    };
    root.WriteProfile(R"({"animation": false})");
    EXPECT_EQ(0, animation());
    root.WriteProfile(R"({"animation": true})");
    EXPECT_EQ(1, animation());
    // The profile still says true at this point, so the 0 read back shows that the process's own
    // setting takes precedence.
    ANIMATIONINFO off{sizeof(ANIMATIONINFO), 0};
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETANIMATION, sizeof off, &off, 0));
    EXPECT_EQ(0, animation());
    // A record of 4 bytes has no room for the second field and is refused.
    ANIMATIONINFO shortRecord{4, 0};
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETANIMATION, 4, &shortRecord, 0));
}

TEST(Modules, PseudoModulesFollowTheProfile) {
    winplattest::SimRoot root;
    struct Case {
        const char* profile;
        const char* module;
        const char* function;
        bool loads;
    };
    // Names are given in mixed case, with and without ".dll", and all must resolve. Rows that must
    // not load have no function name, since the loop leaves them before the lookup.
    const Case cases[] = {
        {"{}", "AVRT", "AvSetMmThreadCharacteristicsA", true},
        {R"({"avrt": false})", "AVRT", nullptr, false},
        {"{}", "DWMAPI", "DwmEnableMMCSS", true},
        {R"({"windows": [5, 1]})", "dwmapi.dll", nullptr, false},
        {R"({"windows": [5, 1]})", "Kernel32.dll", "IsWow64Process", true},
        {"{}", "shell32", "DllGetVersion", true},
    };
    for (const Case& c : cases) {
        root.WriteProfile(c.profile);
        HMODULE module = LoadLibraryA(c.module);
        ASSERT_EQ(module != nullptr, c.loads) << c.profile << " " << c.module;
        if (module == nullptr) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
            continue;
        }
        EXPECT_NE(GetProcAddress(module, c.function), nullptr) << c.function;
        EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        EXPECT_TRUE(FreeLibrary(module));
    }
    root.WriteProfile(R"({"shell32": 5})");
    DLLVERSIONINFO version{sizeof(DLLVERSIONINFO), 0, 0, 0, 0};
    ASSERT_EQ(DllGetVersion(&version), S_OK);
    EXPECT_EQ(version.dwMajorVersion, 5u);
}

TEST(Modules, AMissingLibraryFailsWithModNotFound) {
    EXPECT_EQ(LoadLibraryA("/nonexistent/driver.so"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Modules, TheProgramPathIsCutToFitLikeWindows) {
    char full[4096];
    DWORD length = GetModuleFileNameA(nullptr, full, sizeof full);
    ASSERT_GT(length, 5u);
    // "winplat_win_tests" has 17 characters, so this expects the path to end in the program's
    // name.
    EXPECT_EQ(std::string(full).find("winplat_win_tests"), std::string(full).size() - 17);
    char small[5];
    // A full buffer returns its own size: 5 here, holding 4 characters of the path and the
    // terminating null.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(std::string(small), std::string(full, 4));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Trace, SimulatorEventsAreJsonLinesWithTheirSource) {
    winplattest::SimRoot root;
    std::string trace = root.path() + "/trace.jsonl";
    // TraceEvent reads the variable at each event, so setting it here takes effect at once.
    setenv("WINPLAT_TRACE", trace.c_str(), 1);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    DWORD task = 0;
    HANDLE mmcss = AvSetMmThreadCharacteristicsA("Pro Audio", &task);
    AvRevertMmThreadCharacteristics(mmcss);
    unsetenv("WINPLAT_TRACE");
    // Comes after unsetenv, so restoring the priority adds no line to the three expected below.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    std::string lines = winplattest::ReadWholeFile(trace);
    EXPECT_NE(lines.find(R"("call":"SetThreadPriority","priority":15)"), std::string::npos) << lines;
    EXPECT_NE(lines.find(R"("src":"avrt","task":"Pro Audio")"), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
}

TEST(VirtualMemory, CommittedPagesAreZeroedWritableAndReleasable) {
    auto* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[8191], 0);
    block[8191] = 7;
    EXPECT_TRUE(VirtualLock(block, 8192));
    EXPECT_TRUE(VirtualUnlock(block, 8192));
    // MEM_RELEASE frees the whole reservation and requires size 0; passing the real size must fail
    // and leave the block in place for the next call.
    EXPECT_FALSE(VirtualFree(block, 8192, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
}

}  // namespace
