// A small dialog with one control of each kind that logs what it is told.
#ifndef PLATFORM_WIN_UI_TESTS_TEST_DIALOG_H
#define PLATFORM_WIN_UI_TESTS_TEST_DIALOG_H

#include <functional>
#include <string>
#include <vector>

#include "platform/win/ui/dialog_controller.h"

namespace uitest {

// These ids appear as decimal text in the log lines, so changing one changes the strings that
// tests compare.
constexpr int32_t kCheck = 10;
constexpr int32_t kButton = 11;
constexpr int32_t kHidden = 12;
constexpr int32_t kDisabled = 13;
constexpr int32_t kSlider = 20;
constexpr int32_t kList = 30;
constexpr int32_t kCombo = 31;
constexpr int32_t kEdit = 40;
constexpr int32_t kTree = 50;
constexpr int32_t kLabel = 60;
constexpr int32_t kProgress = 70;
// The result OnClose passes to EndDialog, which lets a test tell that ending from others with a
// different result.
constexpr intptr_t kClosed = 5;

winplat::DialogTemplate TestTemplate(bool withProgress);

class TestDialog : public winplat::DialogController {
public:
    explicit TestDialog(bool withProgress = false) : DialogController(TestTemplate(withProgress)) {}

    // Grows in call order; nothing in this class clears it.
    std::vector<std::string> log;
    // Starts at -1 so that an OnInitDialog given 0 can be told from one that never ran.
    win::LPARAM initParameter = -1;
    // Returned unchanged for whichever tree item is asked about.
    std::string tip;
    bool echo = false;  // the edit handler changes the text it was told about
    // Optional hook, called inside OnMessage with the message number only.
    std::function<void(win::UINT)> onMessage;

protected:
    bool OnInitDialog(win::LPARAM parameter) override;
    void OnCommand(int32_t id) override;
    void OnHScroll(int32_t id, int32_t code, int32_t position) override;
    void OnListSelect(int32_t id, int32_t index, bool onMark) override;
    void OnEditChange(int32_t id) override;
    void OnTreeSelect(int32_t id, winplat::TreeItem item) override;
    void OnTreeCheckClick(int32_t id, winplat::TreeItem item) override;
    void OnTreeIconClick(int32_t id, winplat::TreeItem item) override;
    std::string OnTreeInfoTip(int32_t id, winplat::TreeItem item) override;
    std::optional<winplat::ControlColours> OnControlColours(int32_t id) override;
    void OnClose() override;
    win::LRESULT OnMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

private:
    // Looks the item up in the model on each call, so a log line shows its current text.
    std::string TextOf(winplat::TreeItem item) const;
};

}  // namespace uitest

#endif
