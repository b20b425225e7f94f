#include "shell/app_start.h"

#include <QFileInfo>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml>

#include <algorithm>
#include <memory>

#include "shell/pst_viewer.h"
#include "shell/pstmgr.h"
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
            options->driveScript = arguments[++i];
        } else if (options->songFile.isEmpty() && !arguments[i].startsWith('-')) {
            options->songFile = arguments[i].startsWith(QLatin1String("file:"))
                                    ? arguments[i]
                                    : QFileInfo(arguments[i]).absoluteFilePath();
        }
    }
    return true;
}

void applySoundEnvironment() {
    if (qEnvironmentVariable("LUMETTO_SOUND") != "null") return;
    qputenv("SONTEQ_DRIVER", "null");
    SQT_UseNullBackend();
}

void registerQmlTypes() {
    qmlRegisterType<StaffImage>("qmlStaffBoard", 1, 0, "StaffImage");
    qmlRegisterType<Piano>("qmlPianoBoard", 1, 0, "Piano");
    qmlRegisterType<ColorComponents>("qmlColorComponents", 1, 0, "ColorComponents");
}

QSize initialWindowSize(const QSize& available) {
    return {std::clamp(available.width(), kSmallestWindowSize.width(), 1440),
            std::clamp(available.height(), kSmallestWindowSize.height(), 900)};
}

QRect fittedWindowGeometry(const QRect& available, const QMargins& frame) {
    const int framedWidth = frame.left() + frame.right();
    const int framedHeight = frame.top() + frame.bottom();
    const QSize size = initialWindowSize(
        QSize(std::max(1, available.width() - framedWidth), std::max(1, available.height() - framedHeight)));
    const int x = available.x() + std::max(0, (available.width() - size.width() - framedWidth) / 2) + frame.left();
    const int y = available.y() + std::max(0, (available.height() - size.height() - framedHeight) / 2) + frame.top();
    return QRect(QPoint(x, y), size);
}

void fitWindowToScreen(QWindow* window) {
    window->setMinimumSize(kSmallestWindowSize);
    QScreen* screen = window->screen();
    if (screen == nullptr) return;
    window->setGeometry(fittedWindowGeometry(screen->availableGeometry(), window->frameMargins()));
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (quick == nullptr) return;
    // Fitted again once a window manager has put its frame round the window; a screen without
    // one gives no frame, and the watch ends after the first frames.
    constexpr int kFramesWatched = 30;
    auto* watcher = new QObject(window);
    auto frames = std::make_shared<int>(0);
    QObject::connect(quick, &QQuickWindow::frameSwapped, watcher, [window, watcher, frames] {
        const QMargins frame = window->frameMargins();
        if (!frame.isNull() && window->screen() != nullptr) {
            const QRect fitted = fittedWindowGeometry(window->screen()->availableGeometry(), frame);
            if (window->geometry() != fitted) window->setGeometry(fitted);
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
    view.setSource(QUrl());
}

int runEventLoop(bool signalled, const Pst_Viewer& view) {
    return signalled || view.closed() ? 0 : QCoreApplication::exec();
}

QObject* findQmlItem(PstMgr& manager, QQuickView& view, const QString& name) {
    if (name == "main") return manager.mainObject();
    if (name == "staffCanvas") return manager.staffImage();
    QQuickItem* root = view.rootObject();
    if (root == nullptr) return nullptr;
    if (root->objectName() == name) return root;
    return root->findChild<QObject*>(name);
}
