/*
 * Tests dialogs driven by a script and by a second thread. Single script lines are first played
 * straight into a modeless dialog; the fixture then runs whole scripts through DialogBoxParamA,
 * with the script, debug sink and trace named by environment variables. The last test runs a modal
 * dialog on its own thread and acts on it from others. Most checks compare the dialog's log, which
 * holds the notifications in the order they arrived.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/resources.h"
#include "platform/win/sync_objects.h"
#include "platform/win/test_support/sim_root.h"
#include "platform/win/ui/dialog_box.h"
#include "platform/win/ui/recording_view.h"
#include "platform/win/ui/records.h"
#include "platform/win/ui/scripted_view.h"
#include "platform/win/ui/tests/test_dialog.h"

namespace {

using namespace uitest;
using Log = std::vector<std::string>;

// A line to play, whether PlayLine should accept it, and the notifications it should cause. A
// refused line must leave the log empty.
struct LineCase {
    const char* line;
    bool played;
    Log log;
};

// Skipped lines count as played: blanks and notes return true with an empty log. The refused ones
// fail at different stages, such as 99999999999, which overflows 32 bits, "0//1" with its empty
// index, and control 12, which exists but takes no click.
TEST(ScriptedView, EachCommandPlaysOneAction) {
    const LineCase cases[] = {
        {"click 10", true, {"command 10"}},
        {"slider 20 16", true, {"hscroll 20 4 16", "hscroll 20 8 16"}},
        {"select 31 2", true, {"select 31 2 0"}},
        {"mark 30 1", true, {"select 30 1 1"}},
        {"edit 40 hello world", true, {"edit 40 hello world"}},
        {"edit 40", true, {"edit 40 "}},
        {"tree 0/1", true, {"treeselect A1"}},
        {"treecheck 1", true, {"treecheck B 2"}},
        {"treeicon 0", true, {"treeselect A", "treeicon A"}},
        {"close\r", true, {"close"}},
        {"  # a note", true, {}},
        {"", true, {}},
        {"click 999", false, {}},
        {"click 12", false, {}},
        {"click", false, {}},
        {"slider 20 x", false, {}},
        {"slider 20 99999999999", false, {}},
        {"select 30 -1", false, {}},
        {"tree 0/9", false, {}},
        {"tree 0//1", false, {}},
        {"tree", false, {}},
        {"jump 10", false, {}},
    };
    for (const LineCase& c : cases) {
        // A fresh dialog for each line keeps one action's state and log out of the next.
        TestDialog dialog;
        win::CreateDialogParamA(nullptr, nullptr, nullptr, &dialog, 0);
        std::ostringstream dumps;
        winplat::ScriptedView view("", dumps);
        EXPECT_EQ(view.PlayLine(dialog, c.line, 1), c.played) << c.line;
        EXPECT_EQ(dialog.log, c.log) << c.line;
        // No line in the table is a dump, so nothing may reach the stream.
        EXPECT_TRUE(dumps.str().empty());
        win::DestroyWindow(dialog.Window());
    }
}

// Gives each test its own folder for the script, the debug sink and the trace, so the files can be
// read back after the dialog returns.
class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override {
        sink_ = root_.path() + "/debug.txt";
        trace_ = root_.path() + "/trace.jsonl";
        setenv("NOTARIX_DEBUG", sink_.c_str(), 1);
        setenv("WINPLAT_TRACE", trace_.c_str(), 1);
        // The records live as long as the process, so those of earlier tests must go before a test
        // counts its own.
        winplat::ClearUiRecords();
    }
    void TearDown() override {
        unsetenv("NOTARIX_DEBUG");
        unsetenv("WINPLAT_UI_SCRIPT");
    }
    // Must be called before the dialog runs, since the script is found through the environment
    // variable.
    void UseScript(const std::string& text) {
        std::string path = root_.path() + "/panel.txt";
        winplattest::WriteWholeFile(path, text);
        setenv("WINPLAT_UI_SCRIPT", path.c_str(), 1);
    }
    std::string Debug() const { return winplattest::ReadWholeFile(sink_); }

    winplattest::SimRoot root_;
    std::string sink_;
    std::string trace_;
};

TEST_F(ScriptRun, UnknownControlIsReportedAndSkipped) {
    // The bad first line must not stop the rest, and the click after the close must not be played.
    UseScript("click 999\nclick 10\ndump\nclose\nclick 11\n");
    TestDialog dialog;
    // The dump goes to standard output, so the capture has to span the whole modal run.
    testing::internal::CaptureStdout();
    intptr_t result = win::DialogBoxParamA(nullptr, win::MAKEINTRESOURCEA(21000), nullptr, &dialog, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, kClosed);
    EXPECT_EQ(dialog.log, (Log{"command 10", "close"}));
    EXPECT_NE(Debug().find("line 1: unknown control 999"), std::string::npos) << Debug();
    Json::Value dump;
    std::istringstream line(out);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), line, &dump, &errors)) << out;
    EXPECT_EQ(dump["checks"]["10"].asInt(), 1);
    EXPECT_EQ(dump["caption"].asString(), "Test Panel");
}

TEST_F(ScriptRun, WithoutAScriptTheDialogClosesAtOnce) {
    // Removes a script path that the environment of the test run may have set.
    unsetenv("WINPLAT_UI_SCRIPT");
    TestDialog dialog;
    EXPECT_EQ(win::DialogBoxParamA(nullptr, win::MAKEINTRESOURCEA(130), nullptr, &dialog, 4), kClosed);
    EXPECT_EQ(dialog.initParameter, 4);
    EXPECT_EQ(dialog.log, Log{"close"});
    EXPECT_NE(Debug().find("dialog 130 closes at once"), std::string::npos) << Debug();
    winplat::UiRecords records = winplat::RecordedUi();
    ASSERT_EQ(records.dialogs.size(), 1u);
    EXPECT_TRUE(records.dialogs[0].modal);
    EXPECT_EQ(records.dialogs[0].templateId, 130u);
    EXPECT_EQ(records.dialogs[0].result, kClosed);
    std::string trace = winplattest::ReadWholeFile(trace_);
    EXPECT_NE(trace.find(R"("event":"dialog")"), std::string::npos) << trace;
    EXPECT_NE(trace.find(R"("src":"ui")"), std::string::npos) << trace;
}

TEST_F(ScriptRun, ScriptThatLeavesTheDialogOpenEndsWithAClose) {
    // The script ends without a close, so the "close" at the end of the log comes from the modal
    // run itself.
    UseScript("slider 20 8\n");
    TestDialog dialog;
    EXPECT_EQ(win::DialogBoxParamA(nullptr, win::MAKEINTRESOURCEA(21000), nullptr, &dialog, 0), kClosed);
    EXPECT_EQ(dialog.log, (Log{"hscroll 20 4 8", "hscroll 20 8 8", "close"}));
    EXPECT_EQ(dialog.Window(), nullptr);
}

// Three threads take part: one owns the dialog, this one acts through the view, and a third posts
// a message. The promises make each step wait for the one before, which fixes the order of the
// log.
TEST(ModalDialog, RecordingViewDrivesADialogOnItsOwnThread) {
    winplattest::SimRoot root;
    winplat::ClearUiRecords();
    auto view = std::make_shared<winplat::RecordingView>();
    winplat::SetDialogView(view);
    TestDialog dialog;
    std::promise<void> notified;
    std::promise<void> ticked;
    dialog.onMessage = [&](win::UINT message) {
        // WM_USER is 1024, so this message appears in the log as 1335.
        if (message == win::WM_USER + 311) notified.set_value();
        // Stopping the timer on its first tick keeps the log to one timer entry and the promise to
        // one set_value; a second would throw.
        if (message == win::WM_TIMER && win::KillTimer(dialog.Window(), 1)) ticked.set_value();
    };
    std::promise<win::DWORD> dialogThread;
    std::thread owner([&] {
        dialogThread.set_value(win::GetCurrentThreadId());
        win::DialogBoxParamA(nullptr, win::MAKEINTRESOURCEA(21000), nullptr, &dialog, 0);
    });
    win::DWORD ownerId = dialogThread.get_future().get();
    // The window exists only once the dialog is open on the other thread, so its handle may not be
    // read before this returns.
    view->WaitOpen();
    win::HWND window = dialog.Window();
    EXPECT_EQ(win::GetWindowThreadProcessId(window, nullptr), ownerId);
    EXPECT_TRUE(view->onClick(kCheck));
    std::thread driver([&] { EXPECT_TRUE(win::PostMessageA(window, win::WM_USER + 311, 3, 0)); });
    driver.join();
    // Waits until the posted message has been handled, so that it is logged ahead of the timer set
    // next.
    notified.get_future().wait();
    EXPECT_EQ(win::SetTimer(window, 1, 200, nullptr), 1u);
    ticked.get_future().wait();
    EXPECT_TRUE(win::SetForegroundWindow(window));
    EXPECT_EQ(view->raised(), 1);
    EXPECT_TRUE(view->onClose());
    // After the join nothing writes to the log any more, so it can be read here without a lock.
    // The view is removed only then, as the modal dialog uses it until it ends.
    owner.join();
    winplat::SetDialogView(nullptr);

    EXPECT_EQ(dialog.log, (Log{"command 10", "message 1335 3", "message 275 1", "close"}));
    EXPECT_FALSE(win::IsWindow(window));
    // The view outlives the dialog and must refuse the action instead of reaching for a window
    // that is gone.
    EXPECT_FALSE(view->onClick(kCheck)) << "the dialog is gone";
    winplat::UiRecords records = winplat::RecordedUi();
    ASSERT_EQ(records.dialogs.size(), 1u);
    EXPECT_EQ(records.dialogs[0].result, kClosed);
    EXPECT_EQ(records.foreground, std::vector<win::HWND>{window});
}

}  // namespace
