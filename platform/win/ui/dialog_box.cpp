/*
 * Opens dialogs and runs the modal ones. DialogBoxParamA passes the controller to OpenModal, which
 * creates the window, runs OnInitDialog, lets a view drive the dialog and then forces it to an
 * end; CreateDialogParamA stops after the initialisation and leaves the window open. Both record
 * the outcome. The chosen view and the common controls flag are shared by the whole process.
 */
#include "platform/win/ui/dialog_box.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>

#include "platform/win/debug_output.h"
#include "platform/win/last_error.h"
#include "platform/win/resources.h"
#include "platform/win/trace.h"
#include "platform/win/ui/records.h"
#include "platform/win/ui/scripted_view.h"

namespace winplat {
namespace {

constexpr std::streamsize kScriptLimit = 1 << 20;

std::atomic<bool> commonControls{false};

struct ViewSetting {
    std::mutex lock;
    std::shared_ptr<DialogView> view;
};

ViewSetting& TheViewSetting() {
    // Allocated once and never deleted, so it can still be used while static objects are destroyed
    // at exit.
    static ViewSetting* setting = new ViewSetting;
    return *setting;
}

std::string DialogName(const DialogController& dialog) { return "dialog " + std::to_string(dialog.TemplateId()); }

class ClosingView : public DialogView {
public:
    explicit ClosingView(std::string why) : why_(std::move(why)) {}
    void RunModal(DialogController& dialog) override {
        ReportDebugLine(DialogName(dialog) + " closes at once: " + why_);
    }

private:
    std::string why_;
};

// The lock covers just the copy of the pointer, and the caller's share keeps the view alive if
// SetDialogView replaces it meanwhile. Without a set view, a new one is built on each call, so
// each modal dialog reads the script from its beginning.
std::shared_ptr<DialogView> ViewForProcess() {
    {
        ViewSetting& setting = TheViewSetting();
        std::lock_guard<std::mutex> hold(setting.lock);
        if (setting.view) return setting.view;
    }
    const char* path = std::getenv("WINPLAT_UI_SCRIPT");
    if (path == nullptr || *path == 0) return std::make_shared<ClosingView>("$WINPLAT_UI_SCRIPT is not set");
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::make_shared<ClosingView>(std::string("cannot read the script ") + path);
    std::string script(static_cast<size_t>(kScriptLimit), '\0');
    file.read(script.data(), kScriptLimit);
    script.resize(static_cast<size_t>(file.gcount()));
    // A file of exactly 1 MiB reaches its end here and gives no report; one more byte does.
    if (file.peek() != std::char_traits<char>::eof()) {
        ReportDebugLine(std::string("the script ") + path + " is longer than 1 MiB; the rest is ignored");
    }
    return std::make_shared<ScriptedView>(std::move(script), std::cout);
}

bool NeedsCommonControls(const DialogModel& model) { return model.FirstOfKind(ControlKind::Progress) != 0; }

// A name given as a real string, or null, yields 0.
uint32_t NameId(const char* name) {
    return name != nullptr && win::IS_INTRESOURCE(name) ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name))
                                                        : 0;
}

bool CanOpen(DialogController& dialog) {
    if (NeedsCommonControls(dialog.Model()) && !commonControls) {
        ReportDebugLine(DialogName(dialog) + " holds a progress bar but the common controls are not initialised");
        return false;
    }
    return true;
}

}  // namespace

void SetDialogView(std::shared_ptr<DialogView> view) {
    ViewSetting& setting = TheViewSetting();
    std::lock_guard<std::mutex> hold(setting.lock);
    setting.view = std::move(view);
}

intptr_t OpenModal(DialogController& dialog, win::HWND owner, win::LPARAM parameter) {
    if (!CanOpen(dialog) || !dialog.Open(owner)) return -1;
    // Runs before the view is attached, so the view is not told of changes made during
    // initialisation. If the handler already ends the dialog, RunModal is skipped.
    dialog.OnInitDialog(parameter);
    std::shared_ptr<DialogView> view = ViewForProcess();
    dialog.AttachView(view.get());
    if (!dialog.Ended()) view->RunModal(dialog);
    dialog.UserClose();
    // A close handler may decline to end the dialog; -1 is then forced so that the caller gets a
    // result.
    if (!dialog.Ended()) {
        ReportDebugLine(DialogName(dialog) + " did not end when it was closed");
        dialog.EndDialog(-1);
    }
    dialog.Forget();
    // The controller holds a plain pointer, so it must be cleared before the local share of the
    // view is released.
    dialog.AttachView(nullptr);
    return dialog.Result();
}

win::HWND OpenModeless(DialogController& dialog, win::HWND owner, win::LPARAM parameter) {
    if (!CanOpen(dialog) || !dialog.Open(owner)) return nullptr;
    // Read before OnInitDialog, since that handler may destroy the window and clear the
    // controller's handle.
    win::HWND window = dialog.Window();
    dialog.OnInitDialog(parameter);
    return window;
}

}  // namespace winplat

namespace win {

void InitCommonControls() { winplat::commonControls = true; }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
    if (controls == nullptr || controls->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    winplat::commonControls = true;
    return TRUE;
}

INT_PTR DialogBoxParamA(HINSTANCE, const char* name, HWND owner, winplat::DialogController* dialog,
                        LPARAM parameter) {
    if (dialog == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    uint32_t id = winplat::NameId(name);
    // An id the controller already has is kept, while the record below uses the id from the name.
    if (dialog->TemplateId() == 0) dialog->SetTemplateId(id);
    intptr_t result = winplat::OpenModal(*dialog, owner, parameter);
    winplat::RecordDialog(winplat::DialogRecord{true, id, owner, result});
    return result;
}

HWND CreateDialogParamA(HINSTANCE, const char* name, HWND owner, winplat::DialogController* dialog,
                        LPARAM parameter) {
    if (dialog == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint32_t id = winplat::NameId(name);
    if (dialog->TemplateId() == 0) dialog->SetTemplateId(id);
    HWND window = winplat::OpenModeless(*dialog, owner, parameter);
    // A modeless dialog has no result yet, so 0 stands for opened and -1 for failed.
    winplat::RecordDialog(winplat::DialogRecord{false, id, owner, window != nullptr ? 0 : -1});
    return window;
}

}  // namespace win
