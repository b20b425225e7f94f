// What the user is told about the program's files: a file that cannot be read at start-up is
// moved aside to ".bak" with a notice, the saves at exit that fail are named in one message box,
// and notices raised before the main page wait for it.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include "library/play_list_model.h"
#include "shell/pstmgr.h"
#include "base/json_file.h"
#include "file_size_limit.h"
#include "library/user_session.h"
#include "sonteq.h"
#include "sound_test_support.h"
#include "test_files.h"
#include "test_home.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

// A folder turned into a plain file: nothing can be written in it, also not by root.
void blockFolder(const QString& folder) {
    QDir(folder).removeRecursively();
    writeFile(folder, "not a folder");
}

// The main page's notice properties, as main.qml has them.
std::unique_ptr<QObject> makeMainPage(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nQtObject { property string noticeString; property int mustNotice: 0 }",
                      QUrl());
    return std::unique_ptr<QObject>(component.create());
}

}  // namespace

class SaveFailuresTest : public QObject {
    Q_OBJECT
private:
    QQmlEngine engine_;

private slots:
    void init() {
        startSoundTest();
        UserSession::destroyInstance();
    }
    void cleanup() { SQ_Terminate(); }

    // Each file that the start reads: a broken one is moved aside before the exit writes the
    // file again, and the page, once there, says where it went. The album file is copied and
    // stays as it is, its pictures with it, until the albums change.
    void anUnreadableFileIsKeptAsBakWithANotice_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("left");
        QTest::newRow("settings") << "settings/generalsetting.json" << QByteArray("{\"intro\": 3, \"audio\": {") << false;
        QTest::newRow("user") << "users/user.json" << QByteArray("[\"user\"]") << false;
        QTest::newRow("albums") << "settings/album.json" << QByteArray("Album: none") << true;
        QTest::newRow("recent songs") << "settings/playlist.json" << QByteArray("{\"Songs\": []}") << false;
    }
    void anUnreadableFileIsKeptAsBakWithANotice() {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(bool, left);
        TestHome home;
        const QString path = home.path() + "/" + file;
        writeFile(path, text);
        auto mgr = std::make_unique<PstMgr>();
        QCOMPARE(readFile(path + ".bak"), text);
        QCOMPARE(readFile(path), left ? text : QByteArray());

        std::unique_ptr<QObject> page = makeMainPage(engine_);
        mgr->setMainObject(page.get());
        QCOMPARE(page->property("mustNotice").toInt(), 1);
        const QString notice = page->property("noticeString").toString();
        QVERIFY2(notice.contains(path + " could not be read") && notice.contains("kept as " + path + ".bak"),
                 qPrintable(notice));

        if (left) QVERIFY2(notice.contains("stay as they are until you change the albums"), qPrintable(notice));

        mgr.reset();
        QCOMPARE(QJsonDocument::fromJson(readFile(path)).isObject(), !left);
        QCOMPARE(readFile(path + ".bak"), text);
        QVERIFY(shownBoxes().empty());
    }

    // A first start reads no file and tells nothing.
    void aFreshDataFolderRaisesNoNotice() {
        TestHome home;
        auto mgr = std::make_unique<PstMgr>();
        std::unique_ptr<QObject> page = makeMainPage(engine_);
        mgr->setMainObject(page.get());
        QCOMPARE(page->property("mustNotice").toInt(), 0);
        mgr.reset();
        QVERIFY(shownBoxes().empty());
        QCOMPARE(QDir(home.path() + "/settings").entryList({"*.bak"}, QDir::Files), QStringList());
    }

    void noticesBeforeThePageWaitForItAndShowOnce() {
        TestHome home;
        auto mgr = std::make_unique<PstMgr>();
        mgr->showNotice("first");
        mgr->showNotice("second");
        mgr->showNotice("first");
        std::unique_ptr<QObject> page = makeMainPage(engine_);
        mgr->setMainObject(page.get());
        QCOMPARE(page->property("mustNotice").toInt(), 1);
        QCOMPARE(page->property("noticeString").toString(), QString("first\n\nsecond"));
        mgr->showNotice("third");
        QCOMPARE(page->property("mustNotice").toInt(), 2);
        QCOMPARE(page->property("noticeString").toString(), QString("third"));
        // A page made again shows nothing old.
        std::unique_ptr<QObject> again = makeMainPage(engine_);
        mgr->setMainObject(again.get());
        QCOMPARE(again->property("mustNotice").toInt(), 0);
    }

    // Nothing can be written in the data folder's "settings" and "users" folders: the exit names
    // every file it could not write, where, and why, in the user's language, in one box.
    void failedSavesAtExitAreNamedInOneBox_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("what");
        QTest::newRow("English") << 0 << "Not saved"
                                 << QStringList{"Couldn't save the login to ", "Couldn't save the settings to ",
                                                "Couldn't save the recent songs to ", "Couldn't save the albums to "};
        QTest::newRow("French") << 3 << QString::fromUtf8("Non enregistré")
                                << QStringList{QString::fromUtf8("Impossible d'enregistrer la connexion dans "),
                                               QString::fromUtf8("Impossible d'enregistrer les réglages dans "),
                                               QString::fromUtf8("Impossible d'enregistrer les morceaux récents dans "),
                                               QString::fromUtf8("Impossible d'enregistrer les albums dans ")};
    }
    void failedSavesAtExitAreNamedInOneBox() {
        QFETCH(int, language);
        QFETCH(QStringList, what);
        TestHome home;
        auto mgr = std::make_unique<PstMgr>();
        mgr->setLanguage(language);
        blockFolder(home.path() + "/settings");
        blockFolder(home.path() + "/users");
        mgr.reset();
        QCOMPARE(shownBoxes().size(), size_t{1});
        QTEST(shownBoxes()[0].first, "title");
        const QStringList lines = shownBoxes()[0].second.split("\n\n");
        const QStringList files = {"/users/user.json", "/settings/generalsetting.json", "/settings/playlist.json",
                                   "/settings/album.json"};
        QCOMPARE(lines.size(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            QVERIFY2(lines[i].startsWith(what[i] + home.path() + files[i] + " ("), qPrintable(lines[i]));
            QVERIFY2(lines[i].endsWith(").") && lines[i].size() > (what[i] + home.path() + files[i]).size() + 4,
                     qPrintable(lines[i]));
        }
    }

    // The album picture folder is made with its parents on a fresh data folder; a picture that
    // cannot be written is told with its path.
    void albumPictures_data() {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("fresh data folder") << false;
        QTest::newRow("picture folder blocked") << true;
    }
    void albumPictures() {
        QFETCH(bool, blocked);
        TestHome home;
        const QString source = home.path() + "/pic.png";
        QImage image(300, 400, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(source, "PNG"));
        auto mgr = std::make_unique<PstMgr>();
        std::unique_ptr<QObject> page = makeMainPage(engine_);
        mgr->setMainObject(page.get());
        // A first run has no "settings" folder until its exit.
        QDir(home.path() + "/settings").removeRecursively();
        if (blocked) blockFolder(home.path() + "/settings/AlbumImage");
        mgr->addAlbum("Jazz");
        mgr->selectAlbum("Jazz", true);
        mgr->changeAlbumPicture(QUrl::fromLocalFile(source).toString());
        const QString picture = home.path() + "/settings/AlbumImage/Jazz.png";
        if (!blocked) {
            QTRY_COMPARE_WITH_TIMEOUT(mgr->getAlbumImagePath("Jazz"), QUrl::fromLocalFile(picture).toString(), kCeilingMs);
            QCOMPARE(QImage(picture).width(), 225);
            QCOMPARE(page->property("mustNotice").toInt(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(page->property("mustNotice").toInt(), 1, kCeilingMs);
            const QString notice = page->property("noticeString").toString();
            QVERIFY2(notice.startsWith("Couldn't save the album picture to " + picture + " ("), qPrintable(notice));
        }
        mgr.reset();
        QVERIFY(shownBoxes().empty());
    }

    // A disk that fills up while a file is written: the notice gives the system's reason, and
    // the file that was there stays. The albums are some 10 KB of text; the album picture, of
    // noise, far more than the 64 KB that fit.
    void aSaveCutShortNamesTheSystemsReason_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("bytesThatFit");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("notices");
        QTest::newRow("albums") << "settings/album.json" << 16 << "the albums" << 3;
        QTest::newRow("album picture") << "settings/AlbumImage/Jazz.png" << 64 * 1024 << "the album picture" << 1;
    }
    void aSaveCutShortNamesTheSystemsReason() {
        QFETCH(QString, file);
        QFETCH(int, bytesThatFit);
        QFETCH(QString, what);
        QFETCH(int, notices);
        TestHome home;
        const QString source = home.path() + "/pic.png";
        QImage noise(300, 400, QImage::Format_RGB32);
        std::mt19937 random(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random() | 0xff000000u);
        QVERIFY(noise.save(source, "PNG"));
        const QString path = home.path() + "/" + file;
        // No albums, in the file's own form; the picture file gets the same bytes, as the
        // picture of an album Jazz (a file of no album would go at start).
        const QByteArray before = "{\"Album\": []}";
        writeFile(path, before);
        if (file.endsWith(".png"))
            writeFile(home.path() + "/settings/album.json", R"({"Album": [{"name": "Jazz", "ext": "png", "Song": []}]})");
        auto mgr = std::make_unique<PstMgr>();
        std::unique_ptr<QObject> page = makeMainPage(engine_);
        mgr->setMainObject(page.get());
        {
            const FileSizeLimit full(static_cast<rlim_t>(bytesThatFit));
            mgr->addAlbum("Jazz");
            mgr->selectAlbum("Jazz", true);
            mgr->changeAlbumPicture(QUrl::fromLocalFile(source).toString());
            // The picture is written once it is made, off the window's thread.
            QTRY_COMPARE_WITH_TIMEOUT(page->property("mustNotice").toInt(), notices, kCeilingMs);
        }
        const QString notice = page->property("noticeString").toString();
        QCOMPARE(notice, "Couldn't save " + what + " to " + path + " (" + QString::fromLocal8Bit(std::strerror(EFBIG)) +
                             ").");
        QCOMPARE(readFile(path), before);
        mgr.reset();
    }
};

QTEST_MAIN(SaveFailuresTest)
#include "save_failures_test.moc"
