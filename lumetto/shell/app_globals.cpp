/*
 * Defines the process-wide values and works out the data folder from the environment, where a
 * variable that is set but empty counts as not set.
 */
#include "shell/app_globals.h"

#include <QDir>
#include <QStandardPaths>

QString appFolderPath;
QSize primaryScreenSize;
QObject* eventReceiver = nullptr;

QString resolveAppFolder() {
    QString folder = qEnvironmentVariable("LUMETTO_HOME");
    if (folder.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
        folder = (xdg.isEmpty() ? QDir::homePath() + "/.local/share" : xdg) + "/lumetto";
    }
    folder = QDir::fromNativeSeparators(QDir::cleanPath(folder));
    QDir().mkpath(folder);
    return folder;
}
