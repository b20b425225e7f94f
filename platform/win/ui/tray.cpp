/*
 * Keeps a process-wide model of the notification area in place of a real one. Shell_NotifyIconA
 * checks the caller's structure, copies the parts its form and flags allow into a record, applies
 * that record to the icon list and then traces it. One lock guards both the icons and the call
 * history, and the accessors hand out copies, so callers can inspect them while other threads go
 * on adding icons.
 */
#include "platform/win/ui/tray.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/win/last_error.h"
#include "platform/win/profile.h"
#include "platform/win/ui/records.h"
#include "platform/win/trace.h"

namespace winplat {
namespace {

struct Tray {
    std::mutex lock;
    std::vector<TrayRecord> records;
    std::vector<TrayIcon> icons;
};

// Never deleted, so a thread still making tray calls while the process exits doesn't meet a
// destroyed lock.
Tray& TheTray() {
    static Tray* tray = new Tray;
    return *tray;
}

const char* MessageName(win::DWORD message) {
    switch (message) {
        case win::NIM_ADD: return "add";
        case win::NIM_MODIFY: return "modify";
        // Covers NIM_DELETE alone, as larger values are refused before a record is made.
        default: return "delete";
    }
}

void Trace(const TrayRecord& record) {
    Json::Value event;
    event["event"] = "tray";
    event["op"] = MessageName(record.message);
    event["ok"] = record.succeeded;
    event["window"] = Json::UInt64(reinterpret_cast<uintptr_t>(record.window));
    event["id"] = record.id;
    event["flags"] = record.flags;
    // Optional fields are written only when flagged, so a missing key means that the caller didn't
    // supply the value.
    if (record.flags & win::NIF_MESSAGE) event["callback"] = record.callbackMessage;
    if (record.flags & win::NIF_ICON) event["icon"] = record.icon;
    if (record.flags & win::NIF_TIP) event["tip"] = record.tip;
    if (record.flags & win::NIF_INFO) {
        event["balloon"] = record.balloon;
        event["title"] = record.balloonTitle;
        event["timeout"] = record.timeout;
        event["balloonFlags"] = record.balloonFlags;
    }
    TraceEvent("ui", event);
}

}  // namespace

std::vector<TrayRecord> TrayRecords() {
    std::lock_guard<std::mutex> hold(TheTray().lock);
    return TheTray().records;
}

std::vector<TrayIcon> TrayIcons() {
    std::lock_guard<std::mutex> hold(TheTray().lock);
    return TheTray().icons;
}

void ClearTray() {
    std::lock_guard<std::mutex> hold(TheTray().lock);
    TheTray().records.clear();
    TheTray().icons.clear();
}

}  // namespace winplat

namespace win {

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data) {
    bool longForm = data != nullptr && data->cbSize == NOTIFYICONDATAA_V2_SIZE;
    // The null test comes first, so cbSize is read only through a valid pointer. These failures
    // return without a record or a trace line.
    if (data == nullptr || (data->cbSize != NOTIFYICONDATAA_V1_SIZE && !longForm) || message > NIM_DELETE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // From here on this means that the long fields may be read, not merely that the caller sent
    // them.
    longForm = longForm && winplat::CurrentProfile().shell32 >= 5;
    winplat::TrayRecord record{};
    record.message = message;
    record.window = data->hWnd;
    record.id = data->uID;
    // Flags outside the form are dropped here, and later steps trust the result: 0x17 in the short
    // form becomes 0x07, so the balloon fields stay empty and zero.
    record.flags = data->uFlags & (longForm ? 0x1Fu : 0x07u);
    record.callbackMessage = data->uCallbackMessage;
    record.icon = winplat::IconId(data->hIcon);
    // The caller's fields need not end within their arrays.
    size_t tipLimit = longForm ? sizeof data->szTip : 64;
    record.tip.assign(data->szTip, strnlen(data->szTip, tipLimit));
    if (record.flags & NIF_INFO) {
        record.balloon.assign(data->szInfo, strnlen(data->szInfo, sizeof data->szInfo));
        record.balloonTitle.assign(data->szInfoTitle, strnlen(data->szInfoTitle, sizeof data->szInfoTitle));
        record.timeout = data->uTimeout;
        record.balloonFlags = data->dwInfoFlags;
    }

    winplat::Tray& tray = winplat::TheTray();
    {
        // The search and the change share one hold of the lock, so two threads adding the same
        // icon can't both succeed.
        std::lock_guard<std::mutex> hold(tray.lock);
        auto icon = std::find_if(tray.icons.begin(), tray.icons.end(), [&](const winplat::TrayIcon& existing) {
            return existing.window == record.window && existing.id == record.id;
        });
        bool exists = icon != tray.icons.end();
        record.succeeded = message == NIM_ADD ? !exists : exists;
        if (record.succeeded) {
            if (message == NIM_ADD) {
                tray.icons.push_back(winplat::TrayIcon{record.window, record.id, 0, 0, {}});
                // push_back may move the elements, so the iterator is taken again before the
                // fields are filled below.
                icon = tray.icons.end() - 1;
            }
            if (message == NIM_DELETE) {
                tray.icons.erase(icon);
            } else {
                // Only flagged fields are replaced; a modify with NIF_TIP alone keeps the icon and
                // callback it had.
                if (record.flags & NIF_MESSAGE) icon->callbackMessage = record.callbackMessage;
                if (record.flags & NIF_ICON) icon->icon = record.icon;
                if (record.flags & NIF_TIP) icon->tip = record.tip;
            }
        }
        // Failed adds, changes and deletes are kept as well, in the order in which they took the
        // lock.
        tray.records.push_back(record);
    }
    winplat::Trace(record);
    // Set after tracing, so that nothing done while writing the trace can replace the error the
    // caller reads.
    if (!record.succeeded) SetLastError(ERROR_INVALID_PARAMETER);
    return record.succeeded ? TRUE : FALSE;
}

}  // namespace win
