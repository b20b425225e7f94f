// Windows whose messages go to an object instead of a window procedure (dialogs).
#ifndef PLATFORM_WIN_UI_WINDOW_HANDLER_H
#define PLATFORM_WIN_UI_WINDOW_HANDLER_H

#include "platform/win/ui/messages.h"

namespace winplat {

class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    virtual win::LRESULT HandleMessage(win::HWND window, win::UINT message, win::WPARAM wParam,
                                       win::LPARAM lParam) = 0;
    // SetForegroundWindow reached the window.
    virtual void Raised() {}
};

// A hidden window of the calling thread (class "#32770") served by the handler.
win::HWND CreateHandledWindow(WindowHandler* handler, const char* title, win::HWND owner);
// Later messages get default handling. Call it on the window's thread.
void DetachWindowHandler(win::HWND window);

}  // namespace winplat

#endif
