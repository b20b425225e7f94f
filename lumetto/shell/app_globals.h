// Process-wide values the program's start-up sets and the helpers every view shares.
#ifndef LUMETTO_SHELL_APP_GLOBALS_H
#define LUMETTO_SHELL_APP_GLOBALS_H

#include <QColor>
#include <QImage>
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

// Copies `height` scan lines from src into dst; a width or height below 0 stands for the
// source's. Lines beyond either image are left out.
void copyImageBits(QImage* dst, QImage* src, int width, int height);

// 0..0xFFFFFF is 0x00BBGGRR, opaque; any other value 0xAARRGGBB.
QColor colorFromColorRef(int value);
// Above 0xFFFFFF 0xAARRGGBB; up to it opaque 0x00RRGGBB.
QColor colorFromArgb(unsigned value);

// Each of \ / : * ? " < > | becomes an underscore; control characters are left out.
QString safeFileName(QString name);

#endif
