/*
 * Runs the tray icon on a thread of its own. StartTray creates the thread and waits until it has
 * set up its window; other threads then reach the icon through messages to that window, whose
 * procedure adds, updates and deletes it. The record and its added flag are used on the tray
 * thread without a lock, while atomics carry the window, the thread id and the last glitch between
 * threads. StopTray ends the message loop with WM_QUIT and waits for the thread.
 */
#include "dravik/tray_thread.h"

#include <atomic>
#include <mutex>

#include "dravik/control_panel.h"
#include "dravik/driver_config.h"
#include "dravik/driver_state.h"
#include "dravik/mmcss.h"
#include "dravik/process_state.h"
#include "dravik/tray_icon.h"
#include "dravik/window_posts.h"
#include "platform/win/modules.h"
#include "platform/win/pseudo_modules.h"
#include "platform/win/sync_objects.h"
#include "platform/win/system_time.h"

namespace dravik {
namespace {

// The panel runs on this thread, so it gets more than the bare window loop would need.
constexpr win::SIZE_T kTrayStack = 512 * 1024;
constexpr win::DWORD kGlitchShownMs = 1000;
constexpr size_t kPathBytes = 4096;

std::mutex trayLock;  // start and stop
// Changed only under trayLock; non-null means a thread was created and has not been waited for
// yet.
win::HANDLE trayThread = nullptr;
std::atomic<win::DWORD> trayThreadId{0};
std::atomic<win::HWND> trayWindow{nullptr};
std::atomic<bool> glitchSeen{false};
std::atomic<win::DWORD> glitchAt{0};

// Tray-thread state.
TrayIcon icon;
bool iconAdded = false;

// Asks shell32's DllGetVersion; 0 when the library, the function or the call fails, which leaves
// the icon with the short record and no balloons.
uint32_t ShellMajor() {
    using VersionProc = win::HRESULT (*)(win::DLLVERSIONINFO*);
    win::HMODULE shell = win::LoadLibraryA("shell32");
    if (shell == nullptr) return 0;
    win::DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    auto proc = reinterpret_cast<VersionProc>(win::GetProcAddress(shell, "DllGetVersion"));
    uint32_t major = proc != nullptr && proc(&info) == win::S_OK ? info.dwMajorVersion : 0;
    win::FreeLibrary(shell);
    return major;
}

bool GlitchRecent() {
    // The unsigned difference stays right when timeGetTime wraps: a glitch at 0xFFFFFF00 seen at
    // 0x00000100 is 512 ms old.
    return glitchSeen.load() && win::timeGetTime() - glitchAt.load() < kGlitchShownMs;
}

// The state comes from the caller, but size and rate are read from the driver at this moment. The
// shell is called only when the record changed, so the frequent timer ticks cost little.
void UpdateIcon(int32_t state) {
    const DriverState& driver = Driver();
    TrayShown shown{state, state == kStateRunning && GlitchRecent(), driver.hostBufferSize, driver.currentRate,
                    (GlobalFlags() & kFlagAdvancedView) != 0};
    if (icon.Update(shown)) win::Shell_NotifyIconA(win::NIM_MODIFY, &icon.Record());
}

void DeleteIcon() {
    // Reached both after the message loop and from WM_DESTROY; the flag turns the second call into
    // nothing.
    if (!iconAdded) return;
    win::Shell_NotifyIconA(win::NIM_DELETE, &icon.Record());
    iconAdded = false;
}

win::LRESULT TrayProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
        case win::WM_DESTROY:
            DeleteIcon();
            win::PostQuitMessage(0);
            return 0;
        case win::WM_TIMER:
            if (iconAdded) UpdateIcon(Driver().state.load());
            // Setting the same id replaces the timer, so the next tick is counted from the end of
            // this update.
            win::SetTimer(window, kTrayTimerId, kTrayTimerMs, nullptr);
            return 0;
        case kTrayClickMessage:
            // Mouse moves over the icon arrive under the same message, so only the two button
            // presses open the panel.
            if (wParam == kTrayClickMessage && (lParam == win::WM_LBUTTONDOWN || lParam == win::WM_RBUTTONDOWN)) {
                ShowControlPanel(window);
            }
            return 0;
        case kManageIconMessage:
            if (iconAdded) UpdateIcon(static_cast<int32_t>(wParam));
            return 0;
        case kAddIconMessage:
            // A refused add leaves the flag false, and the next request tries again.
            if (!iconAdded) iconAdded = win::Shell_NotifyIconA(win::NIM_ADD, &icon.Record()) != 0;
            return 0;
        default: return win::DefWindowProcA(window, message, wParam, lParam);
    }
}

win::DWORD TrayThreadProc(void* ready) {
    trayThreadId = win::GetCurrentThreadId();
    // StopTray posts to the thread, not to the window, which needs a message queue here; it is
    // made before `ready` is set.
    winplat::EnsureThreadQueue();
    uint32_t shellMajor = ShellMajor();
    win::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &TrayProc;
    windowClass.lpszClassName = kTrayClass;
    win::RegisterClassA(&windowClass);
    win::HWND window = win::CreateWindowExA(win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST, kTrayClass, kTrayClass,
                                            win::WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    char path[kPathBytes] = {};
    win::GetModuleFileNameA(nullptr, path, sizeof path);
    icon.Reset(window, shellMajor, TrayBaseText(path));
    iconAdded = false;
    // Stored before the event is set, so whoever returns from StartTray already sees the window.
    trayWindow = window;
    win::SetEvent(static_cast<win::HANDLE>(ready));
    win::MSG message{};
    while (win::GetMessageA(&message, nullptr, 0, 0) > 0) win::DispatchMessageA(&message);
    // The icon's record names the window, so the icon goes while the window still exists.
    DeleteIcon();
    // Cleared before the window is destroyed, so that threads about to post to it find null and
    // give up.
    trayWindow = nullptr;
    if (window != nullptr) win::DestroyWindow(window);
    win::UnregisterClassA(kTrayClass, nullptr);
    icon = TrayIcon{};
    trayThreadId = 0;
    return 0;
}

bool TrayToldAnything() { return !ConfigOnly() && TheConfig().References() == 0 && (GlobalFlags() & kFlagQuietTray) == 0; }

// On the tray thread the message is sent and handled before this returns; from any other thread it
// is posted, and the caller does not wait for the icon to be updated.
void SendOrPost(win::UINT message, win::WPARAM wParam) {
    win::HWND window = trayWindow.load();
    if (window == nullptr) return;
    if (win::GetCurrentThreadId() == trayThreadId.load()) {
        win::SendMessageA(window, message, wParam, 0);
        return;
    }
    PostWhileWindow(trayWindow, message, wParam, 0);
}

}  // namespace

void StartTray() {
    LoadMmcssFunctions();
    InitProcessState();
    std::lock_guard<std::mutex> hold(trayLock);
    if (trayThread != nullptr) return;
    win::HANDLE ready = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
    trayThread = win::CreateThread(nullptr, kTrayStack, &TrayThreadProc, ready, 0, nullptr);
    // Waits only when there is a thread to set the event; after a failed creation trayThread stays
    // null and the next start tries again.
    if (trayThread != nullptr) win::WaitForSingleObject(ready, win::INFINITE);
    win::CloseHandle(ready);
}

void StopTray() {
    std::lock_guard<std::mutex> hold(trayLock);
    if (trayThread == nullptr || PanelInUse()) return;
    // The tray thread cannot wait for its own end, so a stop called from it leaves the thread
    // running.
    if (win::GetCurrentThreadId() == trayThreadId.load()) return;
    if (!win::PostThreadMessageA(trayThreadId.load(), win::WM_QUIT, 0, 0)) return;
    // trayLock is held during this wait, so what the tray thread does on its way out must not
    // start or stop the tray.
    win::WaitForSingleObject(trayThread, win::INFINITE);
    win::CloseHandle(trayThread);
    trayThread = nullptr;
    ForgetProcessState();
    UnloadMmcssFunctions();
}

win::HWND TrayWindow() { return trayWindow.load(); }

void ReportStateToTray() {
    if (!TrayToldAnything()) return;
    const DriverState& driver = Driver();
    SendOrPost(kManageIconMessage, static_cast<win::WPARAM>(driver.state.load()));
    if (driver.state.load() == kStateRunning && PanelWindow() != nullptr) {
        PostToPanel(kPanelHostSizeMessage, driver.currentRate, driver.hostBufferSize);
    }
}

void RequestTrayIcon() {
    if (TrayToldAnything()) SendOrPost(kAddIconMessage, 0);
}

bool OpenPanelOnTray() {
    // Marked before the post, so a StopTray that runs in between sees a panel on its way and keeps
    // the thread; a failed post takes the mark back.
    MarkPanelPending();
    if (PostWhileWindow(trayWindow, kTrayClickMessage, kTrayClickMessage, win::WM_LBUTTONDOWN)) return true;
    ClearPanelPending();
    return false;
}

void ArmTrayTimer() {
    win::HWND window = trayWindow.load();
    if (window != nullptr) win::SetTimer(window, kTrayTimerId, kTrayTimerMs, nullptr);
}

void KillTrayTimer() {
    win::HWND window = trayWindow.load();
    if (window != nullptr) win::KillTimer(window, kTrayTimerId);
}

void NoteGlitchRestart() {
    // The time is stored before the flag, so a reader that sees the first glitch's flag also sees
    // its time.
    glitchAt = win::timeGetTime();
    glitchSeen = true;
}

}  // namespace dravik
