// The manager's start and end on a fresh data folder: the files it seeds, what a second start
// keeps, the order of its teardown, the main window's lists and close refusal, and the main page.
#include <dlfcn.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "audio/sound_download.h"
#include "stub_sound_download.h"
#include "fake_notarix.h"
#include "midiin_virtual.h"
#include "base/app_globals.h"
#include "library/page_pictures.h"
#include "shell/app_start.h"
#include "shell/pst_viewer.h"
#include "shell/engine_work_thread.h"
#include "shell/main_page_watch.h"
#include "shell/pstmgr.h"
#include "shell/quit_request.h"
#include "shell/start_picture.h"
#include "sonteq_test.h"
#include "sound_test_support.h"
#include "test_home.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

// What the teardown shows at the two engine calls it must make after the inputs are closed
// and before any file is written.
struct TeardownProbe {
    bool active = false;
    int openInputsAtNotify = -1;
    bool filesAtTerminate = true;
    QString home;
};
TeardownProbe g_probe;

template <typename Fn>
Fn engineCall(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void overwrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

// The engine's own calls, watched on their way through.
extern "C" void SQ_NotifyMidiInMsg(int what, int value) {
    if (g_probe.active && what == 2) g_probe.openInputsAtNotify = midiInVirtualSend("Keys A", 0xFE, 0, 0);
    static const auto real = engineCall<void (*)(int, int)>("SQ_NotifyMidiInMsg");
    real(what, value);
}

extern "C" void SQ_Terminate(void) {
    if (g_probe.active)
        g_probe.filesAtTerminate = QFileInfo::exists(g_probe.home + "/settings/generalsetting.json") ||
                                   QFileInfo::exists(g_probe.home + "/users/user.json");
    static const auto real = engineCall<void (*)()>("SQ_Terminate");
    real();
}

class PstMgrLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        primaryScreenSize = QSize(800, 600);
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        startSoundTest();
    }
    void init() { fakenx::reset(); }

    void firstStartSeedsTheDataFolder() {
        TestHome home;
        clearSqCalls();
        { PstMgr mgr; }
        for (const char* folder : {"ttf", "RTPlay", "record", "soundlib", "settings"})
            QVERIFY2(QFileInfo(home.path() + "/" + folder).isDir(), folder);
        for (const char* font : {"GLYVANTA.ttf", "GLYVANTA.idx", "TAENMR.TTF", "malgun.ttf", "DroidSansFallback.ttf"}) {
            const QFileInfo file(home.path() + "/ttf/" + font);
            QVERIFY2(file.size() > 1000, font);
            QVERIFY2(file.isWritable(), font);
        }
        for (const char* licence : {"malgun-LICENCE.txt", "DroidSansFallback-LICENCE.txt"})
            QVERIFY2(QFileInfo(home.path() + "/ttf/" + licence).size() > 100, licence);
        for (const char* file : {"Sonteq.ini", "Orbisyn.ini", "soundlib/obfont.dat", "soundlib/obmap.db"})
            QVERIFY2(QFileInfo::exists(home.path() + "/" + file), file);
        QCOMPARE(QFileInfo(home.path() + "/ttf/malgun.ttf").size(),
                 QFileInfo("/usr/share/fonts/truetype/nanum/NanumGothic.ttf").size());
        QCOMPARE(QFileInfo(home.path() + "/ttf/DroidSansFallback.ttf").size(),
                 QFileInfo("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf").size());
        // the metronome takes its third note
        const QJsonArray metronome = callsNamed(sqCalls(), "SQ_SetMetronomeInfo");
        QVERIFY(!metronome.isEmpty());
        QCOMPARE(metronome.first().toArray().at(1).toArray().at(1).toInt(), 33);
    }

    void secondStartReplacesOnlyTheNotationFont() {
        TestHome home;
        { PstMgr mgr; }
        const QByteArray font = readAll(home.path() + "/ttf/GLYVANTA.ttf");
        const QStringList kept = {"ttf/GLYVANTA.idx", "ttf/TAENMR.TTF", "ttf/malgun.ttf", "Orbisyn.ini",
                                  "soundlib/obmap.db"};
        overwrite(home.path() + "/ttf/GLYVANTA.ttf", "changed");
        for (const QString& file : kept) overwrite(home.path() + "/" + file, "changed");
        // the engine start reads and rewrites its settings file, so it has to stay readable
        overwrite(home.path() + "/Sonteq.ini", "[Setting]\nFrameLen=256\n");
        { PstMgr mgr; }
        QCOMPARE(readAll(home.path() + "/ttf/GLYVANTA.ttf"), font);
        for (const QString& file : kept) QCOMPARE(readAll(home.path() + "/" + file), QByteArray("changed"));
        QVERIFY(readAll(home.path() + "/Sonteq.ini").contains("FrameLen=256"));
    }

    void teardownClosesInputsThenTheEngineThenWritesFiles() {
        TestHome home;
        midiInVirtualReset();
        midiInVirtualCreate("Keys A");
        auto mgr = std::make_unique<PstMgr>();
        mgr->refreshMidiInList();
        mgr->changeMidiInState(0, true);
        QVERIFY(mgr->midiInPort("Keys A") != nullptr && mgr->midiInPort("Keys A")->isOpened());

        const int watch = inotify_init1(IN_NONBLOCK);
        QVERIFY(watch >= 0);
        for (const char* folder : {"settings", "users"}) {
            QDir().mkpath(home.path() + "/" + folder);
            inotify_add_watch(watch, QFile::encodeName(home.path() + "/" + folder).constData(),
                              IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
        }
        g_probe = {true, -1, true, home.path()};
        clearSqCalls();
        mgr.reset();
        g_probe.active = false;

        QCOMPARE(g_probe.openInputsAtNotify, 0);
        QVERIFY(!g_probe.filesAtTerminate);
        const QJsonArray calls = sqCalls();
        QString missing;
        QVERIFY2(containsInOrder(calls, {QJsonArray{"SQ_NotifyMidiInMsg", 2, 0}, QJsonArray{"SQ_Terminate"}}, &missing),
                 qPrintable(missing));

        // files in the order written (a save file may appear by link, rename or close); the user
        // file comes first
        QStringList written;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                const QString name = QString::fromUtf8(event->name);
                if ((name == "user.json" || name == "generalsetting.json") && !written.contains(name))
                    written << name;
                p += sizeof(inotify_event) + event->len;
            }
        }
        close(watch);
        QCOMPARE(written, QStringList({"user.json", "generalsetting.json"}));
        midiInVirtualReset();
    }

    void mainWindowListsInTheirOrder() {
        TestHome home;
        PstMgr mgr;
        QStringList names;
        for (const auto& [name, object] : mgr.contextObjects()) {
            QVERIFY2(object != nullptr, name);
            names << name;
        }
        QCOMPARE(names, QStringList({"pstMgr", "categoryListModel", "categoryViewModel", "smallSonglistModel",
                                     "searchSonglistModel", "playlistModel", "albumViewModel", "midiInModel",
                                     "instrumentModel", "instrumentFamilyModel", "instrSubFamilyModel",
                                     "instrNameModel", "eaEqualizerModel", "eaReverbModel", "eqPresetModel",
                                     "rePresetModel", "myIpAddressModel", "hostClientModel", "rtInfoModel"}));
        QVERIFY(mgr.metaObject()->indexOfSignal("finishIgnPrev()") >= 0);
        QVERIFY(mgr.metaObject()->indexOfSlot("onImageCaminhoChanged()") >= 0);
    }

    void closingWhileTheSoundLibraryDownloadsKeepsTheWindow() {
        TestHome home;
        PstMgr mgr;
        QObject page;
        mgr.setMainObject(&page);
        Pst_Viewer view;
        view.setManager(&mgr);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        StubSoundDownload::install();
        SoundDownload::getInstance()->startDownload();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(!view.close());
            QVERIFY(view.isVisible());
            QCOMPARE(page.property("mustClose").toInt(), attempt);
        }
        QVERIFY(!view.closed());
        SoundDownload::getInstance()->stopDownload();
        QVERIFY(view.close());
        QVERIFY(!view.isVisible());
        QVERIFY(view.closed());
    }

    // A quit that comes while the window and the manager are made, before the loop runs (the
    // manager's start waits for the service in loops of its own), still ends the program; the
    // pages' picture decodes stop as soon as the loop is over, run or not.
    void aQuitBeforeTheLoopEndsIt_data() {
        QTest::addColumn<bool>("quitAsked");
        QTest::addColumn<bool>("windowClosed");
        QTest::newRow("a signal or a close of the start-up picture") << true << false;
        QTest::newRow("a window close") << false << true;
        QTest::newRow("a quit in the loop") << false << false;
    }
    void aQuitBeforeTheLoopEndsIt() {
        QFETCH(bool, quitAsked);
        QFETCH(bool, windowClosed);
        PagePictures pictures;
        QuitRequest quit;
        Pst_Viewer view;
        quitOnClose(view, quit);
        pictures.install(*view.engine());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (quitAsked) quit.ask();
        if (windowClosed) QVERIFY(view.close());
        QObject guard;
        if (!quitAsked && !windowClosed) QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(0); });
        // A loop that ran for a quit that came before it would end only by this.
        else QTimer::singleShot(2000, &guard, [] { QCoreApplication::exit(7); });
        QVERIFY(pictures.open());
        QCOMPARE(runEventLoop(quit, pictures), 0);
        QVERIFY(!pictures.open());
    }

    // A close of the main window in each wait of the start (the windows made, the engine start,
    // a song's load, the main loop) asks the lasting quit: the wait it comes in ends, no later
    // wait starts its work, and the main loop is not run for it.
    void aCloseInEachWaitOfTheStartEndsIt_data() {
        QTest::addColumn<int>("closedIn");
        QTest::newRow("the windows made") << 0;
        QTest::newRow("the engine start") << 1;
        QTest::newRow("a song's load") << 2;
        QTest::newRow("the main loop") << 3;
    }
    void aCloseInEachWaitOfTheStartEndsIt() {
        QFETCH(int, closedIn);
        // Qt keeps a quit asked outside any loop (an earlier row's) until its main loop next runs.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        PagePictures pictures;
        QuitRequest quit;
        Pst_Viewer view;
        quitOnClose(view, quit);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A wait the close did not end would end only by this.
        bool guardFired = false;
        QTimer guard;
        guard.setInterval(20000);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            guardFired = true;
            QCoreApplication::exit(7);
        });
        guard.start();
        const auto closeSoon = [&] { QTimer::singleShot(0, &view, [&view] { view.close(); }); };
        if (closedIn == 0) QVERIFY(view.close());
        // The engine start and the song's load: work held until the test lets it go, the close
        // sent while the window's thread waits for it.
        EngineWorkThread engine;
        engine.setQuitRequest(&quit);
        std::atomic<bool> release{false};
        std::atomic<int> started{0};
        const auto heldWork = [&] {
            ++started;
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        for (int wait = 1; wait <= 2; ++wait) {
            if (wait == closedIn) closeSoon();
            const int before = started.load();
            release = wait < closedIn;
            QCOMPARE(engine.run(heldWork), wait < closedIn);
            release = true;
            engine.finish();
            // No wait after the quit starts its work.
            if (wait > closedIn) QCOMPARE(started.load(), before);
        }
        if (closedIn == 3) closeSoon();
        QCOMPARE(runEventLoop(quit, pictures), 0);
        QVERIFY(!guardFired);
        QVERIFY(quit.asked());
        QVERIFY(view.closed());
    }

    // A close of the main window in the loop ends it also while another window still shows, which
    // keeps the last-window rule from quitting.
    void aWindowCloseInTheLoopEndsItBesideAnotherWindow() {
        PagePictures pictures;
        QuitRequest quit;
        Pst_Viewer view;
        quitOnClose(view, quit);
        view.show();
        QWindow other;
        other.resize(64, 36);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QObject guard;
        QTimer::singleShot(0, &view, [&view] { view.close(); });
        // Without the quit the loop would end only by this.
        QTimer::singleShot(2000, &guard, [] { QCoreApplication::exit(7); });
        QCOMPARE(runEventLoop(quit, pictures), 0);
        QVERIFY(view.closed());
    }

    // A close of the main window while the album picture's file dialog is up reaches the window
    // and ends the loop, the dialog with it, which gives no file; meanwhile the window takes no
    // input, and it does again once the dialog is gone.
    void aWindowCloseWhileThePictureDialogIsUpEndsTheLoop() {
        TestHome home;
        PagePictures pictures;
        QuitRequest quit;
        PstMgr mgr(&quit);
        Pst_Viewer view;
        QQuickItem page;
        page.setParentItem(view.contentItem());
        mgr.setMainObject(&page);
        view.setManager(&mgr);
        quitOnClose(view, quit);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QString chosen = "none";
        bool windowTookInput = true;
        bool closeTaken = false;
        QTimer::singleShot(0, &mgr, [&] { chosen = mgr.chooseAlbumPicture(); });
        // Looked for at each turn of the loop until the dialog shows; then the window is closed
        // through the window system, as a window manager closes it.
        QTimer look;
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, [&] {
            QFileDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<QFileDialog*>(widget); shown != nullptr && shown->isVisible()) dialog = shown;
            if (dialog == nullptr) return;
            look.stop();
            windowTookInput = view.contentItem()->isEnabled();
            view.close();
            closeTaken = view.closed();
            if (!closeTaken) {
                dialog->reject();
                QCoreApplication::exit(7);
            }
        });
        look.start();
        QCOMPARE(runEventLoop(quit, pictures), 0);
        QVERIFY(closeTaken);
        QVERIFY(!windowTookInput);
        QCOMPARE(chosen, QString());
        QVERIFY(view.contentItem()->isEnabled());
        view.setManager(nullptr);
    }

    // A close that lands on the start-up picture, as a window manager sends it, is a quit: also
    // when it is handled once the picture is hidden.
    void aCloseOfTheStartPictureIsAQuit_data() {
        QTest::addColumn<bool>("hiddenFirst");
        QTest::newRow("shown") << false;
        QTest::newRow("hidden") << true;
    }
    void aCloseOfTheStartPictureIsAQuit() {
        QFETCH(bool, hiddenFirst);
        QPixmap image(64, 36);
        image.fill(Qt::darkBlue);
        StartPicture picture(image);
        QSignalSpy taken(&picture, &StartPicture::closeTaken);
        picture.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picture));
        if (hiddenFirst) picture.hide();
        QVERIFY(!picture.closed());
        QVERIFY(picture.windowHandle() != nullptr);
        picture.windowHandle()->close();
        QVERIFY(picture.closed());
        QCOMPARE(taken.count(), 1);
    }

    // The main page is built in steps: a close that comes while it builds is taken at once, not
    // after the whole page, and the page's watch still tells when the page is there.
    void aCloseWhileTheMainPageBuildsIsTakenAtOnce() {
        TestHome home;
        registerQmlTypes();
        PagePictures pictures;
        Pst_Viewer view;
        pictures.install(*view.engine());
        view.setSource(QUrl("qrc:/svresources/qml/main1.qml"));
        view.resize(800, 600);
        view.show();
        PstMgr mgr;
        setContextProperties(view.rootContext(), mgr);
        MainPageWatch page(view.rootObject());
        QSignalSpy done(&page, &MainPageWatch::done);
        QVERIFY(QMetaObject::invokeMethod(view.rootObject(), "showMainWindow", Qt::QueuedConnection));
        view.setManager(&mgr);
        bool pageBuiltAtClose = true;
        QObject::connect(&view, &Pst_Viewer::closeTaken, [&] { pageBuiltAtClose = mgr.mainObject() != nullptr || page.isDone(); });
        QCoreApplication::postEvent(&view, new QCloseEvent);
        QTRY_VERIFY_WITH_TIMEOUT(view.closed(), kCeilingMs);
        QVERIFY(!pageBuiltAtClose);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kCeilingMs);
        QVERIFY(mgr.mainObject() != nullptr);
        view.setManager(nullptr);
        unloadPages(view);
    }

    // The root scene as main() builds it: the splash page, then the main page after the queued
    // "showMainWindow", and the popups that the manager's counters and calls open.
    void mainPageTakesOverAndOpensItsPopups() {
        TestHome home;
        registerQmlTypes();
        QStringList warnings;
        static QStringList* s_warnings = nullptr;
        s_warnings = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg && text.startsWith("qrc:")) s_warnings->append(text);
        });
        {
            PagePictures pictures;
            Pst_Viewer view;
            pictures.install(*view.engine());
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.setSource(QUrl("qrc:/svresources/qml/main1.qml"));
            view.resize(800, 600);
            view.show();
            PstMgr mgr;
            setContextProperties(view.rootContext(), mgr);
            MainPageWatch page(view.rootObject());
            QVERIFY(QMetaObject::invokeMethod(view.rootObject(), "showMainWindow", Qt::QueuedConnection));
            view.setManager(&mgr);
            QVERIFY(mgr.mainObject() == nullptr);
            // The page's parts register themselves one by one while it builds.
            QTRY_VERIFY_WITH_TIMEOUT(page.isDone(), kCeilingMs);
            QObject* main = mgr.mainObject();
            QCOMPARE(main->objectName(), QStringLiteral("main"));
            QVERIFY(mgr.staffImage() != nullptr);

            QObject* warning = main->findChild<QObject*>("closeWarning");
            QObject* notice = main->findChild<QObject*>("noticePopup");
            QObject* loading = main->findChild<QObject*>("loadingPopup");
            QVERIFY(warning && notice && loading);
            mgr.requestClose();
            QTRY_VERIFY_WITH_TIMEOUT(warning->property("visible").toBool(), kCeilingMs);
            QMetaObject::invokeMethod(warning, "close");
            QTRY_VERIFY_WITH_TIMEOUT(!warning->property("visible").toBool(), kCeilingMs);
            mgr.requestClose();
            QTRY_VERIFY_WITH_TIMEOUT(warning->property("visible").toBool(), kCeilingMs);
            mgr.showNotice("Download completed.");
            QTRY_VERIFY_WITH_TIMEOUT(notice->property("visible").toBool(), kCeilingMs);
            QCOMPARE(notice->property("text").toString(), QStringLiteral("Download completed."));

            QVERIFY(mgr.invokeMain("showLoadingPopup"));
            QVERIFY(!loading->property("visible").toBool());  // queued
            QTRY_VERIFY_WITH_TIMEOUT(loading->property("visible").toBool(), kCeilingMs);
            QVERIFY(mgr.invokeMain("hideLoadingPopup", Q_ARG(QVariant, 2)));
            QTRY_VERIFY_WITH_TIMEOUT(!loading->property("visible").toBool(), kCeilingMs);
            QCOMPARE(main->property("loadingFailure").toInt(), 2);
            QVERIFY(!mgr.invokeMain("noSuchFunction"));
            view.setManager(nullptr);
            unloadPages(view);
        }
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }
};

QTEST_MAIN(PstMgrLifecycleTest)
#include "pstmgr_lifecycle_test.moc"
