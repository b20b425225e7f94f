// The probe's progress window: a modeless dialog from the module's resource 129, shown while
// the endpoint formats are probed and destroyed afterwards.
#ifndef FERROLIN_PROGRESS_WINDOW_H
#define FERROLIN_PROGRESS_WINDOW_H

#include <memory>

#include "platform/win/ui/dialog_controller.h"

namespace ferrolin {

class ProgressWindow {
public:
    // Null when the module has no resource 129 or the window cannot be created.
    static std::unique_ptr<ProgressWindow> Open(win::HMODULE module);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    winplat::DialogController& dialog() { return *dialog_; }

private:
    explicit ProgressWindow(std::unique_ptr<winplat::DialogController> dialog) : dialog_(std::move(dialog)) {}
    std::unique_ptr<winplat::DialogController> dialog_;
};

}  // namespace ferrolin

#endif
