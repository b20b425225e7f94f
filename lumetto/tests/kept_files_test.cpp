// The albums, the recently played list and the login are on disk as soon as they change, the
// settings once their burst of changes pauses, not only at exit, so that a run that never reaches
// its exit (a crash, kill -9) loses none of them but the last moment's; a write that fails is
// told once.
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

#include "audio/audio_setting.h"
#include "audio/piano_setting.h"
#include "library/user_session.h"
#include "shell/pstmgr.h"
#include "sonteq.h"
#include "sound_test_support.h"
#include "test_files.h"
#include "test_home.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

SongItem songNo(const QString& number) {
    return SongItem(number, "", number + ".mid", "Song " + number, "Composer", "Easy", "");
}

QJsonObject fileObject(const QString& path) { return QJsonDocument::fromJson(readFile(path)).object(); }

// One turn of the event loop, as after anything the user does.
void turnEventLoop() {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
}

// Turns the event loop until the settings' burst has paused and been written.
bool settingsWritten(const PstMgr& mgr) {
    turnEventLoop();
    return QTest::qWaitFor([&mgr] { return !mgr.settingsWritePending(); }, kCeilingMs);
}

// The times the file was put in place in the folder since the watch began.
int placings(int watch, const QString& name) {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0 && QString::fromUtf8(event->name) == name) ++count;
            p += sizeof(inotify_event) + event->len;
        }
    }
    return count;
}

// The main page's notice properties, as main.qml has them.
std::unique_ptr<QObject> makeMainPage(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nQtObject { property string noticeString; property int mustNotice: 0 }",
                      QUrl());
    return std::unique_ptr<QObject>(component.create());
}

struct Step {
    const char* what;
    std::function<void(PstMgr&)> change;
};

}  // namespace

class KeptFilesTest : public QObject {
    Q_OBJECT
    QQmlEngine engine_;

private slots:
    void init() {
        startSoundTest();
        UserSession::destroyInstance();
    }
    void cleanup() { SQ_Terminate(); }

    // After each album operation the file holds the albums as the page shows them.
    void everyAlbumChangeIsOnDiskAtOnce() {
        TestHome home;
        PstMgr mgr;
        mgr.smallSonglistModel().setSongs({songNo("11"), songNo("12")});
        const QString path = home.path() + "/settings/album.json";
        const QList<Step> steps = {
            {"create", [](PstMgr& m) { m.addAlbum("Jazz"); }},
            {"add a song", [](PstMgr& m) { m.addSongToAlbum(1, 5, false); }},
            {"add another", [](PstMgr& m) { m.addSongToAlbum(0, 5, false); }},
            {"remove a song",
             [](PstMgr& m) {
                 m.setAlbumSongListModel("Jazz");
                 m.removeSongFromAlbum(0, "Jazz");
             }},
            {"rename",
             [](PstMgr& m) {
                 m.selectAlbum("Jazz", true);
                 m.changeAlbumName("Blues");
             }},
            {"remove the album", [](PstMgr& m) { m.removeSelectedAlbum(); }},
        };
        QStringList seen;
        for (const Step& step : steps) {
            step.change(mgr);
            QJsonObject shown;
            mgr.albumViewModel().write(shown);
            QVERIFY2(fileObject(path) == shown, step.what);
            seen << QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
        }
        // Each step changed the albums.
        QVERIFY(seen[0].contains("\"Jazz\""));
        QVERIFY(seen[1].contains("Song 12") && !seen[1].contains("Song 11"));
        QVERIFY(seen[2].contains("Song 11"));
        QVERIFY(!seen[3].contains("Song 12"));
        QVERIFY(seen[4].contains("\"Blues\"") && !seen[4].contains("\"Jazz\""));
        QVERIFY(!seen[5].contains("\"Blues\""));
    }

    void aSongOpenedFromAListIsOnDiskAtOnce() {
        TestHome home;
        PstMgr mgr;
        mgr.addToRecentList(songNo("21"));
        mgr.addToRecentList(songNo("22"));
        const QJsonArray recent = fileObject(home.path() + "/settings/playlist.json").value("PlayLists").toArray();
        QCOMPARE(recent.size(), 2);
        QCOMPARE(recent[0].toObject().value("fnum1").toString(), QString("22"));
        QCOMPARE(recent[1].toObject().value("fnum1").toString(), QString("21"));
    }

    // A setting changed anywhere is written once its burst pauses, the settings pages' new
    // choices among them.
    void settingsAreOnDiskOnceTheirBurstPauses_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("language") << 0 << "" << "language" << QJsonValue(37);
        QTest::newRow("keyboard shown") << 1 << "piano" << "KeyboardVisibility" << QJsonValue(true);
        QTest::newRow("note names, from the keyboard item") << 2 << "piano" << "NoteNameVisibility" << QJsonValue(true);
        QTest::newRow("lyric colour") << 3 << "staff" << "LyricColor"
                                      << QJsonValue(static_cast<int32_t>(QColor("#123456").rgba()));
        QTest::newRow("left hand's colour") << 4 << "piano" << "LeftHandColor" << QJsonValue("#2040ff");
        QTest::newRow("note size") << 5 << "staff" << "NoteSize" << QJsonValue(46);
        QTest::newRow("count-in click volume") << 6 << "countIn" << "Volume" << QJsonValue(90);
        QTest::newRow("cursor colour") << 7 << "staff" << "TickColor"
                                       << QJsonValue(static_cast<int32_t>(QColor("#2040ff").rgba()));
    }
    void settingsAreOnDiskOnceTheirBurstPauses() {
        QFETCH(int, change);
        QFETCH(QString, object);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        TestHome home;
        PstMgr mgr;
        const QRgb leftHand = PianoSetting::instance()->handColor(1);
        switch (change) {
            case 0: mgr.setLanguage(3); break;
            case 1: mgr.setKeyboardVisible(true); break;
            case 2: PianoSetting::instance()->setNoteNameVisible(true); break;
            case 3: mgr.setLyricColor("#123456"); break;
            case 4: PianoSetting::instance()->setHandColor(1, qRgb(0x20, 0x40, 0xff)); break;
            case 5: mgr.staffSetting().mNoteSize = 46; break;
            case 6: mgr.setCountInVolume(90); break;
            case 7: mgr.setTickColor("#2040ff"); break;
        }
        QVERIFY(settingsWritten(mgr));
        const QJsonObject file = fileObject(home.path() + "/settings/generalsetting.json");
        QCOMPARE((object.isEmpty() ? file : file.value(object).toObject()).value(key), value);
        PianoSetting::instance()->setNoteNameVisible(false);
        PianoSetting::instance()->setKeyboardVisible(false);
        PianoSetting::instance()->setHandColor(1, leftHand);
    }

    // A drag of the master volume, a step at each turn of the event loop: the file is written
    // once the drag pauses, not at every step, and holds the last step.
    void aBurstOfSliderStepsIsWrittenOnce() {
        TestHome home;
        PstMgr mgr;
        QVERIFY(settingsWritten(mgr));
        const int watch = inotify_init1(IN_NONBLOCK);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(home.path() + "/settings").constData(),
                                  IN_MOVED_TO | IN_CREATE) >= 0);
        const int writesBefore = mgr.settingsWrites();
        for (int step = 0; step < 400; ++step) {
            mgr.setMasterVolume(step % 101);
            turnEventLoop();
        }
        QVERIFY(settingsWritten(mgr));
        const int placed = placings(watch, "generalsetting.json");
        close(watch);
        QVERIFY2(placed >= 1 && placed <= 3, qPrintable(QString("written %1 times").arg(placed)));
        QCOMPARE(mgr.settingsWrites() - writesBefore, placed);
        const QJsonObject audio = fileObject(home.path() + "/settings/generalsetting.json").value("audio").toObject();
        QCOMPARE(mgr.getMasterVolume(), 399 % 101);
        QCOMPARE(audio.value("MasterVolume").toInt(-1), AudioSetting::instance()->mMasterVolume);
        AudioSetting::instance()->mMasterVolume = 80;
    }

    void theLoginIsOnDiskAfterTheTurnOfItsChange() {
        TestHome home;
        PstMgr mgr;
        UserInfo account;
        account.f_uid = "u-77";
        account.f_usr1 = "demo@lumetto.test";
        UserSession::instance()->setAccount(account);
        turnEventLoop();
        const QJsonObject user = fileObject(home.path() + "/users/user.json").value("user").toObject();
        QCOMPARE(user.value("f_uid").toString(), QString("u-77"));
        QCOMPARE(QFileInfo(home.path() + "/users/user.json").permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    // A folder where nothing can be written: the first failed write is told, the next ones are
    // not told again, and once the folder takes files the change is written.
    void aFailedWriteIsToldOnce() {
        TestHome home;
        PstMgr mgr;
        std::unique_ptr<QObject> page = makeMainPage(engine_);
        mgr.setMainObject(page.get());
        const QString folder = home.path() + "/settings";
        QDir(folder).removeRecursively();
        writeFile(folder, "not a folder");
        mgr.setLanguage(3);
        QVERIFY(settingsWritten(mgr));
        QCOMPARE(page->property("mustNotice").toInt(), 1);
        const QString notice = page->property("noticeString").toString();
        QVERIFY2(notice.startsWith(QString::fromUtf8("Impossible d'enregistrer les réglages dans ") + folder +
                                   "/generalsetting.json ("),
                 qPrintable(notice));
        mgr.setLanguage(0);
        QVERIFY(settingsWritten(mgr));
        mgr.addAlbum("Jazz");
        QCOMPARE(page->property("mustNotice").toInt(), 2);
        QVERIFY2(page->property("noticeString").toString().startsWith("Couldn't save the albums to " + folder),
                 qPrintable(page->property("noticeString").toString()));
        QFile::remove(folder);
        mgr.setLanguage(2);
        QVERIFY(settingsWritten(mgr));
        QCOMPARE(page->property("mustNotice").toInt(), 2);
        QCOMPARE(fileObject(folder + "/generalsetting.json").value("language").toInt(), 25);
    }
};

QTEST_MAIN(KeptFilesTest)
#include "kept_files_test.moc"
