// The tray thread: a hidden window (class "TVXTray") on its own thread that owns the tray icon,
// shows the driver state on it and opens the control panel when the icon is clicked.
#ifndef DRAVIK_TRAY_THREAD_H
#define DRAVIK_TRAY_THREAD_H

#include "platform/win/ui/messages.h"

namespace dravik {

constexpr char kTrayClass[] = "TVXTray";
constexpr win::UINT kTrayClickMessage = 1325;   // wParam 1325, lParam the mouse message
constexpr win::UINT kManageIconMessage = 1326;  // wParam: driver state
constexpr win::UINT kAddIconMessage = 1327;
constexpr win::UINT_PTR kTrayTimerId = 1;
constexpr win::UINT kTrayTimerMs = 200;

// At the driver object's first reference: the multimedia-scheduling functions, the one-time
// set-up, and the thread when there is none (returns once its window exists).
void StartTray();
// At the last release: ends the thread when no panel is open or about to open; the next start
// repeats the one-time set-up.
void StopTray();
win::HWND TrayWindow();

// The driver state to the tray (1326), then the host size to a panel while running (1336).
// Skipped for a configuration tool, while the configuration object is referenced, and with
// global Flags 0x4.
void ReportStateToTray();
// The add-icon request (1327) under the same conditions.
void RequestTrayIcon();
// controlPanel: the panel opens on the tray thread; false without a tray window.
bool OpenPanelOnTray();

void ArmTrayTimer();
void KillTrayTimer();
// A glitch restart of the stream: the icon shows it for a second.
void NoteGlitchRestart();

}  // namespace dravik

#endif
