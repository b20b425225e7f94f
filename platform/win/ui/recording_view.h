// A view for tests: a test thread plays the user's actions, which run on the dialog's thread,
// and reads what the dialog told its view. As the process's view it serves modal dialogs
// (RunModal dispatches messages until the dialog ends); attached to a controller it serves a
// dialog that is not run modally.
#ifndef PLATFORM_WIN_UI_RECORDING_VIEW_H
#define PLATFORM_WIN_UI_RECORDING_VIEW_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/ui/dialog_controller.h"

namespace winplat {

class RecordingView : public DialogView {
public:
    RecordingView() = default;
    explicit RecordingView(DialogController& dialog);
    ~RecordingView() override;

    // Blocks until a modal dialog runs with this view.
    void WaitOpen();

    // False when the dialog refused the action or is gone. Tree items by child indices.
    bool onClick(int32_t id);
    bool onSlider(int32_t id, int32_t position, bool focus = true);
    bool onSelect(int32_t id, int32_t index);
    bool onMark(int32_t id, int32_t index);
    bool onEdit(int32_t id, const std::string& text);
    bool onTreeSelect(const std::vector<int32_t>& path);
    bool onTreeCheck(const std::vector<int32_t>& path);
    bool onTreeIcon(const std::vector<int32_t>& path);
    bool onMove(int32_t x, int32_t y);
    bool onClose();
    std::string infoTip(const std::vector<int32_t>& path);
    Json::Value dump();
    // Runs a look at the dialog on its thread.
    bool inspect(const std::function<void(DialogController&)>& look);

    // What the dialog told the view.
    std::vector<int32_t> changes() const;
    void clearChanges();
    int32_t raised() const;
    std::optional<intptr_t> ended() const;

    void RunModal(DialogController& dialog) override;
    void Changed(DialogController&, int32_t id) override;
    void Raised(DialogController&) override;
    void Ended(DialogController&, intptr_t result) override;

private:
    bool Act(const std::function<bool(DialogController&)>& action);
    bool ActOnTree(const std::vector<int32_t>& path, bool (DialogController::*action)(int32_t, TreeItem));

    mutable std::mutex lock_;
    std::condition_variable opened_;
    DialogController* dialog_ = nullptr;
    // A modal dialog is reached only through its window: the action runs on the dialog's
    // thread while the window, and so the dialog, exists.
    win::HWND window_ = nullptr;
    DialogController* modal_ = nullptr;
    bool attached_ = false;
    std::vector<int32_t> changes_;
    int32_t raised_ = 0;
    std::optional<intptr_t> ended_;
};

}  // namespace winplat

#endif
