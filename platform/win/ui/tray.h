// The notification-area icons. Nothing is shown: each call is recorded and traced.
#ifndef PLATFORM_WIN_UI_TRAY_H
#define PLATFORM_WIN_UI_TRAY_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/ui/messages.h"

namespace win {

// The record in its later form. cbSize says which form the caller filled: 88 (up to a 64-byte
// tip) or 488 (128-byte tip, state and balloon fields), the sizes these forms have on 32-bit
// Windows, whatever the pointer size here.
struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    char szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    char szInfo[256];
    union {
        UINT uTimeout;
        UINT uVersion;
    };
    char szInfoTitle[64];
    DWORD dwInfoFlags;
};

constexpr DWORD NOTIFYICONDATAA_V1_SIZE = 88;
constexpr DWORD NOTIFYICONDATAA_V2_SIZE = 488;

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;

constexpr UINT NIF_MESSAGE = 0x01;
constexpr UINT NIF_ICON = 0x02;
constexpr UINT NIF_TIP = 0x04;
constexpr UINT NIF_STATE = 0x08;
constexpr UINT NIF_INFO = 0x10;

constexpr DWORD NIIF_NONE = 0x00;
constexpr DWORD NIIF_INFO = 0x01;
constexpr DWORD NIIF_NOSOUND = 0x10;

// Icons are keyed by window and id: adding one twice, or changing or deleting a missing one,
// fails. The long form is understood only when the profile's shell32 is 5 or later; an older
// shell reads the short form's fields and shows no balloon. Any other size fails.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);

}  // namespace win

namespace winplat {

struct TrayRecord {
    win::DWORD message;  // NIM_ADD, NIM_MODIFY or NIM_DELETE
    bool succeeded;
    win::HWND window;
    win::UINT id;
    win::UINT flags;
    win::UINT callbackMessage;
    uint16_t icon;
    std::string tip;
    std::string balloon;
    std::string balloonTitle;
    win::UINT timeout;
    win::DWORD balloonFlags;
};

struct TrayIcon {
    win::HWND window;
    win::UINT id;
    win::UINT callbackMessage;
    uint16_t icon;
    std::string tip;
};

std::vector<TrayRecord> TrayRecords();
std::vector<TrayIcon> TrayIcons();
void ClearTray();

}  // namespace winplat

#endif
