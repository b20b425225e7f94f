// Running dialog controllers: modally with the process's view, or modeless.
#ifndef PLATFORM_WIN_UI_DIALOG_BOX_H
#define PLATFORM_WIN_UI_DIALOG_BOX_H

#include <memory>

#include "platform/win/ui/dialog_controller.h"
#include "platform/win/ui/messages.h"

namespace win {

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
constexpr DWORD ICC_PROGRESS_CLASS = 0x20;

// Progress bars need one of these first; a dialog holding one fails to open otherwise.
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);

// Opens the controller's dialog on the calling thread, calls its OnInitDialog with the
// parameter, lets the process's view deliver the user's actions (posted and sent messages are
// dispatched between them), closes the dialog when the view is done and it has not ended,
// and answers its result (-1 when it could not open). The name (an integer resource) is
// recorded with the result.
INT_PTR DialogBoxParamA(HINSTANCE module, const char* name, HWND owner, winplat::DialogController* dialog,
                        LPARAM parameter);
// A dialog without a view that lives until DestroyWindow; null when it could not open.
HWND CreateDialogParamA(HINSTANCE module, const char* name, HWND owner, winplat::DialogController* dialog,
                        LPARAM parameter);

}  // namespace win

namespace winplat {

// The view every modal dialog of the process gets; null restores the default: a scripted view
// when $WINPLAT_UI_SCRIPT names a script (its dumps go to standard output), else one that
// closes the dialog at once and says so on the debug sink.
void SetDialogView(std::shared_ptr<DialogView> view);

}  // namespace winplat

#endif
