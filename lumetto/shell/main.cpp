// The program: registers the QML types, builds the manager and shows the score area.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QScreen>
#include <QtQml>

#include "notarix.h"
#include "shell/app_globals.h"
#include "shell/pstmgr.h"
#include "views/staff_image.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    appFolderPath = resolveAppFolder();
    primaryScreenSize = QGuiApplication::primaryScreen() != nullptr ? QGuiApplication::primaryScreen()->size() : QSize();
    qmlRegisterType<StaffImage>("qmlStaffBoard", 1, 0, "StaffImage");
    int result = 0;
    {
        PstMgr pstMgr;
        QQmlApplicationEngine engine;
        engine.rootContext()->setContextProperty("pstMgr", &pstMgr);
        pstMgr.exposeFxModels(engine.rootContext());
        engine.load(QUrl(QStringLiteral("qrc:/svresources/qml/main.qml")));
        if (engine.rootObjects().isEmpty()) return 1;
        result = app.exec();
    }
    NX_Terminate();
    return result;
}
