// Posting to the driver's own windows (tray, panel) from any thread.
#ifndef DRAVIK_WINDOW_POSTS_H
#define DRAVIK_WINDOW_POSTS_H

#include <atomic>

#include "platform/win/ui/messages.h"

namespace dravik {

// Posts to the window the holder names, retrying every 100 ms until a post succeeds or the
// window is gone; false when it is gone.
bool PostWhileWindow(const std::atomic<win::HWND>& holder, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

}  // namespace dravik

#endif
