// Windows, message queues and timers. A window belongs to the thread that created it; each
// thread that calls these functions gets a queue. Nothing is drawn: windows are hidden.
#ifndef PLATFORM_WIN_UI_MESSAGES_H
#define PLATFORM_WIN_UI_MESSAGES_H

#include <cstdint>

#include "platform/win/win_types.h"

namespace win {

struct HWND__;
using HWND = HWND__*;
struct HICON__;
using HICON = HICON__*;
struct HMENU__;
using HMENU = HMENU__*;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ATOM = WORD;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int32_t cbClsExtra;
    int32_t cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    void* hCursor;
    void* hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

struct CREATESTRUCTA {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int32_t cy;
    int32_t cx;
    int32_t y;
    int32_t x;
    LONG style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080u;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001u;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr int32_t GWLP_USERDATA = -21;

constexpr LONG ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr LONG ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr LONG ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr LONG ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr LONG ERROR_INVALID_THREAD_ID = 1444;
constexpr LONG ERROR_NOT_ENOUGH_QUOTA = 1816;

ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(const char* className, HINSTANCE instance);

// Parent and menu are recorded, not used. WM_NCCREATE and WM_CREATE reach the procedure; a
// procedure answering WM_CREATE with -1 makes creation fail.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* parameter);
// Only the owner thread destroys a window: WM_DESTROY, then the window is gone (its timers,
// queued messages and waiting senders with it), then WM_NCDESTROY.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
LONG_PTR SetWindowLongPtrA(HWND window, int32_t index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND window, int32_t index);
BOOL SetWindowTextA(HWND window, const char* text);
int32_t GetWindowTextA(HWND window, char* buffer, int32_t size);
// Answers whether the window was visible before; SW_HIDE (0) hides, any other command shows.
BOOL ShowWindow(HWND window, int32_t command);
BOOL IsWindowVisible(HWND window);
// Recorded and traced; the window's dialog view (if any) is told.
BOOL SetForegroundWindow(HWND window);
HWND GetDesktopWindow();

// WM_CLOSE destroys the window; everything else answers 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Fails once the window is gone, or when its thread's queue holds 10000 messages. A null
// window posts to the calling thread.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A window of the calling thread: its procedure is called directly. Another thread's window:
// waits until that thread dispatches the message (in GetMessageA, PeekMessageA or its own
// SendMessageA wait) or the window is gone (answer 0). Messages sent to the waiting thread
// are handled during the wait.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Fails when the thread has no queue (it never called these functions, or it has ended).
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int32_t exitCode);

// Order: sent messages (dispatched inside the call), posted messages, WM_QUIT, WM_TIMER.
// A window filter takes that window's messages only; min = max = 0 takes every message.
// GetMessageA answers 0 for WM_QUIT and -1 for a filter window that does not exist.
BOOL GetMessageA(MSG* message, HWND window, UINT minMessage, UINT maxMessage);
BOOL PeekMessageA(MSG* message, HWND window, UINT minMessage, UINT maxMessage, UINT removeFlags);
// WM_TIMER with a timer procedure calls it; thread messages are not dispatched.
LRESULT DispatchMessageA(const MSG* message);
BOOL TranslateMessage(const MSG* message);

// Any thread may set or kill a window's timer; WM_TIMER goes through the owner thread's
// queue, at most one pending per timer. Setting an existing id re-arms it.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

}  // namespace win

namespace winplat {

// Dispatches what the calling thread's queue holds now (sent, posted, due timers); with wait,
// first blocks until something arrives. Returns false when it took a WM_QUIT (and posts the
// quit again, so that the outer loop sees it).
bool PumpThreadMessages(bool wait);

// The calling thread's queue, created when missing.
void EnsureThreadQueue();

}  // namespace winplat

#endif
