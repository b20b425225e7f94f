// The HTTP client against the local web service: time-outs, errors, empty replies, redirects,
// cancelling, and waits that end by their own reply only.
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "library/download_file.h"
#include "web_test_service.h"

namespace {

const QByteArray kVersionRow = "<version>1.0.3</version>";

// Counts what a download reports.
class Receiver : public PProgressBar {
public:
    int finished = 0;
    int max = 0;
    int progress = 0;
    std::function<void()> onProgress;
    void downloadProgress(int value, int total) override {
        progress = value;
        max = total;
        if (onProgress) onProgress();
    }
    void downloadFinished() override { ++finished; }
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool waitUntilIdle(const DownloadFile& client) {
    return QTest::qWaitFor([&] { return !client.isDownloading(); }, 10000);
}

}  // namespace

class DownloadFileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WebTestService> web_;
    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        const QJsonObject catalog{
            {"version", QJsonArray{QJsonObject{{"f_typ1", "lumetto-windows"}, {"version", "1.0.3"}}}}};
        web_ = std::make_unique<WebTestService>(catalog);
        web_->addFile("files/midi_file/2200.mid", "MThd-2200");
        web_->addFile("snd/c.bin", QByteArray(3000, 'c'));
        web_->addFile("snd/big.bin", QByteArray(20000, 'b'));
        QVERIFY(web_->start());
    }
    void cleanup() { web_->service().clearFaults(); }

    void getSyncResults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("answered") << "" << 2000 << 0 << kVersionRow;
        QTest::newRow("time-out is no error") << "delay:3000" << 500 << 0 << QByteArray();
        QTest::newRow("404 keeps the body") << "status:404" << 2000 << -1 << QByteArray("keep");
        QTest::newRow("redirect is its own body") << "redirect:/elsewhere" << 2000 << 0 << QByteArray();
    }
    void getSyncResults() {
        QFETCH(QString, fault);
        QFETCH(int, timeoutMs);
        QFETCH(int, rc);
        QFETCH(QByteArray, body);
        if (!fault.isEmpty()) web_->service().setFault("version.jsp", fault);
        DownloadFile client;
        QByteArray got = "keep";
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(client.getSync(web_->page("version.jsp?f_typ1=lumetto-windows"), got, timeoutMs), rc);
        QVERIFY2(clock.elapsed() < 2500, "the wait outlasted its time-out");
        if (body == kVersionRow) QVERIFY(got.contains(body));
        else QCOMPARE(got, body);
        // The next request is answered whole, whatever became of the one before.
        web_->service().clearFaults();
        QByteArray next;
        QCOMPARE(client.getSync(web_->page("version.jsp"), next, 2000), 0);
        QVERIFY(next.contains(kVersionRow));
    }

    // Past its limit a reply fails and is reported, whether its length is announced or it
    // never ends; a waiting request can be cancelled.
    void repliesPastTheirLimit_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("rc");
        QTest::addColumn<int>("problem");
        QTest::newRow("within the limit") << "" << 0 << int(DownloadFile::Problem::None);
        QTest::newRow("announced longer") << "pad:100000" << -1 << int(DownloadFile::Problem::TooLarge);
        QTest::newRow("longer, unannounced") << "pad:100000+nolength" << -1 << int(DownloadFile::Problem::TooLarge);
        QTest::newRow("endless") << "endless" << -1 << int(DownloadFile::Problem::TooLarge);
    }
    void repliesPastTheirLimit() {
        QFETCH(QString, fault);
        QFETCH(int, rc);
        QFETCH(int, problem);
        if (!fault.isEmpty()) web_->service().setFault("version.jsp", fault);
        DownloadFile client;
        int reports = 0;
        client.setProblemReport([&reports](const QString&, DownloadFile::Problem) { ++reports; });
        QByteArray got = "keep";
        QCOMPARE(client.getSync(web_->page("version.jsp"), got, -1, 64 * 1024), rc);
        QCOMPARE(int(client.lastProblem()), problem);
        QCOMPARE(reports, rc == 0 ? 0 : 1);
        if (rc != 0) QCOMPARE(got, QByteArray("keep"));
        QCOMPARE(client.downloadFileAsync(web_->page("version.jsp"), dir_.path() + "/limited.xml", -1, 64 * 1024),
                 rc == 0 ? 1 : 0);
    }

    // A cancel ends its owner's request only, not one that began inside its wait.
    void aWaitingRequestIsCancelled() {
        web_->service().setFault("version.jsp", "hang");
        DownloadFile client;
        int owner = 0;
        int innerResult = 99;
        QByteArray inner;
        QTimer::singleShot(100, &client, [&] {
            QVERIFY(client.syncWaiting());
            QTimer::singleShot(100, &client, [&client, &owner] { client.cancelSync(&owner); });
            innerResult = client.getSync(web_->page("midi_file.jsp?f_num1=2200"), inner, 3000);
        });
        QByteArray got = "keep";
        QCOMPARE(client.getSync(web_->page("version.jsp"), got, -1, DownloadFile::kPageReplyLimit, &owner), -1);
        QCOMPARE(client.lastProblem(), DownloadFile::Problem::Cancelled);
        QCOMPARE(got, QByteArray("keep"));
        QCOMPARE(innerResult, 0);
        QCOMPARE(inner, QByteArray("MThd-2200"));
        QVERIFY(!client.syncWaiting());
    }

    void downloadFileAsyncResults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<bool>("twoArguments");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("served") << "" << false << false << 1 << QByteArray("MThd-2200");
        QTest::newRow("empty body") << "empty" << false << false << 0 << QByteArray();
        QTest::newRow("closed port") << "" << true << false << 0 << QByteArray();
        QTest::newRow("404") << "status:404" << false << false << 0 << QByteArray();
        QTest::newRow("time-out") << "delay:3000" << false << false << 0 << QByteArray();
        QTest::newRow("no time-out without one") << "delay:1500" << false << true << 1 << QByteArray("MThd-2200");
    }
    void downloadFileAsyncResults() {
        QFETCH(QString, fault);
        QFETCH(bool, closedPort);
        QFETCH(bool, twoArguments);
        QFETCH(int, rc);
        QFETCH(QByteArray, contents);
        if (!fault.isEmpty()) web_->service().setFault("midi_file.jsp", fault);
        const QString target = dir_.path() + "/song.mid";
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        const QString root = closedPort ? WebTestService::closedRoot() : web_->root();
        const QString url = root + "user/piano/_xml/midi_file.jsp?f_num1=2200";
        DownloadFile client;
        QCOMPARE(twoArguments ? client.downloadFileAsync(url, target) : client.downloadFileAsync(url, target, 500), rc);
        QCOMPARE(readFile(target), contents);
    }

    void downloadFileFollowsARedirectIntoTheFirstName() {
        web_->service().setFault("_snd_src/_files/a b.bin", "redirect:/_snd_src/_files/c.bin");
        DownloadFile client;
        Receiver receiver;
        client.setProgressBar(&receiver);
        client.downloadFile(web_->root() + "_snd_src/_files/a%20b.bin", dir_.path());
        QVERIFY(waitUntilIdle(client));
        QCOMPARE(readFile(dir_.path() + "/a b.bin"), QByteArray(3000, 'c'));
        QTRY_COMPARE(receiver.finished, 2);
        QCOMPARE(receiver.max, 3000);
    }

    void downloadFileGivesUpOnARedirectLoop() {
        web_->service().setFault("_snd_src/_files/loop.bin", "redirect:/_snd_src/_files/loop.bin");
        DownloadFile client;
        Receiver receiver;
        client.setProgressBar(&receiver);
        client.downloadFile(web_->root() + "_snd_src/_files/loop.bin", dir_.path());
        QVERIFY(waitUntilIdle(client));
        QTRY_COMPARE(receiver.finished, DownloadFile::kMaxRedirects + 1);
        QVERIFY(!QFileInfo::exists(dir_.path() + "/loop.bin"));
    }

    void downloadFileWithoutANameDoesNothing() {
        DownloadFile client;
        Receiver receiver;
        client.setProgressBar(&receiver);
        client.downloadFile(web_->root() + "_snd_src/_files/", dir_.path());
        QVERIFY(!client.isDownloading());
        QCOMPARE(receiver.finished, 0);
    }

    void cancelKeepsThePartialFile() {
        web_->service().setFault("_snd_src/_files/big.bin", "trickle:1000:30");
        DownloadFile client;
        Receiver receiver;
        receiver.onProgress = [&] {
            if (receiver.progress > 0) client.cancelDownload();
        };
        client.setProgressBar(&receiver);
        client.downloadFile(web_->root() + "_snd_src/_files/big.bin", dir_.path());
        QVERIFY(waitUntilIdle(client));
        QTRY_COMPARE(receiver.finished, 1);
        const qint64 size = QFileInfo(dir_.path() + "/big.bin").size();
        QVERIFY2(size > 0 && size < 20000, qPrintable(QString::number(size)));
    }

    void abortedSearchGivesMinusOne() {
        web_->service().setFault("midi.jsp", "hang");
        DownloadFile client;
        QTimer::singleShot(200, &client, [&] { client.abortSearchLoop(); });
        QByteArray body = "keep";
        QCOMPARE(client.getWithoutTimeout(web_->page("midi.jsp?pt=11115"), body), -1);
        QCOMPARE(body, QByteArray("keep"));
    }

    void searchOnAClosedPortGivesAnEmptyBody() {
        DownloadFile client;
        QByteArray body = "keep";
        QCOMPARE(client.getWithoutTimeout(WebTestService::closedRoot() + "user/piano/_xml/midi.jsp", body), 0);
        QCOMPARE(body, QByteArray());
    }

    void aSearchStartedInsideASearchCancelsTheOuterOne() {
        web_->service().setFault("midi.jsp", "hang");
        DownloadFile client;
        int inner = 99;
        QByteArray innerBody;
        QTimer::singleShot(200, &client, [&] {
            client.abortSearchLoop();
            inner = client.getWithoutTimeout(web_->page("version.jsp"), innerBody);
        });
        QByteArray outerBody;
        QCOMPARE(client.getWithoutTimeout(web_->page("midi.jsp?pt=11115"), outerBody), -1);
        QCOMPARE(inner, 0);
        QVERIFY(innerBody.contains(kVersionRow));
    }
};

QTEST_MAIN(DownloadFileTest)
#include "download_file_test.moc"
