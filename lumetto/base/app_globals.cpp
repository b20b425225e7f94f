/*
 * Works out the data folder from the environment, creating it only on the resolving path, and
 * holds the globals that start-up fills.
 */
#include "base/app_globals.h"

#include <QDir>
#include <QStandardPaths>

QString appFolderPath;
QSize primaryScreenSize;
QObject* eventReceiver = nullptr;

QString appFolderLocation() {
    QString folder = qEnvironmentVariable("LUMETTO_HOME");
    if (folder.isEmpty()) {
        // An empty variable counts as unset here.
        const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
        folder = (xdg.isEmpty() ? QDir::homePath() + "/.local/share" : xdg) + "/lumetto";
    }
    return QDir::fromNativeSeparators(QDir::cleanPath(folder));
}

QString resolveAppFolder() {
    const QString folder = appFolderLocation();
    QDir().mkpath(folder);
    return folder;
}
