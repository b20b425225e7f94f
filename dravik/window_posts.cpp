/*
 * Delivers a message to a window that another thread may take down in the meantime.
 */
#include "dravik/window_posts.h"

#include "platform/win/sync_objects.h"

namespace dravik {

bool PostWhileWindow(const std::atomic<win::HWND>& holder, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    constexpr win::DWORD kRetryMs = 100;
    for (;;) {
        // Loaded again on each round, so clearing the holder ends the retries.
        win::HWND window = holder.load();
        if (window == nullptr || !win::IsWindow(window)) return false;
        if (win::PostMessageA(window, message, wParam, lParam)) return true;
        win::Sleep(kRetryMs);
    }
}

}  // namespace dravik
