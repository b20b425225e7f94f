// The program: the update check, the main window with its splash, the one manager, the event
// loop, and after it the user's files written and the process ended without a teardown.
#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QQmlEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/app_globals.h"
#include "base/shell_launcher.h"
#include "library/page_pictures.h"
#include "library/service_root.h"
#include "shell/app_start.h"
#include "shell/drive_script.h"
#include "shell/main_page_watch.h"
#include "shell/pst_viewer.h"
#include "shell/pstmgr.h"
#include "shell/quit_request.h"
#include "shell/quit_signals.h"
#include "shell/start_picture.h"
#include "shell/update_check.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt keeps its platform, font and QML singletons until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\nleak:libQt5Gui.so\nleak:libQt5Core.so\nleak:libQt5Qml.so\n"
           "leak:libQt5Quick.so\nleak:libQt5Widgets.so\nleak:libfontconfig.so\n";
}
#endif

namespace {

// The window, the manager and the event loop; it ends the process once the loop is over.
[[noreturn]] void runMainWindow(QApplication& app, const StartOptions& options, QuitSignals& quitSignals, QuitRequest& quit) {
    registerQmlTypes();
    appFolderPath = resolveAppFolder();
    QScreen* screen = QGuiApplication::primaryScreen();
    primaryScreenSize = screen != nullptr ? screen->size() : QSize();

    // The pages' pictures; it outlives the view's engine.
    PagePictures pictures;
    Pst_Viewer view;
    quitOnClose(view, quit);
    pictures.install(*view.engine());
    view.setTitle(QStringLiteral("Lumetto"));
    QPixmap splashPicture(QStringLiteral(":/svresources/image/splash.png"));
    // A close of the start-up picture quits as a close of the main window does.
    StartPicture splash(splashPicture);
    QObject::connect(&splash, &StartPicture::closeTaken, &quit, &QuitRequest::ask);
    // A quit that came while a window showed ends the start there: the rest would only delay it.
    // A signal no event loop has seen yet is read here.
    const auto quitAsked = [&] {
        quitSignals.received();
        return quit.asked();
    };
    // Before the manager is made nothing of the user's is loaded or changed: a quit ends the
    // start at once, the files as they were, the windows' teardown left undone. The page
    // pictures' decodes stop as at every quit.
    const auto cutShort = [&] {
        pictures.stop();
        traceStartCutShort();
        std::fflush(nullptr);
        std::_Exit(0);
    };
    splash.show();
    if (quitAsked()) cutShort();
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/svresources/qml/main1.qml")));
    // Framed, the window lies inside the screen's free area.
    fitWindowToScreen(&view);
    view.show();
    splash.hide();
    // A close or signal that came while the windows were made is taken now, not after the
    // manager's long start.
    takeWindowSystemEvents();
    if (quitAsked()) cutShort();

    PstMgr pstMgr(&quit);
    // A quit came while the sound engine started: the manager is only partly made and the
    // engine is its thread's until it ends.
    if (pstMgr.startCutShort()) cutShort();
    pstMgr.setRefusedPictures(pictures.refusedPictures());
    setContextProperties(view.rootContext(), pstMgr);
    MainPageWatch mainPage(view.rootObject());
    if (view.rootObject() != nullptr)
        QMetaObject::invokeMethod(view.rootObject(), "showMainWindow", Qt::QueuedConnection);
    applicationManager = &pstMgr;
    view.setManager(&pstMgr);

    // Once the main page exists, which the queued "showMainWindow" builds.
    if (!options.songFile.isEmpty())
        QObject::connect(&mainPage, &MainPageWatch::done, &pstMgr, [&pstMgr, path = options.songFile] { pstMgr.onMidiFileOpen(path); });

    std::unique_ptr<DriveScript> script;
    if (!options.driveScript.isEmpty()) {
        // After the song's open, so the script meets the main page with it.
        QObject::connect(&mainPage, &MainPageWatch::done, &app, [&] {
            script = std::make_unique<DriveScript>(
                &pstMgr, [&](const QString& name) { return findQmlItem(pstMgr, view, name); }, &view);
            QObject::connect(script.get(), &DriveScript::finished, &app, [](int code) { QCoreApplication::exit(code); });
            if (!script->open(options.driveScript)) {
                QCoreApplication::exit(2);
                return;
            }
            script->start();
        });
    }

    // No decode runs once the loop is over.
    quitSignals.received();
    const int code = runEventLoop(quit, pictures);
    // A quit by signal has no one to answer questions about failed saves.
    pstMgr.setUnattendedQuit(quitSignals.received() != 0);
    // The window goes at once; the process ends as soon as the user's files are written, without
    // the teardown: work under way (a song's load, downloads, cast connections, the pages) is
    // left, not waited for, and the system takes back what it held.
    view.hide();
    pstMgr.keepWorkAtQuit();
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    // SIGTERM, SIGINT and SIGHUP quit as closing the window does: the teardown writes the files.
    QuitSignals quitSignals;
    applySoundEnvironment();
    useQtEventDispatcher();
    QApplication app(argc, argv);
    // Only the program's own roads quit: a close the main window or the start-up picture takes,
    // a quit signal, a drive script's quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Q_INIT_RESOURCE(svresources);
    // No OpenGL without a screen.
    if (QGuiApplication::platformName() == "offscreen") QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    StartOptions options;
    QString error;
    if (!parseStartOptions(QCoreApplication::arguments(), &options, &error)) {
        std::fprintf(stderr, "%s\nusage: lumetto [--drive FILE] [SONG.mid]\n", qPrintable(error));
        return 2;
    }
    const QString songPath =
        options.songFile.startsWith(QLatin1String("file:")) ? QUrl(options.songFile).toLocalFile() : options.songFile;
    // Still opened, so that the window says what went wrong and what to do.
    if (!songPath.isEmpty() && !QFileInfo(songPath).isFile())
        std::fprintf(stderr, "lumetto: no song file %s\n", qPrintable(songPath));
    // Signals and closes of either window ask the same lasting quit.
    QuitRequest quit;
    QObject::connect(&quitSignals, &QuitSignals::arrived, &quit, &QuitRequest::ask);
    quitSignals.watch();
    if (!options.driveScript.isEmpty()) {
        setDriveEventsEnabled(true);
        // A scripted run reports the pages it would open and starts no browser.
        setUrlLauncher([](const QUrl&) { return true; });
    }

    // Before the data folder exists: the check leaves the disk alone.
    if (runUpdateCheck(readServiceRoots(appFolderLocation()).serviceRoot) || quitSignals.received() != 0) return 0;

    runMainWindow(app, options, quitSignals, quit);
}
