/*
 * Tests the tray icon, message box and shell launch calls through what they leave behind: return
 * values, in-memory records and a JSON trace file. Each test starts with its own SimRoot and
 * clears the records, because those are kept for the whole process. Record builds a fully filled
 * tray structure and TraceLines reads the trace back. One test runs a complete tray thread, from
 * window creation to icon removal, and checks the order of the traced operations.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstring>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/test_support/sim_root.h"
#include "platform/win/ui/messages.h"
#include "platform/win/ui/records.h"
#include "platform/win/ui/tray.h"

namespace {

using namespace win;

// Expects one JSON value per line. A line that doesn't parse is dropped, so it shows up only as a
// missing entry.
std::vector<Json::Value> TraceLines(const std::string& path) {
    std::vector<Json::Value> lines;
    std::istringstream text(winplattest::ReadWholeFile(path));
    std::string line;
    while (std::getline(text, line)) {
        Json::Value value;
        std::istringstream one(line);
        std::string errors;
        if (Json::parseFromStream(Json::CharReaderBuilder(), one, &value, &errors)) lines.push_back(value);
    }
    return lines;
}

// Fills the tip and balloon fields whatever the flags and size say, so a test can show that
// unflagged or out-of-form fields are ignored. The size goes only into cbSize; the structure
// itself is always the long one.
NOTIFYICONDATAA Record(DWORD size, HWND window, UINT flags) {
    NOTIFYICONDATAA data{};
    data.cbSize = size;
    data.hWnd = window;
    data.uID = 1325;
    data.uFlags = flags;
    data.uCallbackMessage = 1325;
    // The number is passed in place of a name pointer, as Windows does for resource ids, and comes
    // back as the icon number in the records.
    data.hIcon = LoadIconA(nullptr, reinterpret_cast<const char*>(uintptr_t{22301}));
    std::strcpy(data.szTip, "Dravik v2.1 - Host");
    std::strcpy(data.szInfo, "512 Samples 44100Hz");
    std::strcpy(data.szInfoTitle, "Dravik v2.1 - Host");
    data.uTimeout = 4000;
    data.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND;
    return data;
}

// The balloon member says whether NIF_INFO should survive in the record, which takes both the long
// size and a new enough shell32.
struct GateCase {
    const char* profile;
    DWORD size;
    bool accepted;
    bool balloon;
};

TEST(Tray, LongRecordAndBalloonsNeedShell32FiveOrLater) {
    winplattest::SimRoot root;
    const GateCase cases[] = {
        {R"({"shell32": 6})", NOTIFYICONDATAA_V2_SIZE, true, true},
        {R"({"shell32": 5})", NOTIFYICONDATAA_V2_SIZE, true, true},
        {R"({"shell32": 4})", NOTIFYICONDATAA_V2_SIZE, true, false},
        {R"({"shell32": 6})", NOTIFYICONDATAA_V1_SIZE, true, false},
        {R"({"shell32": 6})", 100, false, false},
    };
    // An invented handle will do, since the tray only compares and records it.
    HWND window = reinterpret_cast<HWND>(uintptr_t{0x77});
    for (const GateCase& c : cases) {
        // Must come before the call, which looks up the shell32 version each time.
        root.WriteProfile(c.profile);
        // Each case adds the same window and id, so without this the second add would fail as a
        // duplicate and index 0 would be an old record.
        winplat::ClearTray();
        NOTIFYICONDATAA data = Record(c.size, window, NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO);
        EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), c.accepted ? TRUE : FALSE) << c.profile << " " << c.size;
        if (!c.accepted) {
            // A bad size is refused before anything is recorded, unlike a failed add or delete.
            EXPECT_TRUE(winplat::TrayRecords().empty());
            continue;
        }
        winplat::TrayRecord record = winplat::TrayRecords().at(0);
        EXPECT_EQ(record.icon, 22301);
        EXPECT_EQ(record.tip, "Dravik v2.1 - Host");
        // The flags passed are 0x17. The long form keeps them all, while the short form cuts them
        // to 0x07 and so loses NIF_INFO.
        EXPECT_EQ((record.flags & NIF_INFO) != 0, c.balloon) << c.profile << " " << c.size;
        EXPECT_EQ(record.balloon, c.balloon ? "512 Samples 44100Hz" : "");
        EXPECT_EQ(record.balloonTitle, c.balloon ? "Dravik v2.1 - Host" : "");
        EXPECT_EQ(record.timeout, c.balloon ? 4000u : 0u);
    }
}

TEST(Tray, TipIsReadOnlyWithinTheFormItsSizeNames) {
    winplattest::SimRoot root;
    struct TipCase {
        DWORD size;
        size_t length;
    };
    // The 128 case relies on the default profile having shell32 5 or later, since none is written
    // here.
    for (const TipCase& c : {TipCase{NOTIFYICONDATAA_V1_SIZE, 64}, TipCase{NOTIFYICONDATAA_V2_SIZE, 128}}) {
        winplat::ClearTray();
        NOTIFYICONDATAA data = Record(c.size, reinterpret_cast<HWND>(uintptr_t{0x79}), NIF_TIP);
        std::memset(data.szTip, 'x', sizeof data.szTip);  // no terminator at all
        ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
        EXPECT_EQ(winplat::TrayRecords().at(0).tip.size(), c.length);
    }
}

TEST(Tray, IconsAreKeyedByWindowAndId) {
    winplattest::SimRoot root;
    winplat::ClearTray();
    HWND window = reinterpret_cast<HWND>(uintptr_t{0x81});
    NOTIFYICONDATAA data = Record(NOTIFYICONDATAA_V2_SIZE, window, NIF_ICON | NIF_TIP);
    struct Step {
        DWORD message;
        BOOL result;
        size_t icons;
    };
    // The steps build on each other: modify fails before the add, a second add fails, and a second
    // delete finds nothing. The icons member is the count after the call.
    const Step steps[] = {
        {NIM_MODIFY, FALSE, 0}, {NIM_ADD, TRUE, 1},    {NIM_ADD, FALSE, 1},
        {NIM_MODIFY, TRUE, 1},  {NIM_DELETE, TRUE, 0}, {NIM_DELETE, FALSE, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Shell_NotifyIconA(step.message, &data), step.result) << step.message;
        EXPECT_EQ(winplat::TrayIcons().size(), step.icons) << step.message;
    }
    EXPECT_EQ(winplat::TrayRecords().size(), 6u) << "failed calls are recorded too";
}

constexpr UINT kReport = 1326;
constexpr UINT kAdd = 1327;
// Used only by TrayProc, which runs on the tray thread that owns the window, so it needs no lock.
bool added = false;

NOTIFYICONDATAA TrayRecord(HWND window) { return Record(NOTIFYICONDATAA_V2_SIZE, window, NIF_MESSAGE | NIF_ICON | NIF_TIP); }

LRESULT TrayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NOTIFYICONDATAA data = TrayRecord(window);
    switch (message) {
        case kAdd:
            added = Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
            return 0;
        case kReport:
            if (added) {
                // wParam picks the icon: 2 gives 22302, which tells this modify apart from the add
                // with 22301 in the trace.
                data.hIcon = LoadIconA(nullptr, reinterpret_cast<const char*>(uintptr_t{22300 + wParam}));
                Shell_NotifyIconA(NIM_MODIFY, &data);
            }
            return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

TEST(Tray, TrayThreadAddsModifiesAndDeletesItsIconInTraceOrder) {
    winplattest::SimRoot root;
    std::string trace = root.path() + "/trace.jsonl";
    // Set before the tray thread starts, so its first call is already traced.
    setenv("WINPLAT_TRACE", trace.c_str(), 1);
    winplat::ClearTray();
    std::promise<HWND> ready;
    DWORD threadId = 0;
    std::thread tray([&] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = TrayProc;
        windowClass.lpszClassName = "TVXTray";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "TVXTray", "", WS_POPUP, 0, 0, 0, 0,
                                      nullptr, nullptr, nullptr, nullptr);
        // Written before the promise is fulfilled, so the test may read it once the future
        // returns.
        threadId = GetWindowThreadProcessId(window, nullptr);
        ready.set_value(window);  // only once the window exists
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        // A fresh record carries icon 22301 again, which is why the trace ends with "delete 22301"
        // although the last modify set 22302.
        NOTIFYICONDATAA data = TrayRecord(window);
        Shell_NotifyIconA(NIM_DELETE, &data);
        // The window has to go first, because a class that still has windows can't be
        // unregistered.
        DestroyWindow(window);
        UnregisterClassA("TVXTray", nullptr);
    });
    HWND window = ready.get_future().get();
    SendMessageA(window, kReport, 1, 0);  // not added yet: ignored
    SendMessageA(window, kAdd, 0, 0);
    // Posted, not sent, so it waits in the queue ahead of the quit that follows. The modify in the
    // trace shows that it was handled before the loop ended.
    EXPECT_TRUE(PostMessageA(window, kReport, 2, 0));
    ASSERT_TRUE(PostThreadMessageA(threadId, WM_QUIT, 0, 0));
    tray.join();
    EXPECT_FALSE(IsWindow(window));

    std::vector<std::string> seen;
    for (const Json::Value& line : TraceLines(trace)) {
        EXPECT_EQ(line["src"].asString(), "ui");
        // The trace may hold other kinds of event, so only tray lines are compared.
        if (line["event"] == "tray") seen.push_back(line["op"].asString() + " " + line["icon"].asString());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"add 22301", "modify 22302", "delete 22301"}));
}

TEST(UiRecords, MessageBoxAnswersTheConfiguredThenTheFirstButton) {
    winplattest::SimRoot root;
    winplat::ClearUiRecords();
    // A single answer is queued. The first box uses it up, so the second MB_YESNO falls back to
    // its first button, IDYES.
    winplat::SetMessageBoxAnswers({IDNO});
    struct BoxCase {
        UINT type;
        int32_t answer;
    };
    const BoxCase cases[] = {
        {MB_YESNO, IDNO},
        {MB_YESNO, IDYES},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE, IDABORT},
    };
    for (const BoxCase& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "text", "Ferrolin", c.type), c.answer) << c.type;
    winplat::UiRecords records = winplat::RecordedUi();
    ASSERT_EQ(records.messageBoxes.size(), 5u);
    EXPECT_EQ(records.messageBoxes[0].caption, "Ferrolin");
    EXPECT_EQ(records.messageBoxes[0].answer, IDNO);
}

TEST(UiRecords, ShellExecuteFindsTheFileAndStartsNothing) {
    winplattest::SimRoot root;
    std::string trace = root.path() + "/trace.jsonl";
    setenv("WINPLAT_TRACE", trace.c_str(), 1);
    winplat::ClearUiRecords();
    winplattest::WriteWholeFile(root.path() + "/ferrolin_ENG.htm", "<html></html>");
    struct LaunchCase {
        const char* file;
        const char* directory;
        intptr_t result;
    };
    // Results above 32 mean success for this call. The file written above gives 42, while a
    // missing one and an empty name both give SE_ERR_FNF.
    const LaunchCase cases[] = {
        {"ferrolin_ENG.htm", root.path().c_str(), 42},
        {"ferrolin_GER.htm", root.path().c_str(), SE_ERR_FNF},
        {"", nullptr, SE_ERR_FNF},
    };
    for (const LaunchCase& c : cases) {
        HINSTANCE result = ShellExecuteA(nullptr, "open", c.file, nullptr, c.directory, SW_SHOWNORMAL);
        EXPECT_EQ(reinterpret_cast<intptr_t>(result), c.result) << c.file;
    }
    // The set result replaces the file lookup: x.htm was never written, yet the call returns 31.
    winplat::SetShellExecuteResult(31);
    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", "x.htm", nullptr, nullptr, 1)), 31);
    std::vector<Json::Value> lines = TraceLines(trace);
    // Three calls from the table and the one with the set result; failed launches are traced too.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["event"].asString(), "shellexecute");
    EXPECT_EQ(lines[0]["verb"].asString(), "open");
    EXPECT_EQ(lines[0]["src"].asString(), "ui");
    EXPECT_EQ(winplat::RecordedUi().shellExecutes.size(), 4u);
}

}  // namespace
