// Process-wide values the program's start-up sets.
#ifndef LUMETTO_BASE_APP_GLOBALS_H
#define LUMETTO_BASE_APP_GLOBALS_H

#include <QSize>
#include <QString>

class QObject;

// The application folder: the data folder ($LUMETTO_HOME, else $XDG_DATA_HOME/lumetto, else
// ~/.local/share/lumetto), forward slashes, no separator at the end.
extern QString appFolderPath;
// Size of the primary screen, stored before the QML is loaded.
extern QSize primaryScreenSize;
// The object that receives playback requests (the one PstMgr while it lives).
extern QObject* eventReceiver;

// The data folder from the environment, created when missing.
QString resolveAppFolder();
// The same folder, leaving the disk alone.
QString appFolderLocation();

#endif
