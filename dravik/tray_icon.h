// The tray icon's notification record and what it shows for a driver state.
#ifndef DRAVIK_TRAY_ICON_H
#define DRAVIK_TRAY_ICON_H

#include <cstdint>
#include <string>

#include "platform/win/ui/tray.h"

namespace dravik {

constexpr win::UINT kTrayIconId = 1325;
constexpr win::UINT kTrayCallbackMessage = 1325;
constexpr win::UINT kBalloonTimeoutMs = 4000;

// "Dravik v2.1 - " and the program's file name without folder and extension, its first letter
// upper-cased; at most 63 characters.
std::string TrayBaseText(const std::string& programPath);

struct TrayShown {
    int32_t state;
    bool glitch;  // a glitch restart less than a second ago
    int32_t bufferSize;
    uint32_t rate;
    bool advancedView;
};

class TrayIcon {
public:
    // shellMajor below 5: the short record without balloons.
    void Reset(win::HWND window, uint32_t shellMajor, const std::string& baseText);
    // Brings the record up to date; true when something changed (the record then carries it,
    // and a balloon only until the next update).
    bool Update(const TrayShown& shown);
    win::NOTIFYICONDATAA& Record() { return record_; }

private:
    win::NOTIFYICONDATAA record_{};
    uint32_t shellMajor_ = 0;
    std::string baseText_;
    int64_t lastSize_ = -1;
    int64_t lastRate_ = -1;
};

}  // namespace dravik

#endif
