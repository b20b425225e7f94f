// The program: registers the QML types, builds the manager and shows the score area.
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QScreen>
#include <QtQml>

#include "notarix.h"
#include "shell/app_globals.h"
#include "shell/pstmgr.h"
#include "views/color_components.h"
#include "views/piano.h"
#include "views/staff_image.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    appFolderPath = resolveAppFolder();
    primaryScreenSize = QGuiApplication::primaryScreen() != nullptr ? QGuiApplication::primaryScreen()->size() : QSize();
    qmlRegisterType<StaffImage>("qmlStaffBoard", 1, 0, "StaffImage");
    qmlRegisterType<Piano>("qmlPianoBoard", 1, 0, "Piano");
    qmlRegisterType<ColorComponents>("qmlColorComponents", 1, 0, "ColorComponents");
    int result = 0;
    {
        PstMgr pstMgr;
        QQmlApplicationEngine engine;
        engine.rootContext()->setContextProperty("pstMgr", &pstMgr);
        pstMgr.exposeAudioModels(engine.rootContext());
        pstMgr.exposeFxModels(engine.rootContext());
        engine.rootContext()->setContextProperty("midiInModel", pstMgr.midiInModel());
        engine.load(QUrl(QStringLiteral("qrc:/svresources/qml/main.qml")));
        if (engine.rootObjects().isEmpty()) return 1;
        pstMgr.setMainObject(engine.rootObjects().first());
        result = app.exec();
    }
    NX_Terminate();
    return result;
}
