// lmqml SCRIPT.qml [--home DIR] [--window] [--screen-height H] [--timeout S] [--NAME VALUE ...]:
// runs a QML script against the program's QML types and manager and prints one JSON object
// of the script's probe.out(key, value) calls. --language 0..3 sets the interface language.
#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml>

#include <cstdio>
#include <iostream>

#include "base/msgbox_responder.h"
#include "notarix.h"
#include "base/app_globals.h"
#include "sonteq_test.h"
#include "shell/pstmgr.h"
#include "tools/lmqml/probe.h"
#include "views/color_components.h"
#include "views/piano.h"
#include "views/print_run.h"
#include "views/staff_image.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt keeps its platform, font and QML singletons until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this function by its fixed name. Each line hides leaks whose allocation
    // stack passes through a matching module, including allocations that began in our own code.
    return "leak:libqoffscreen.so\nleak:libQt5Gui.so\nleak:libQt5Core.so\nleak:libQt5Qml.so\n"
           "leak:libQt5Quick.so\nleak:libfontconfig.so\nleak:libqxcb.so\nleak:libQt5XcbQpa.so\nleak:libdbus-1.so\n";
}
#endif

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kDefaultTimeoutSeconds = 30;
constexpr int kExitQmlError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitTimeout = 3;

struct Options {
    QString script;
    QString home;
    bool window = false;
    int screenHeight = kScreenHeight;
    int timeoutSeconds = -1;  // -1: 30 offscreen, none with a window
    QStringList scriptArgs;
};

int usage(const char* problem) {
    std::cerr << "lmqml: " << problem << "\n"
              << "usage: lmqml SCRIPT.qml [--home DIR] [--window] [--screen-height H] [--timeout S] "
                 "[--NAME VALUE ...]\n";
    return kExitUsage;
}

// Zero is accepted too: for --timeout it means no limit, and --screen-height rejects it in parse.
// *value is unchanged on failure.
bool positiveNumber(const char* text, int* value) {
    bool ok = false;
    const int parsed = QString::fromLocal8Bit(text).toInt(&ok);
    if (!ok || parsed < 0) return false;
    *value = parsed;
    return true;
}

// Returns null on success or the text of the problem. An option not known here belongs to the
// script and is stored with the argument after it, as in "--language", "2", which is the form
// Probe::arg searches.
const char* parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--window") {
            o->window = true;
        } else if (arg == "--home" || arg == "--screen-height" || arg == "--timeout") {
            if (!hasValue) return "an option needs a value";
            ++i;
            if (arg == "--home") o->home = QString::fromLocal8Bit(argv[i]);
            if (arg == "--screen-height" && (!positiveNumber(argv[i], &o->screenHeight) || o->screenHeight == 0))
                return "--screen-height needs a positive number";
            if (arg == "--timeout" && !positiveNumber(argv[i], &o->timeoutSeconds)) return "--timeout needs seconds";
        } else if (arg.startsWith("--")) {
            o->scriptArgs << arg;
            // The next argument is taken as the value whatever it looks like, so a script option
            // without a value should stand last.
            if (hasValue) o->scriptArgs << QString::fromLocal8Bit(argv[++i]);
        } else if (o->script.isEmpty()) {
            o->script = arg;
        } else {
            return "one script at a time";
        }
    }
    return o->script.isEmpty() ? "needs a script" : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const char* problem = parse(argc, argv, &o)) return usage(problem);
    // Qt picks its platform plugin while QGuiApplication is constructed, so this has to come
    // earlier; the same goes for the scene graph backend, which must be chosen before the first
    // window.
    if (!o.window) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!o.home.isEmpty()) qputenv("LUMETTO_HOME", o.home.toLocal8Bit());
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    appFolderPath = resolveAppFolder();
    // A fixed size in place of the real screen's, so that a layout based on it comes out the same
    // on different machines.
    primaryScreenSize = QSize(kScreenWidth, o.screenHeight);
    qmlRegisterType<StaffImage>("qmlStaffBoard", 1, 0, "StaffImage");
    qmlRegisterType<Piano>("qmlPianoBoard", 1, 0, "Piano");
    qmlRegisterType<ColorComponents>("qmlColorComponents", 1, 0, "ColorComponents");

    // sound engine: the null back end keeps a log; boxes are recorded, never shown
    if (qEnvironmentVariable("SONTEQ_DRIVER") == "null") SQT_UseNullBackend();
    // Installed before the manager is built, so that a box raised during its construction is
    // recorded too.
    setCriticalBoxHandler(&Probe::recordBox);

    int code = 0;
    {
        // Declaration order matters in this block: locals are destroyed in reverse, so the engine
        // and its QML objects go before the probe and the manager they refer to. The block ends
        // before NX_Terminate, so all of them are gone by then.
        PstMgr pstMgr;
        Probe probe(&pstMgr, o.scriptArgs);
        // --language 0..3: the interface language, before any page reads it
        if (!probe.arg("language").isEmpty()) pstMgr.setLanguage(probe.arg("language").toInt());
        probe.attachPlayback();
        QQmlApplicationEngine engine;
        // The context properties are set before load, because bindings and Component.onCompleted
        // handlers already use them while the script is being loaded.
        engine.rootContext()->setContextProperty("pstMgr", &pstMgr);
        pstMgr.exposeFxModels(engine.rootContext());
        engine.rootContext()->setContextProperty("probe", &probe);
        pstMgr.exposeAudioModels(engine.rootContext());
        // load emits this signal, so the connection has to exist first. The root is null when the
        // script could not be created.
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &pstMgr, [&pstMgr](QObject* root, const QUrl&) {
            if (root != nullptr) pstMgr.setMainObject(root);
        });
        engine.rootContext()->setContextProperty("midiInModel", pstMgr.midiInModel());
        // Printed files are recorded; only a window run hands them to the desktop's viewer.
        const bool window = o.window;
        setPdfOpener([&probe, window](const QString& path) {
            probe.recordOpened(path);
            if (window) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        });
        QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError>& errors) {
            for (const QQmlError& e : errors) std::cerr << qPrintable(e.toString()) << "\n";
            // Queued because warnings can arrive during load, before the event loop runs, when a
            // direct exit would have no effect. A single QML warning is thus enough to fail the
            // run.
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(kExitQmlError); }, Qt::QueuedConnection);
        });
        // An explicit --timeout wins, 0 included. Otherwise a window run has no limit and an
        // offscreen run gets 30 seconds.
        const int timeout = o.timeoutSeconds >= 0 ? o.timeoutSeconds : (o.window ? 0 : kDefaultTimeoutSeconds);
        if (timeout > 0) QTimer::singleShot(timeout * 1000, [] { QCoreApplication::exit(kExitTimeout); });
        engine.load(QUrl::fromLocalFile(o.script));
        // Without a root object nothing could end the event loop before the timeout, so it is not
        // entered.
        code = engine.rootObjects().isEmpty() ? kExitQmlError : app.exec();
        // The opener refers to the probe, which is destroyed at the end of this block.
        setPdfOpener(nullptr);
        // Printed whatever the exit code, so after a timeout or a QML error the values gathered so
        // far can still be read.
        std::cout << probe.json().constData() << std::endl;
    }
    NX_Terminate();
    return code;
}
