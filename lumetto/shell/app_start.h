// The start-up steps of the program that main() runs in order.
#ifndef LUMETTO_SHELL_APP_START_H
#define LUMETTO_SHELL_APP_START_H

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class PagePictures;
class PstMgr;
class Pst_Viewer;
class QObject;
class QQmlContext;
class QQuickView;
class QuitRequest;
class QWindow;

struct StartOptions {
    QString driveScript;  // --drive FILE; "-" is standard input
    QString songFile;     // the first other argument: a MIDI file path or file URL
};
// The program's arguments after Qt has taken its own; false with a message when --drive has no
// file. Arguments beyond the song file are ignored.
bool parseStartOptions(const QStringList& arguments, StartOptions* options, QString* error);

// Before the application exists: Qt's own event dispatcher, not GLib's. GLib's handles the X
// events only on a pass whose start saw the event reader's wake-up; a wake-up that comes while a
// thread posts an event is taken by that pass and lost to them, and a close waits in the queue
// until some other event wakes the loop, which an idle program never does. Qt's own dispatcher
// reads the X events on every pass.
void useQtEventDispatcher();

// LUMETTO_SOUND=null runs the sound engine on its null back end, with its call log.
void applySoundEnvironment();

// StaffImage, Piano and ColorComponents for QML.
void registerQmlTypes();

// The smallest window the pages are laid out for: every control of every page can be reached
// there, and the window cannot be made smaller while the screen has room for it.
inline constexpr QSize kSmallestWindowSize{800, 600};
// The window's own area (without its frame) on a screen whose free area leaves `room` for it:
// the smallest window, or the room where the screen has less.
QSize smallestWindowSize(const QSize& room);
// The window's first size: the room, at most 1440 x 900.
QSize initialWindowSize(const QSize& room);
// The window's own area (without its frame) that, framed, lies inside the screen's available
// geometry: at most 1440 x 900, centred there.
QRect fittedWindowGeometry(const QRect& available, const QMargins& frame);
// Sets the smallest window size and places the window by fittedWindowGeometry now, once more
// when the window manager has framed it (the frame is known only then), and again on each move
// to another screen.
void fitWindowToScreen(QWindow* window);

// The manager and its lists as the root context's properties, in order.
void setContextProperties(QQmlContext* context, PstMgr& manager);

// Hides the window and unloads its pages, which call the manager: before the manager goes.
void unloadPages(QQuickView& view);

// A close the main window takes asks the user's quit, whatever other windows still show, as a
// signal does. main turns Qt's last-window rule off, so this is the main window's one road to a
// quit.
void quitOnClose(const Pst_Viewer& view, QuitRequest& quit);

// The event loop's exit code; 0 without running it when the quit was asked first (a signal, a
// close of either window while they and the manager were made). The pages' picture decodes stop
// as soon as the loop is over, those under way not waited for: the process ends next.
int runEventLoop(const QuitRequest& quit, PagePictures& pictures);

// Handles the window system's events that came so far: a round trip to the window system
// first, so that every event it sent before it (a close another client sent among them) is in.
void takeWindowSystemEvents();

// "start cut short" on the debug output: a quit that came while the windows were made ended
// the start before the manager was made.
void traceStartCutShort();

// What a drive script names: "main" (the main QML object), "staffCanvas" (the score item),
// else an item of the window by objectName.
QObject* findQmlItem(PstMgr& manager, QQuickView& view, const QString& name);

#endif
