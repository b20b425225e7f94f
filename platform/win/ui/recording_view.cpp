/*
 * Stands in for a dialog's user: scripted actions go in through the on... methods, and what the
 * dialog reports back is recorded instead of drawn. A view either attaches to a dialog when
 * constructed or receives one in RunModal, which pumps the calling thread's messages until the
 * dialog ends. User actions and queries funnel through Act, which picks the dialog and runs the
 * work by way of its window or the dialog itself. One mutex guards the recorded state and the
 * pointers that the modal loop publishes to other threads.
 */
#include "platform/win/ui/recording_view.h"

namespace winplat {

RecordingView::RecordingView(DialogController& dialog) : dialog_(&dialog), attached_(true) {
    dialog.AttachView(this);
}

// Detaches only if the dialog still points to this view, so a view attached later stays in place.
// The dialog must still exist here unless RunModal has cleared dialog_.
RecordingView::~RecordingView() {
    if (attached_ && dialog_ != nullptr && dialog_->View() == this) dialog_->AttachView(nullptr);
}

void RecordingView::WaitOpen() {
    std::unique_lock<std::mutex> hold(lock_);
    // Returns at once if a dialog is already set; a modal dialog that has finished no longer
    // counts, because RunModal clears dialog_.
    opened_.wait(hold, [&] { return dialog_ != nullptr; });
}

bool RecordingView::Act(const std::function<bool(DialogController&)>& action) {
    DialogController* dialog = nullptr;
    win::HWND window = nullptr;
    {
        // The lock covers only the copying of the pointers. Holding it during the action would
        // deadlock as soon as the dialog called Changed, Raised or Ended, which take the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> hold(lock_);
        window = window_;
        dialog = window != nullptr ? modal_ : dialog_;
    }
    if (dialog == nullptr) return false;
    bool done = false;
    auto run = [&] { done = action(*dialog); };
    bool ran = window != nullptr ? PerformOnWindow(window, run) : dialog->Perform(run);
    // False can mean that the action never ran or that it ran and refused.
    return ran && done;
}

bool RecordingView::ActOnTree(const std::vector<int32_t>& path, bool (DialogController::*action)(int32_t, TreeItem)) {
    return Act([&](DialogController& dialog) {
        int32_t tree = dialog.Model().FirstOfKind(ControlKind::TreeView);
        TreeItem item = dialog.Model().TreeItemAt(tree, path);
        // The root doubles as "no such item", so a path that resolves to it fails without calling
        // the action.
        return item != kTreeRoot && (dialog.*action)(tree, item);
    });
}

bool RecordingView::onClick(int32_t id) {
    return Act([&](DialogController& dialog) { return dialog.UserClick(id); });
}

bool RecordingView::onSlider(int32_t id, int32_t position, bool focus) {
    return Act([&](DialogController& dialog) { return dialog.UserSlider(id, position, focus); });
}

bool RecordingView::onSelect(int32_t id, int32_t index) {
    return Act([&](DialogController& dialog) { return dialog.UserSelect(id, index); });
}

bool RecordingView::onMark(int32_t id, int32_t index) {
    return Act([&](DialogController& dialog) { return dialog.UserMark(id, index); });
}

bool RecordingView::onEdit(int32_t id, const std::string& text) {
    return Act([&](DialogController& dialog) { return dialog.UserEdit(id, text); });
}

bool RecordingView::onTreeSelect(const std::vector<int32_t>& path) {
    return ActOnTree(path, &DialogController::UserTreeSelect);
}

bool RecordingView::onTreeCheck(const std::vector<int32_t>& path) {
    return ActOnTree(path, &DialogController::UserTreeCheck);
}

bool RecordingView::onTreeIcon(const std::vector<int32_t>& path) {
    return ActOnTree(path, &DialogController::UserTreeIcon);
}

bool RecordingView::onMove(int32_t x, int32_t y) {
    return Act([&](DialogController& dialog) { return dialog.UserMove(x, y); });
}

bool RecordingView::onClose() {
    return Act([](DialogController& dialog) {
        // UserClose gives no answer here, so true means only that the request was run.
        dialog.UserClose();
        return true;
    });
}

std::string RecordingView::infoTip(const std::vector<int32_t>& path) {
    std::string tip;
    // Act's result is dropped: if the action cannot run, the tip stays empty.
    Act([&](DialogController& dialog) {
        int32_t tree = dialog.Model().FirstOfKind(ControlKind::TreeView);
        tip = dialog.InfoTip(tree, dialog.Model().TreeItemAt(tree, path));
        return true;
    });
    return tip;
}

Json::Value RecordingView::dump() {
    Json::Value model;
    Act([&](DialogController& dialog) {
        model = dialog.Dump();
        return true;
    });
    return model;
}

bool RecordingView::inspect(const std::function<void(DialogController&)>& look) {
    return Act([&](DialogController& dialog) {
        look(dialog);
        return true;
    });
}

std::vector<int32_t> RecordingView::changes() const {
    // Returns a copy, so the caller can walk it while the dialog adds more. Repeats are kept in
    // order: changes to 5, 7, 5 give three entries.
    std::lock_guard<std::mutex> hold(lock_);
    return changes_;
}

void RecordingView::clearChanges() {
    std::lock_guard<std::mutex> hold(lock_);
    changes_.clear();
}

int32_t RecordingView::raised() const {
    std::lock_guard<std::mutex> hold(lock_);
    return raised_;
}

std::optional<intptr_t> RecordingView::ended() const {
    std::lock_guard<std::mutex> hold(lock_);
    return ended_;
}

void RecordingView::RunModal(DialogController& dialog) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        dialog_ = &dialog;
        window_ = dialog.Window();
        modal_ = &dialog;
        // Clears the previous result only; changes_ and raised_ carry over from one run to the
        // next.
        ended_.reset();
    }
    opened_.notify_all();
    // A WM_QUIT also ends the loop, even if the dialog has not ended; the pump posts it again for
    // the outer loop.
    while (!dialog.Ended() && PumpThreadMessages(true)) {
    }
    std::lock_guard<std::mutex> hold(lock_);
    dialog_ = nullptr;
}

void RecordingView::Changed(DialogController&, int32_t id) {
    std::lock_guard<std::mutex> hold(lock_);
    changes_.push_back(id);
}

void RecordingView::Raised(DialogController&) {
    std::lock_guard<std::mutex> hold(lock_);
    ++raised_;
}

void RecordingView::Ended(DialogController&, intptr_t result) {
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = result;
}

}  // namespace winplat
