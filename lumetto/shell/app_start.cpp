#include "shell/app_start.h"

#include <QFileInfo>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml>

#include <algorithm>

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
    return {std::min(available.width(), 1440), std::min(available.height(), 900)};
}

void setContextProperties(QQmlContext* context, PstMgr& manager) {
    for (const auto& [name, object] : manager.contextObjects()) context->setContextProperty(name, object);
}

void unloadPages(QQuickView& view) {
    view.hide();
    view.setSource(QUrl());
}

QObject* findQmlItem(PstMgr& manager, QQuickView& view, const QString& name) {
    if (name == "main") return manager.mainObject();
    if (name == "staffCanvas") return manager.staffImage();
    QQuickItem* root = view.rootObject();
    if (root == nullptr) return nullptr;
    if (root->objectName() == name) return root;
    return root->findChild<QObject*>(name);
}
