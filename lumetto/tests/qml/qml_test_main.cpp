// Runs the QtQuickTest cases of one folder against the program's packed QML and pictures.
// A case brings its own stand-in manager: `QtObject { id: pstMgr ... }` in the test file is
// seen by the pages it creates, as the real manager's context property is in the program.
#include <QQmlEngine>
#include <QtQuickTest>

#include "views/color_components.h"

static void initProgramResources() { Q_INIT_RESOURCE(svresources); }

class QmlTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { initProgramResources(); }
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/svresources/qml"));
        // The colour picker's model, as the program registers it.
        qmlRegisterType<ColorComponents>("qmlColorComponents", 1, 0, "ColorComponents");
    }
};

QUICK_TEST_MAIN_WITH_SETUP(lumetto_qml, QmlTestSetup)

#include "qml_test_main.moc"
