/*
 * Takes the program from its arguments to its exit code: options, environment, QML types, window
 * size, event loop and the unloading of the pages. The window steps share one calculation: the
 * frame is taken off the screen's free area, and what remains limits both the smallest and the
 * first size. Order matters: the environment must be set before the application object exists, the
 * types registered before QML that imports them is loaded, and the pages unloaded while the
 * manager still lives.
 */
#include "shell/app_start.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml>

#include <algorithm>
#include <memory>

#include "library/page_pictures.h"
#include "platform/core/debug_sink.h"
#include "shell/pst_viewer.h"
#include "shell/pstmgr.h"
#include "shell/quit_request.h"
#include "sonteq_test.h"
#include "views/color_components.h"
#include "views/piano.h"
#include "views/staff_image.h"

bool parseStartOptions(const QStringList& arguments, StartOptions* options, QString* error) {
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--drive") {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("--drive needs a file (\"-\" for standard input)");
                return false;
            }
            // Stepping the index past the file name keeps it from being taken for the song file on
            // the next pass.
            options->driveScript = arguments[++i];
        } else if (options->songFile.isEmpty() && !arguments[i].startsWith('-')) {
            // A file URL is kept as written. A path is made absolute, so it no longer depends on
            // the working directory.
            options->songFile = arguments[i].startsWith(QLatin1String("file:"))
                                    ? arguments[i]
                                    : QFileInfo(arguments[i]).absoluteFilePath();
        }
    }
    return true;
}

// Qt looks at this variable when it creates the event dispatcher, which happens with the
// application object; set later it would have no effect.
void useQtEventDispatcher() { qputenv("QT_NO_GLIB", "1"); }

void applySoundEnvironment() {
    // With any other value, or none, the environment and the engine's back end are left as they
    // are.
    if (qEnvironmentVariable("LUMETTO_SOUND") != "null") return;
    qputenv("SONTEQ_DRIVER", "null");
    SQT_UseNullBackend();
}

void registerQmlTypes() {
    qmlRegisterType<StaffImage>("qmlStaffBoard", 1, 0, "StaffImage");
    qmlRegisterType<Piano>("qmlPianoBoard", 1, 0, "Piano");
    qmlRegisterType<ColorComponents>("qmlColorComponents", 1, 0, "ColorComponents");
}

QSize smallestWindowSize(const QSize& room) {
    // The room caps the size first: 1920 x 1000 gives 800 x 600, and 700 x 500 gives 700 x 500.
    // The 1 x 1 floor keeps the size valid when the frame takes up the whole free area.
    return kSmallestWindowSize.boundedTo(room).expandedTo(QSize(1, 1));
}

QSize initialWindowSize(const QSize& room) { return room.boundedTo(QSize(1440, 900)).expandedTo(QSize(1, 1)); }

namespace {

// The room a framed window has on that free area.
QSize roomFor(const QRect& available, const QMargins& frame) {
    return QSize(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
}

// The smallest size and the place that fit the window to the screen it is on now.
void fitNow(QWindow* window) {
    QScreen* screen = window->screen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = window->frameMargins();
    window->setMinimumSize(smallestWindowSize(roomFor(available, frame)));
    const QRect fitted = fittedWindowGeometry(available, frame);
    // When the window already has this geometry it is not placed again.
    if (window->geometry() != fitted) window->setGeometry(fitted);
}

}  // namespace

// The frame's left and top margins are added because the result excludes the frame. For a free
// area of 1920 x 1040 at 0,0 and margins of 30 at the top and 1 elsewhere, the room is 1918 x 1009
// and the size 1440 x 900, so x is 0 + 1 + 239 = 240 and y is 0 + 30 + 54 = 84.
QRect fittedWindowGeometry(const QRect& available, const QMargins& frame) {
    const QSize room = roomFor(available, frame);
    const QSize size = initialWindowSize(room);
    const int x = available.x() + frame.left() + std::max(0, (room.width() - size.width()) / 2);
    const int y = available.y() + frame.top() + std::max(0, (room.height() - size.height()) / 2);
    return QRect(QPoint(x, y), size);
}

void fitWindowToScreen(QWindow* window) {
    fitNow(window);
    // On another screen the window keeps its place, but no more than that screen's room.
    QObject::connect(window, &QWindow::screenChanged, window, [window](QScreen* screen) {
        if (screen == nullptr) return;
        const QSize room = roomFor(screen->availableGeometry(), window->frameMargins());
        window->setMinimumSize(smallestWindowSize(room));
        // Only a window too large for the new room is resized, and only in the dimension that
        // exceeds it.
        if (window->width() > room.width() || window->height() > room.height())
            window->resize(window->size().boundedTo(room));
    });
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (quick == nullptr) return;
    // Fitted again once a window manager has put its frame round the window; a screen without
    // one gives no frame, and the watch ends after the first frames.
    constexpr int kFramesWatched = 30;
    // The watcher stands for the connection: deleting it ends the watch, and as a child of the
    // window it cannot outlive it. As the context object it also brings the call to its own thread
    // when frameSwapped is emitted on a render thread.
    auto* watcher = new QObject(window);
    // The count is shared because the lambda's own captures are const.
    auto frames = std::make_shared<int>(0);
    QObject::connect(quick, &QQuickWindow::frameSwapped, watcher, [window, watcher, frames] {
        if (!window->frameMargins().isNull()) {
            fitNow(window);
            // The deletion is deferred because this code is still running on the watcher's behalf.
            watcher->deleteLater();
        } else if (++*frames >= kFramesWatched) {
            watcher->deleteLater();
        }
    });
}

void setContextProperties(QQmlContext* context, PstMgr& manager) {
    for (const auto& [name, object] : manager.contextObjects()) context->setContextProperty(name, object);
}

void unloadPages(QQuickView& view) {
    view.hide();
    // An empty source makes the view delete its root object, and with it the bindings and handlers
    // that reach the manager.
    view.setSource(QUrl());
}

void quitOnClose(const Pst_Viewer& view, QuitRequest& quit) {
    QObject::connect(&view, &Pst_Viewer::closeTaken, &quit, &QuitRequest::ask);
}

int runEventLoop(const QuitRequest& quit, PagePictures& pictures) {
    // QCoreApplication::exec forgets a quit asked before it: the request does not.
    const int code = quit.asked() ? 0 : QCoreApplication::exec();
    pictures.stop();
    return code;
}

void takeWindowSystemEvents() {
    QGuiApplication::sync();
    QCoreApplication::processEvents();
}

void traceStartCutShort() {
    if (!platform::DebugSinkEnabled()) return;
    static const char line[] = "start cut short\n";
    // The size of the array counts the closing zero byte, which is not part of the text.
    platform::WriteDebugText(line, sizeof line - 1);
}

QObject* findQmlItem(PstMgr& manager, QQuickView& view, const QString& name) {
    if (name == "main") return manager.mainObject();
    if (name == "staffCanvas") return manager.staffImage();
    QQuickItem* root = view.rootObject();
    if (root == nullptr) return nullptr;
    // findChild looks only at descendants, so the root's own name is compared first.
    if (root->objectName() == name) return root;
    return root->findChild<QObject*>(name);
}
