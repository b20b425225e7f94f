/*
 * Builds the icon, tip and balloon of the tray's notification record; handing the record to the
 * shell is left to the caller, who learns from Update whether anything changed. Reset has to come
 * first, because it sizes the record for the shell version and forgets the size and rate last
 * shown. Update then compares each new state with what the record already holds.
 */
#include "dravik/tray_icon.h"

#include <cstdio>

#include "dravik/driver_object.h"
#include "dravik/driver_state.h"
#include "dravik/panel_resources.h"
#include "platform/win/ui/records.h"
#include "platform/win/ui/dialog_model.h"

namespace dravik {
namespace {

constexpr size_t kBaseTextCharacters = 63;
constexpr uint32_t kBalloonShell = 5;
constexpr size_t kShortTipBytes = 64;

win::HICON IconOf(uint16_t id) { return win::LoadIconA(nullptr, reinterpret_cast<const char*>(uintptr_t{id})); }

template <size_t N>
void CopyInto(char (&field)[N], const std::string& text, size_t limit = N) {
    // snprintf ends the text with a zero inside the smaller of field and limit, so a limit of 64
    // bytes leaves room for 63.
    std::snprintf(field, limit < N ? limit : N, "%s", text.c_str());
}

}  // namespace

std::string TrayBaseText(const std::string& programPath) {
    // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole path is taken as
    // the name.
    std::string name = programPath.substr(programPath.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    // A leading dot does not start an extension: ".host" stays whole, while "player.x.exe" becomes
    // "player.x".
    if (dot != std::string::npos && dot != 0) name.resize(dot);
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return winplat::CutCharacters(std::string(kDriverName) + " - " + name, kBaseTextCharacters);
}

void TrayIcon::Reset(win::HWND window, uint32_t shellMajor, const std::string& baseText) {
    record_ = win::NOTIFYICONDATAA{};
    shellMajor_ = shellMajor;
    baseText_ = baseText;
    lastSize_ = lastRate_ = -1;
    record_.cbSize = shellMajor >= kBalloonShell ? win::NOTIFYICONDATAA_V2_SIZE : win::NOTIFYICONDATAA_V1_SIZE;
    record_.hWnd = window;
    record_.uID = kTrayIconId;
    record_.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
    record_.uCallbackMessage = kTrayCallbackMessage;
    record_.hIcon = IconOf(kIconNotInitialised);
    CopyInto(record_.szTip, baseText_, shellMajor >= kBalloonShell ? sizeof record_.szTip : kShortTipBytes);
    CopyInto(record_.szInfoTitle, baseText_);
}

bool TrayIcon::Update(const TrayShown& shown) {
    record_.uFlags &= ~win::NIF_INFO;
    bool changed = false;
    uint16_t icon = kIconReady;
    if (shown.state == kStateLoaded) icon = kIconNotInitialised;
    else if (shown.state == kStateRunning) icon = shown.glitch ? kIconGlitch : kIconRunning;
    if (winplat::IconId(record_.hIcon) != icon) {
        record_.hIcon = IconOf(icon);
        changed = true;
    }
    // The last rate is held in 64 bits so that -1 differs from every uint32_t rate; the first
    // running update after Reset therefore always fills in the balloon and the tip.
    if (shown.state == kStateRunning && shellMajor_ >= kBalloonShell &&
        (shown.bufferSize != lastSize_ || int64_t{shown.rate} != lastRate_)) {
        lastSize_ = shown.bufferSize;
        lastRate_ = shown.rate;
        std::string size = std::to_string(shown.bufferSize);
        std::string rate = std::to_string(shown.rate);
        CopyInto(record_.szInfo, size + " Samples " + rate + "Hz");
        record_.uTimeout = kBalloonTimeoutMs;
        record_.dwInfoFlags = win::NIIF_INFO | win::NIIF_NOSOUND;
        // The advanced view still gets the new tip, but no balloon.
        if (!shown.advancedView) record_.uFlags |= win::NIF_INFO;
        CopyInto(record_.szTip, baseText_ + "\r\r" + size + " Samples  " + rate + " Hz");
        changed = true;
    }
    return changed;
}

}  // namespace dravik
