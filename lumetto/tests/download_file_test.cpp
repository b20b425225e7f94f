// The HTTP client against the local web service: time-outs and time limits, errors, empty
// replies, redirects, cancelling, waits that end by their own reply only, and transfers whose
// memory follows the disk.
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "library/download_file.h"
#include "library/redirect_rule.h"
#include "shell/update_check.h"
#include "tls_test_server.h"
#include "web_test_service.h"

namespace {

// The row that the version page gives for the catalog set up in initTestCase(); the two must name
// the same version.
const QByteArray kVersionRow = "<version>1.0.3</version>";
// A time-out or a wait that an answer of the local service comes well within, however busy the
// machine; and a delay that no short time-out reaches.
constexpr int kCeilingMs = 120000;
// As long as kCeilingMs, so rows that use it need a short time-out of their own, such as 500 ms,
// to end early.
const QString kNoAnswerSoon = QStringLiteral("delay:120000");

// Counts what a download reports.
class Receiver : public PProgressBar {
public:
    // Counts replies rather than downloads: a followed redirect adds one for each hop.
    int finished = 0;
    qint64 max = 0;
    qint64 progress = 0;
    std::function<void()> onProgress;
    void downloadProgress(qint64 value, qint64 total) override {
        progress = value;
        max = total;
        if (onProgress) onProgress();
    }
    void downloadFinished() override { ++finished; }
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    // The marker keeps a file that is not there apart from an empty one. Several tests below
    // depend on the difference, because some failures remove the target and others leave it empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The wait runs the event loop, which the transfer needs to move on. False means that the client
// was still busy when the ceiling was reached.
bool waitUntilIdle(const DownloadFile& client) {
    return QTest::qWaitFor([&] { return !client.isDownloading(); }, kCeilingMs);
}

}  // namespace

class DownloadFileTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WebTestService> web_;
    // Shared by all tests of the class, so a file left by one is seen by the next. Tests use
    // different names or remove what they wrote.
    QTemporaryDir dir_;

private slots:
    // Runs once: the service and its files serve the whole class, and faults are what the single
    // tests change.
    void initTestCase() {
        const QJsonObject catalog{
            {"version", QJsonArray{QJsonObject{{"f_typ1", "lumetto-windows"}, {"version", "1.0.3"}}}}};
        web_ = std::make_unique<WebTestService>(catalog);
        web_->addFile("files/midi_file/2200.mid", "MThd-2200");
        // The sizes matter to later checks: a completed download of c.bin reports 3000 bytes, and
        // a cancelled one of big.bin must stay below 20000.
        web_->addFile("snd/c.bin", QByteArray(3000, 'c'));
        web_->addFile("snd/big.bin", QByteArray(20000, 'b'));
        QVERIFY(web_->start());
    }
    // Runs after each data row too, so that a fault set for one row cannot reach the next.
    void cleanup() { web_->service().clearFaults(); }

    // The return code and the body have to be read together. A time-out gives 0 with an emptied
    // body, an HTTP error gives -1 and leaves the caller's body alone, and a redirect is not
    // followed: it gives 0 and its own empty body.
    void getSyncResults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("answered") << "" << kCeilingMs << 0 << kVersionRow;
        QTest::newRow("time-out is no error") << kNoAnswerSoon << 500 << 0 << QByteArray();
        QTest::newRow("404 keeps the body") << "status:404" << kCeilingMs << -1 << QByteArray("keep");
        QTest::newRow("redirect is its own body") << "redirect:/elsewhere" << kCeilingMs << 0 << QByteArray();
    }
    void getSyncResults() {
        QFETCH(QString, fault);
        QFETCH(int, timeoutMs);
        QFETCH(int, rc);
        QFETCH(QByteArray, body);
        if (!fault.isEmpty()) web_->service().setFault("version.jsp", fault);
        DownloadFile client;
        // A starting value that no reply contains, which shows whether the call wrote to the
        // buffer or left it as it was.
        QByteArray got = "keep";
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(client.getSync(web_->page("version.jsp?f_typ1=lumetto-windows"), got, timeoutMs), rc);
        // A quarter of the ceiling is 30 s: ample for the 500 ms time-out on a busy machine, yet
        // far short of the 120 s that the delayed answer takes.
        QVERIFY2(clock.elapsed() < kCeilingMs / 4, "the wait outlasted its time-out");
        // The page holds more than the version row, so the answered case looks for the row and the
        // others compare the whole body.
        if (body == kVersionRow) QVERIFY(got.contains(body));
        else QCOMPARE(got, body);
        // The next request is answered whole, whatever became of the one before.
        web_->service().clearFaults();
        QByteArray next;
        QCOMPARE(client.getSync(web_->page("version.jsp"), next, kCeilingMs), 0);
        QVERIFY(next.contains(kVersionRow));
    }

    // Past its limit a reply fails and is reported, whether its length is announced or it
    // never ends; a waiting request can be cancelled.
    void repliesPastTheirLimit_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("rc");
        QTest::addColumn<int>("problem");
        const qint64 small = 64 * 1024;
        QTest::newRow("within the limit") << "" << small << 0 << int(DownloadFile::Problem::None);
        QTest::newRow("announced longer") << "pad:100000" << small << -1 << int(DownloadFile::Problem::TooLarge);
        QTest::newRow("longer, unannounced") << "pad:100000+nolength" << small << -1
                                             << int(DownloadFile::Problem::TooLarge);
        QTest::newRow("endless") << "endless" << small << -1 << int(DownloadFile::Problem::TooLarge);
        // Far more than the network thread buffers.
        QTest::newRow("endless, a page's limit") << "endless" << DownloadFile::kPageReplyLimit << -1
                                                 << int(DownloadFile::Problem::TooLarge);
    }
    void repliesPastTheirLimit() {
        QFETCH(QString, fault);
        QFETCH(qint64, limit);
        QFETCH(int, rc);
        QFETCH(int, problem);
        if (!fault.isEmpty()) web_->service().setFault("version.jsp", fault);
        DownloadFile client;
        int reports = 0;
        client.setProblemReport([&reports](const QString&, DownloadFile::Problem, int) { ++reports; });
        QByteArray got = "keep";
        // The time-out of -1 means none, so in the endless rows it is the size limit that has to
        // end the wait.
        QCOMPARE(client.getSync(web_->page("version.jsp"), got, -1, limit), rc);
        QCOMPARE(int(client.lastProblem()), problem);
        // Must stand before the second request below, which goes through the same client and could
        // add a report of its own.
        QCOMPARE(reports, rc == 0 ? 0 : 1);
        if (rc != 0) QCOMPARE(got, QByteArray("keep"));
        // The same limit holds for a reply that goes to a file. Mind the other convention:
        // downloadFileAsync() gives 1 for success and 0 for failure, where getSync() gives 0 and
        // -1.
        QCOMPARE(client.downloadFileAsync(web_->page("version.jsp"), dir_.path() + "/limited.xml", -1, limit),
                 rc == 0 ? 1 : 0);
    }

    // A body that comes in many reads takes no more room than its limit, whatever the reads.
    void aBodyTakesNoMoreRoomThanItsLimit() {
        const qint64 limit = 5000000;
        web_->service().setFault("version.jsp", "pad:4300000+nolength");
        DownloadFile client;
        QByteArray got;
        QCOMPARE(client.getSync(web_->page("version.jsp"), got, -1, limit), 0);
        // Makes sure that the body was long enough to pass the last doubling step, without which
        // the capacity check would say little.
        QVERIFY(got.size() > 4300000);
        QVERIFY2(got.capacity() <= limit, qPrintable(QString::number(got.capacity())));
    }

    // A cancel ends its owner's request only, not one that began inside its wait.
    void aWaitingRequestIsCancelled() {
        web_->service().setFault("version.jsp", "hang");
        DownloadFile client;
        // Its address names the request's owner; the value is not used. The inner request is made
        // without this owner, which is what keeps the cancel away from it.
        int owner = 0;
        // A value that no call returns, so a timer that never fired shows up as a failure.
        int innerResult = 99;
        QByteArray inner;
        QTimer::singleShot(100, &client, [&] {
            QVERIFY(client.syncWaiting());
            // The cancel has to be scheduled before the inner request, because that call blocks
            // until its reply is in.
            QTimer::singleShot(100, &client, [&client, &owner] { client.cancelSync(&owner); });
            innerResult = client.getSync(web_->page("midi_file.jsp?f_num1=2200"), inner, kCeilingMs);
        });
        QByteArray got = "keep";
        QCOMPARE(client.getSync(web_->page("version.jsp"), got, -1, DownloadFile::kPageReplyLimit, &owner), -1);
        QCOMPARE(client.lastProblem(), DownloadFile::Problem::Cancelled);
        QCOMPARE(got, QByteArray("keep"));
        QCOMPARE(innerResult, 0);
        QCOMPARE(inner, QByteArray("MThd-2200"));
        QVERIFY(!client.syncWaiting());
    }

    // Success needs a body: an empty reply gives 0 just as an error does. In the last row the
    // answer comes after 1500 ms and is still taken, as no time-out was given.
    void downloadFileAsyncResults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<int>("timeoutMs");  // 0: none given
        QTest::addColumn<int>("rc");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("served") << "" << false << kCeilingMs << 1 << QByteArray("MThd-2200");
        QTest::newRow("empty body") << "empty" << false << kCeilingMs << 0 << QByteArray();
        QTest::newRow("closed port") << "" << true << kCeilingMs << 0 << QByteArray();
        QTest::newRow("404") << "status:404" << false << kCeilingMs << 0 << QByteArray();
        QTest::newRow("time-out") << kNoAnswerSoon << false << 500 << 0 << QByteArray();
        // The 0 is a mark for the test body, which then leaves the argument out; it is not passed
        // on as a time-out.
        QTest::newRow("no time-out without one") << "delay:1500" << false << 0 << 1 << QByteArray("MThd-2200");
    }
    void downloadFileAsyncResults() {
        QFETCH(QString, fault);
        QFETCH(bool, closedPort);
        QFETCH(int, timeoutMs);
        QFETCH(int, rc);
        QFETCH(QByteArray, contents);
        if (!fault.isEmpty()) web_->service().setFault("midi_file.jsp", fault);
        const QString target = dir_.path() + "/song.mid";
        // An older file stands at the target, so the rows show that a failed download does not
        // leave the earlier song there to be taken for the new one.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        const QString root = closedPort ? WebTestService::closedRoot() : web_->root();
        const QString url = root + "user/piano/_xml/midi_file.jsp?f_num1=2200";
        DownloadFile client;
        QCOMPARE(timeoutMs == 0 ? client.downloadFileAsync(url, target) : client.downloadFileAsync(url, target, timeoutMs), rc);
        // The call has finished with the file when it returns, despite its name, so it can be read
        // at once. After a failure the file exists and is empty; it is not removed.
        QCOMPARE(readFile(target), contents);
    }

    // The file keeps the name of the address first asked for, with %20 decoded to a space, while
    // its contents come from the redirect's target.
    void downloadFileFollowsARedirectIntoTheFirstName() {
        web_->service().setFault("_snd_src/_files/a b.bin", "redirect:/_snd_src/_files/c.bin");
        DownloadFile client;
        Receiver receiver;
        client.setProgressBar(&receiver);
        client.downloadFile(web_->root() + "_snd_src/_files/a%20b.bin", dir_.path());
        QVERIFY(waitUntilIdle(client));
        QCOMPARE(readFile(dir_.path() + "/a b.bin"), QByteArray(3000, 'c'));
        // Two replies finish, the redirect and the file itself. The count is waited for because
        // the report may come after the client is idle.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.finished, 2, kCeilingMs);
        // The last total reported belongs to the file, not to the redirect before it.
        QCOMPARE(receiver.max, qint64(3000));
    }

    void downloadFileGivesUpOnARedirectLoop() {
        web_->service().setFault("_snd_src/_files/loop.bin", "redirect:/_snd_src/_files/loop.bin");
        DownloadFile client;
        Receiver receiver;
        client.setProgressBar(&receiver);
        client.downloadFile(web_->root() + "_snd_src/_files/loop.bin", dir_.path());
        QVERIFY(waitUntilIdle(client));
        // The pictures' count of redirects: one rule for every fetch.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.finished, kMaxRedirects + 1, kCeilingMs);
        // No reply in the loop brought a file, so nothing may be left under its name.
        QVERIFY(!QFileInfo::exists(dir_.path() + "/loop.bin"));
        QCOMPARE(client.transferProblem(), DownloadFile::Problem::Redirect);
    }

    // A redirect the pictures' rule refuses (here to a file of this machine) fails the download.
    void downloadFileFollowsOnlyWhatTheRedirectRuleAllows() {
        web_->service().setFault("_snd_src/_files/a.bin", "redirect:file:///etc/hostname");
        DownloadFile client;
        Receiver receiver;
        client.setProgressBar(&receiver);
        client.downloadFile(web_->root() + "_snd_src/_files/a.bin", dir_.path());
        QVERIFY(waitUntilIdle(client));
        // One finish shows that the refused target was not fetched as a second hop.
        QCOMPARE(receiver.finished, 1);
        QCOMPARE(client.transferProblem(), DownloadFile::Problem::Redirect);
        QVERIFY(!QFileInfo::exists(dir_.path() + "/a.bin"));
    }

    // An address that ends in a slash gives no file name to save under, so no request starts and
    // no finish is reported. A caller that waits for downloadFinished() would wait in vain here.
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
        // Cancels from inside the progress report, which the client has to bear while it is
        // handling data. Reports of 0 bytes are passed over, since a cancel then could leave
        // nothing to keep.
        receiver.onProgress = [&] {
            if (receiver.progress > 0) client.cancelDownload();
        };
        client.setProgressBar(&receiver);
        client.downloadFile(web_->root() + "_snd_src/_files/big.bin", dir_.path());
        QVERIFY(waitUntilIdle(client));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.finished, 1, kCeilingMs);
        const qint64 size = QFileInfo(dir_.path() + "/big.bin").size();
        // Some bytes, but not all 20000: the cancel came midway and what had arrived stays on the
        // disk. The caller has to remove it if it is not wanted.
        QVERIFY2(size > 0 && size < 20000, qPrintable(QString::number(size)));
    }

    // An abort is the one search outcome here that gives -1 and leaves the body alone, so a caller
    // can keep what it was showing.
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
        // A search that fails to connect gives 0 with an emptied body, unlike an aborted one. The
        // return code alone therefore does not tell an answer from a failure.
        QCOMPARE(client.getWithoutTimeout(WebTestService::closedRoot() + "user/piano/_xml/midi.jsp", body), 0);
        QCOMPARE(body, QByteArray());
    }

    // The new search runs in a wait nested inside the old one's. The old call returns only after
    // the new one is done, and it must still give -1: the later success may not cover up the
    // earlier abort.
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

    // However the service drags a reply out, every synchronous request ends by its time limit
    // and says so; a cancel from the caller would say Cancelled instead.
    void everyRequestEndsByItsTimeLimit_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("rc");
        QTest::newRow("text while moving, one byte at a time") << "moving" << "drip:100" << -1;
        QTest::newRow("text, silent") << "text" << "hang" << 0;
        QTest::newRow("search, one byte at a time") << "search" << "drip:100" << 0;
        QTest::newRow("search, silent") << "search" << "hang" << 0;
        QTest::newRow("request without a time-out, silent") << "sync" << "hang" << 0;
    }
    void everyRequestEndsByItsTimeLimit() {
        QFETCH(QString, call);
        QFETCH(QString, fault);
        QFETCH(int, rc);
        web_->service().setFault("version.jsp", fault);
        DownloadFile client;
        // The limit covers the whole request, so a reply that keeps dripping in cannot put off its
        // end.
        client.setRequestTimeLimit(1500);
        int owner = 0;
        // Only if the limit does not end it.
        QTimer::singleShot(8000, &client, [&] {
            client.cancelSync(&owner);
            client.abortSearchLoop();
        });
        const QString url = web_->page("version.jsp");
        QString text = "keep";
        QByteArray body = "keep";
        int got = 99;
        if (call == "moving") got = client.getTextWhileMoving(url, text, 1000, DownloadFile::kTextReplyLimit, &owner);
        else if (call == "text") got = client.getText(url, text, DownloadFile::kTextReplyLimit, &owner);
        else if (call == "search") got = client.getWithoutTimeout(url, body);
        else got = client.getSync(url, body, -1, DownloadFile::kPageReplyLimit, &owner);
        QCOMPARE(got, rc);
        QCOMPARE(client.lastProblem(), DownloadFile::Problem::TimedOut);
        // A timed-out search or plain request empties the body, dropping any bytes that had
        // dripped in. The text calls fill another variable, which is not compared here.
        if (call == "search" || call == "sync") QCOMPARE(body, QByteArray());
    }

    // Stop ends a text request that keeps moving.
    void aTextRequestIsCancelled() {
        web_->service().setFault("_version.jsp", "drip:100");
        DownloadFile client;
        client.setRequestTimeLimit(8000);
        int owner = 0;
        QTimer::singleShot(300, &client, [&] { client.cancelSync(&owner); });
        QString text = "keep";
        QCOMPARE(client.getTextWhileMoving(web_->root() + "_snd_src/_version.jsp", text, 30000,
                                           DownloadFile::kTextReplyLimit, &owner),
                 -1);
        QCOMPARE(client.lastProblem(), DownloadFile::Problem::Cancelled);
        QCOMPARE(text, QString("keep"));
    }

    // The HTTP status of a failed request is kept for its notice.
    void anErrorKeepsItsStatus_data() {
        QTest::addColumn<bool>("search");
        QTest::newRow("search") << true;
        QTest::newRow("request") << false;
    }
    void anErrorKeepsItsStatus() {
        QFETCH(bool, search);
        web_->service().setFault("midi.jsp", "status:500");
        DownloadFile client;
        QByteArray body = "keep";
        // The same status 500 gives 0 from a search and -1 from getSync(), and empties the body in
        // the first case only. The problem and the status are alike in both, so a notice is better
        // built from those.
        if (search) QCOMPARE(client.getWithoutTimeout(web_->page("midi.jsp?pt=11115"), body), 0);
        else QCOMPARE(client.getSync(web_->page("midi.jsp"), body, kCeilingMs), -1);
        QCOMPARE(client.lastProblem(), DownloadFile::Problem::Error);
        QCOMPARE(client.lastStatus(), 500);
        QCOMPARE(body, search ? QByteArray() : QByteArray("keep"));
    }

    // An endless file at full speed while this thread writes nothing: the network thread stops
    // taking from the service once the transfer buffer is full, so what the service has sent
    // beyond the file stays within a bound of buffers, not the whole stream.
    void anEndlessTransferWaitsForTheDisk() {
        web_->service().setFault("_snd_src/_files/endless.bin", "endless");
        DownloadFile client;
        client.downloadFile(web_->root() + "_snd_src/_files/endless.bin", dir_.path());
        QVERIFY(client.isDownloading());
        const QString path = dir_.path() + "/endless.bin";
        // This wait runs the event loop, so data is being written, and more than 4194304 bytes on
        // the disk show that the stream is in full flow before the writing stops.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(path).size() > (4 << 20); }, kCeilingMs));
        // The kernel's socket buffers and Qt's own come on top of the transfer buffer.
        constexpr qint64 kBound = 48 << 20;
        const qint64 before = web_->service().bytesSent();
        qint64 held = 0;
        for (int poll = 0; poll < 30 && held <= kBound; ++poll) {
            // Sleeping instead of waiting through the test library is the point: the event loop
            // stands still, so this thread takes nothing from the transfer buffer for up to 30
            // times 100 ms.
            QThread::msleep(100);
            // Counts from the moment the writing stopped, so the bytes already on the disk are
            // left out. The loop ends early once the bound is passed, as more polls could not
            // change the result.
            held = web_->service().bytesSent() - before;
        }
        QVERIFY2(held <= kBound, qPrintable(QString("%1 bytes held in memory").arg(held)));
        client.cancelDownload();
        QVERIFY(waitUntilIdle(client));
        // A cancel keeps the partial file, and this one is large.
        QFile::remove(path);
    }

    // Over HTTPS end to end: a transfer, a song's download and the update check follow a
    // redirect to https, and refuse one down to http, whose server is then never asked.
    void aFetchNeverStepsDownFromHttps_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("secure");
        for (const char* road : {"transfer", "song", "update"}) {
            QTest::addRow("%s, to https", road) << road << true;
            QTest::addRow("%s, down to http", road) << road << false;
        }
    }
    void aFetchNeverStepsDownFromHttps() {
        QFETCH(QString, road);
        QFETCH(bool, secure);
        TlsTestServer tls(QStringLiteral(LUMETTO_TEST_DATA "/tls"));
        QVERIFY(tls.usable());
        // Has to come before the first request, or the test server's certificate would fail the
        // connection and no redirect would be seen.
        tls.trust();
        // The web service is shared by the class, so requests from earlier tests, some of them for
        // c.bin, would otherwise be found by the last check.
        web_->service().clearRequests();
        const QString target = (secure ? tls.root() : web_->root()) + "_snd_src/_files/c.bin";
        // The empty length tells the client that the redirect is complete, so it need not wait for
        // the connection to close.
        tls.setAnswer("/start.bin", "HTTP/1.1 302 Found\r\nLocation: " + target.toUtf8() + "\r\nContent-Length: 0\r\n\r\n");
        // The length must match the body: "secure" has 6 bytes.
        tls.setAnswer("/_snd_src/_files/c.bin", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecure");
        const QString path = dir_.path() + "/start.bin";
        if (road == "transfer") {
            DownloadFile client;
            client.downloadFile(tls.root() + "start.bin", dir_.path());
            QVERIFY(waitUntilIdle(client));
            QCOMPARE(client.transferProblem(), secure ? DownloadFile::Problem::None : DownloadFile::Problem::Redirect);
            // A refused transfer leaves no file, whereas a refused song in the next branch leaves
            // an empty one.
            QCOMPARE(readFile(path), secure ? QByteArray("secure") : QByteArray("<missing>"));
        } else if (road == "song") {
            DownloadFile client;
            QList<int> refusals;
            // The third argument of the report gives the reason for a refused redirect as a
            // number. It is collected for redirect problems alone, so the secure row expects an
            // empty list.
            client.setProblemReport([&refusals](const QString&, DownloadFile::Problem problem, int refusal) {
                if (problem == DownloadFile::Problem::Redirect) refusals << refusal;
            });
            QCOMPARE(client.downloadFileAsync(tls.root() + "start.bin", path, 60000), secure ? 1 : 0);
            QCOMPARE(readFile(path), secure ? QByteArray("secure") : QByteArray());
            QCOMPARE(refusals, secure ? QList<int>() : QList<int>{int(RedirectStep::Refusal::DownToHttp)});
        } else {
            // This function gives back the body and nothing else, so a refusal shows as an empty
            // answer.
            QCOMPARE(httpGetSync(tls.root() + "start.bin", 60000), secure ? QByteArray("secure") : QByteArray());
        }
        // Two requests are the redirect and its target on the same server; after a refusal there
        // is just the first.
        QCOMPARE(tls.requests(), secure ? 2 : 1);
        const QList<QJsonObject> asked = web_->service().requests();
        // Holds in the secure rows as well, since their target is on the HTTPS server. In the
        // others it shows that the refusal came before any request over plain HTTP.
        QVERIFY(std::none_of(asked.begin(), asked.end(), [](const QJsonObject& r) { return r.value("path").toString().endsWith("c.bin"); }));
        // The rows share this name, and a file left by one would spoil the next row's check for a
        // missing one.
        QFile::remove(path);
    }

    // A transfer that crawls on past its time limit ends, and its part is removed.
    void aTransferEndsByItsTimeLimit() {
        web_->service().setFault("_snd_src/_files/c.bin", "drip:100");
        DownloadFile client;
        Receiver receiver;
        client.setProgressBar(&receiver);
        // A limit of its own, set apart from setRequestTimeLimit(), which the synchronous requests
        // above use.
        client.setTransferTimeLimit(1500);
        client.downloadFile(web_->root() + "_snd_src/_files/c.bin", dir_.path());
        // Ends the wait if the limit does not; the problem would then not be TimedOut, and a
        // cancel would also keep the part that the last check wants gone.
        QTimer::singleShot(8000, &client, [&client] { client.cancelDownload(); });
        QVERIFY(waitUntilIdle(client));
        QCOMPARE(client.transferProblem(), DownloadFile::Problem::TimedOut);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.finished, 1, kCeilingMs);
        QVERIFY(!QFileInfo::exists(dir_.path() + "/c.bin"));
    }
};

// Supplies the application object and event loop that the timers and network replies need; the moc
// output included below belongs to the class in this source file.
QTEST_MAIN(DownloadFileTest)
#include "download_file_test.moc"
