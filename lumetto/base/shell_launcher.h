// Opens web pages and files with the desktop's programs, behind one replaceable launcher.
#ifndef LUMETTO_BASE_SHELL_LAUNCHER_H
#define LUMETTO_BASE_SHELL_LAUNCHER_H

#include <QUrl>

#include <functional>

using UrlLauncher = std::function<bool(const QUrl& url)>;

// An empty launcher restores the default, QDesktopServices::openUrl.
void setUrlLauncher(UrlLauncher launcher);
// Prints the open as a drive event, then hands the address to the launcher.
bool openExternalUrl(const QUrl& url);

#endif
