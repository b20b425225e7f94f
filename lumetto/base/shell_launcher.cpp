/*
 * Routes each open through one process-wide launcher, kept in a function-local static so that it
 * exists before its first use.
 */
#include "base/shell_launcher.h"

#include <QDesktopServices>
#include <QJsonObject>

#include "base/drive_events.h"

namespace {

UrlLauncher& launcher() {
    static UrlLauncher s_launcher;
    return s_launcher;
}

}  // namespace

void setUrlLauncher(UrlLauncher l) { launcher() = std::move(l); }

bool openExternalUrl(const QUrl& url) {
    printDriveEvent({{"event", "open"}, {"url", url.toString()}});
    if (launcher()) return launcher()(url);
    return QDesktopServices::openUrl(url);
}
