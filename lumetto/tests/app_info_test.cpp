// The About page's texts and the intro carousel against the local web service, and links
// opening through the desktop's URL handler.
#include <QDesktopServices>
#include <QJsonArray>
#include <QtTest>

#include "library/app_info.h"
#include "library/download_file.h"
#include "library/intro_list.h"
#include "shell/pstmgr.h"
#include "test_home.h"
#include "web_test_service.h"

namespace {

// IntroList puts this in front of a record number to name a picture, so record 4 is expected as
// the prefix followed by "4".
const QString kPrefix = "http://pictures.test/intro_file.jsp?f_num1=";

// The expectations below tie the columns to getters: f_num1 names the image, f_num2 comes back
// from centerVisibleTime() in milliseconds, so 5 reads as 5000, and f_tit1 is the site behind the
// picture.
QJsonObject picture(int number, int seconds, const QString& link = QString()) {
    return QJsonObject{{"f_typ1", "piano-android"}, {"f_del", "1"},      {"f_num1", QString::number(number)},
                       {"f_num2", QString::number(seconds)}, {"f_file1", QString("p%1.png").arg(number)},
                       {"f_tit1", link}};
}

// IntroList takes this row as the message, not as a picture: it fills text(), textColor() and
// textTime() but adds nothing to count(). The colour is stored without "#", and the 3 stays 3 in
// textTime(), whereas a picture's seconds are multiplied by 1000.
QJsonObject textRow() {
    return QJsonObject{{"f_typ1", "piano-android"}, {"f_del", "1"}, {"f_num1", "6"},
                       {"f_num2", "3"},             {"f_ctt1", "Hello"}, {"f_tit2", "ff0000"}};
}

QJsonObject intro(const QJsonArray& rows) { return QJsonObject{{"intro", rows}}; }

// f_sbj1 holds the value that AppInfo sends as kkey2. The other columns map to getters by
// position: f_tit1 to f_tit3 are name, address and phone number, f_cod1 to f_cod3 are email,
// website and version.
const QJsonObject kAbout{{"f_typ1", "piano-android"}, {"f_sbj1", "Application Information"}, {"f_tit1", "Lumetto"},
                         {"f_tit2", "1 Road"}, {"f_tit3", "+1 23"}, {"f_cod1", "a@b.test"}, {"f_cod2", "b.test"},
                         {"f_cod3", "1.2.3"}};

// Counts the calls of one page, failed ones included. The slash put in front makes the whole file
// name match, so a page whose name merely ends in the same letters is not counted.
int requestsTo(WebTestService& web, const QString& page) {
    int n = 0;
    for (const QJsonObject& entry : web.service().requests())
        if (entry.value("path").toString().endsWith("/" + page)) ++n;
    return n;
}

// Takes the links that would go to the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Must stay a slot taking one QUrl, because QDesktopServices calls it by its name, given as
    // the text "open".
    void open(const QUrl& url) { opened << url; }
};

}  // namespace

// Each test starts its own service and builds its own objects against it, so no rows or request
// counts carry over. Only the environment variable and the URL handler are process-wide and have
// to be taken back.
class AppInfoTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and data row, also after a failed one, so a root
    // set by one test cannot lead a later one to a service that has stopped.
    void cleanup() { qunsetenv("LUMETTO_SERVICE_ROOT"); }

    void introRowsFillTheCarousel() {
        // Newest first: the service orders by record number, descending.
        WebTestService web(intro({picture(1, 5, "one.test"), picture(2, 2), textRow(), picture(3, 4), picture(4, 1)}));
        QVERIFY(web.start());
        DownloadFile client;
        IntroList list(&client, web.root(), kPrefix);
        QCOMPARE(list.textColor(), QColor("white"));
        list.load();
        QCOMPARE(list.count(), 4);
        QCOMPARE(list.text(), QString("Hello"));
        QCOMPARE(list.textColor(), QColor("#ff0000"));
        QCOMPARE(list.textTime(), 3);
        // Sorted by number, descending, the rows arrive as 6, 4, 3, 2, 1. Row 6 is the text, so
        // index 0 is picture 4 and index 3 is picture 1.
        QCOMPARE(list.centerImage(0), kPrefix + "4");
        QCOMPARE(list.centerVisibleTime(0), 1000);
        QCOMPARE(list.centerWebSite(3), QString("one.test"));
        QCOMPARE(list.centerVisibleTime(3), 5000);
        QCOMPARE(requestsTo(web, "intro.jsp"), 1);
        const QJsonObject sent = web.service().requests().at(0).value("params").toObject();
        QCOMPARE(sent.value("korder").toString(), QString("a1.f_num1"));
        QCOMPARE(sent.value("kdesc").toString(), QString("desc"));

        // A second load appends to the list instead of replacing it, hence 4 + 4 pictures.
        list.load();
        QCOMPARE(list.count(), 8);
    }

    // The three pictures are held as 3, 2, 1. The centre shows index step modulo 3, the left slot
    // the one before it and the right slot the one after, both wrapping round: step 0 gives
    // indexes 2, 0, 1, which are pictures 1, 3, 2.
    void slotsTurnWithTheStep_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("shown");  // left, centre, right
        QTest::newRow("start") << 0 << QStringList{"1", "3", "2"};
        QTest::newRow("one step") << 1 << QStringList{"3", "2", "1"};
        QTest::newRow("a whole turn") << 3 << QStringList{"1", "3", "2"};
        // INT_MAX modulo 3 is 1, so this equals one step. Adding 1 for the right slot before
        // reducing would overflow an int.
        QTest::newRow("largest step") << INT_MAX << QStringList{"3", "2", "1"};
        // In C++ -1 % 3 is -1, so the remainder has to be lifted into 0 to 2: the centre is index
        // 2, picture 1.
        QTest::newRow("negative step") << -1 << QStringList{"2", "1", "3"};
    }
    void slotsTurnWithTheStep() {
        QFETCH(int, step);
        QFETCH(QStringList, shown);
        WebTestService web(intro({picture(1, 1), picture(2, 2), picture(3, 3)}));
        QVERIFY(web.start());
        DownloadFile client;
        IntroList list(&client, web.root(), kPrefix);
        list.load();
        QCOMPARE(list.count(), 3);
        QCOMPARE((QStringList{list.leftImage(step), list.centerImage(step), list.rightImage(step)}),
                 (QStringList{kPrefix + shown.at(0), kPrefix + shown.at(1), kPrefix + shown.at(2)}));
    }

    // Before a load, with only the text row, or with an answer too late, there is no picture.
    void noPictures_data() {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("count");
        // A count of -1 means that no row was read, whether the listing was empty or the request
        // failed; 0 means that rows came but held no picture.
        QTest::newRow("nothing listed") << QJsonArray{} << "" << -1;
        QTest::newRow("only the text row") << QJsonArray{textRow()} << "" << 0;
        QTest::newRow("reply after the time-out") << QJsonArray{picture(1, 5)} << "delay:1500" << -1;
        QTest::newRow("no XML") << QJsonArray{picture(1, 5)} << "garbage" << -1;
    }
    void noPictures() {
        QFETCH(QJsonArray, rows);
        QFETCH(QString, fault);
        QFETCH(int, count);
        WebTestService web(intro(rows));
        QVERIFY(web.start());
        if (!fault.isEmpty()) web.service().setFault("intro.jsp", fault);
        DownloadFile client;
        IntroList list(&client, web.root(), kPrefix);
        list.load();
        QCOMPARE(list.count(), count);
        // With a count of 0 or -1 there is nothing to take a remainder by, so every slot must
        // answer with its empty value before any index is worked out.
        for (int step : {0, 1, -7}) {
            QCOMPARE(list.leftImage(step), QString());
            QCOMPARE(list.centerImage(step), QString());
            QCOMPARE(list.rightImage(step), QString());
            QCOMPARE(list.centerWebSite(step), QString());
            QCOMPARE(list.centerVisibleTime(step), -1);
        }
    }

    void aboutTextsOnceLoaded() {
        WebTestService web(QJsonObject{{"about", QJsonArray{kAbout}}});
        QVERIFY(web.start());
        DownloadFile client;
        AppInfo info(&client, web.root());
        QVERIFY(!info.isLoaded());
        info.load();
        QVERIFY(info.isLoaded());
        QCOMPARE((QStringList{info.appName(), info.adminAddress(), info.adminPhoneNum(), info.adminEmail(),
                              info.adminWebsite(), info.appVersion()}),
                 (QStringList{"Lumetto", "1 Road", "+1 23", "a@b.test", "b.test", "1.2.3"}));
        const QJsonObject sent = web.service().requests().at(0).value("params").toObject();
        QCOMPARE(sent.value("kkey2").toString(), QString("Application Information"));
    }

    // A failed load leaves the object unloaded with empty texts, and it is not remembered: the
    // next load() asks the service again. Two requests in total also show that the first load()
    // did not retry by itself.
    void aboutFailureAsksAgain() {
        WebTestService web(QJsonObject{{"about", QJsonArray{kAbout}}});
        QVERIFY(web.start());
        web.service().setFault("about.jsp", "status:500");
        DownloadFile client;
        AppInfo info(&client, web.root());
        info.load();
        QVERIFY(!info.isLoaded());
        QCOMPARE(info.appName(), QString());
        web.service().clearFaults();
        info.load();
        QVERIFY(info.isLoaded());
        QCOMPARE(requestsTo(web, "about.jsp"), 2);
    }

    // The manager's carousel follows its step count; links go to the desktop's handler.
    void managerCarouselAndLinks() {
        WebTestService web(intro({picture(1, 1, "one.test"), picture(2, 2, "two.test")}));
        QVERIFY(web.start());
        TestHome home;
        // Set before PstMgr is constructed, so that the manager finds the local service from its
        // start.
        qputenv("LUMETTO_SERVICE_ROOT", web.root().toUtf8());
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("http", &catcher, "open");
        {
            PstMgr mgr;
            const QString prefix = web.root() + "user/piano/_xml/intro_file.jsp?f_num1=";
            // The starting index is not taken to be 0; the checks are relative to it, and either
            // picture may be in the centre first.
            const int first = mgr.introIndex();
            const QString centre = mgr.getIntroCenterImageNum();
            QVERIFY(centre == prefix + "1" || centre == prefix + "2");
            mgr.increaseIntroImageIdx();
            QCOMPARE(mgr.introIndex(), first + 1);
            // One step moves the centre picture to the left slot.
            QCOMPARE(mgr.getIntroLeftImageNum(), centre);
            QCOMPARE(mgr.makeIntroImagePath("9"), prefix + "9");
            // The rows hold bare host names, so the scheme is added here; it also selects the
            // handler registered for "http".
            mgr.openWebSite("http://" + mgr.getIntroCenterImageWebSite());
            // An empty address must not reach the handler, which is why just one URL is expected
            // below.
            mgr.openWebSite(QString());
            QCOMPARE(mgr.getAlbumAddBtnCaption("x", "1", "2", true), QString("[ + ]"));
            QCOMPARE(mgr.getAlbumAddBtnCaption("", "", "", false), QString("[ - ]"));
        }
        // The registration outlives this function but the catcher does not, so it is removed
        // first.
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(catcher.opened.size(), 1);
        QVERIFY(catcher.opened.at(0) == QUrl("http://one.test") || catcher.opened.at(0) == QUrl("http://two.test"));
    }
};

QTEST_MAIN(AppInfoTest)
#include "app_info_test.moc"
