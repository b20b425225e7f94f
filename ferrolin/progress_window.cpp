/*
 * Opens the modeless progress dialog from its template and ties its lifetime to the returned
 * object; a missing template or failed creation gives null.
 */
#include "ferrolin/progress_window.h"

#include "ferrolin/dialog_resources.h"
#include "platform/win/resources.h"
#include "platform/win/ui/dialog_box.h"
#include "platform/win/ui/records.h"

namespace ferrolin {

std::unique_ptr<ProgressWindow> ProgressWindow::Open(win::HMODULE module) {
    LoadedTemplate loaded;
    if (LoadDialogTemplate(module, kProgressDialogId, win::LANG_NEUTRAL, &loaded) != 0) return nullptr;
    // The progress bar class must be registered before the dialog that uses it is created.
    win::INITCOMMONCONTROLSEX controls{sizeof(win::INITCOMMONCONTROLSEX), win::ICC_PROGRESS_CLASS};
    win::InitCommonControlsEx(&controls);
    auto dialog = std::make_unique<winplat::DialogController>(loaded.dialog);
    win::HWND window =
        win::CreateDialogParamA(module, win::MAKEINTRESOURCEA(kProgressDialogId), nullptr, dialog.get(), 0);
    if (window == nullptr) return nullptr;
    win::ShowWindow(window, win::SW_SHOWNORMAL);
    return std::unique_ptr<ProgressWindow>(new ProgressWindow(std::move(dialog)));
}

ProgressWindow::~ProgressWindow() {
    // The controller is still alive here, since members are destroyed after this body.
    if (win::HWND window = dialog_->Window(); window != nullptr) win::DestroyWindow(window);
}

}  // namespace ferrolin
