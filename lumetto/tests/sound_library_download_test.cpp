// The sound library download against the local web service: which files it fetches, what the
// listener hears, stops, redirects, failed targets and listed paths that would leave the
// library folder; files that do not arrive whole, which leave the installed library as it was.
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include "audio/sound_download_view.h"
#include "library/sound_library_download.h"
#include "shell/drive_script.h"
#include "tls_test_server.h"
#include "web_test_service.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

// What the listener heard: progress texts (repeats of one file folded), "" for the closing
// ("", 0, 0) and "completed".
class Recorder : public SoundDownload::SoundDownloadListener {
public:
    // A report is folded only with the entry just before it, so many reports of one file leave one
    // line, while going back to an earlier file would show up as a new one.
    QStringList heard;
    // Optional. It runs inside the download's own progress call, which lets a test act in the
    // middle of a transfer, for instance stop it.
    std::function<void(const QString&)> onProgress;
    void onSoundDownloadProgress(const QString& text, qint64 value, qint64 max) override {
        if (text.isEmpty()) {
            // The closing report must carry 0 for both numbers. Any other pair is recorded as "bad
            // end", which no test expects, so it fails the comparison.
            heard << (value == 0 && max == 0 ? QString("end") : QString("bad end"));
        } else if (heard.isEmpty() || heard.last() != text) {
            heard << text;
        }
        if (onProgress) onProgress(text);
    }
    void onSoundDownloadCompleted() override { heard << "completed"; }
    void onSoundDownloadStalled() override { heard << "stalled"; }
    void onSoundDownloadFailed(const QList<SoundDownload::FailedFile>& files) override {
        heard << "failed";
        failed = files;
    }
    // The files named by the latest failure. Clearing heard does not clear this list, so it says
    // something about a run only if "failed" was heard in it.
    QList<SoundDownload::FailedFile> failed;
};

// An unreadable file gives a marker text and not an empty array, so a missing file cannot be taken
// for an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent folders too, so a test can name a file deep in a library that does not exist
// yet. The bytes reach the disk when file goes out of scope. A failed QVERIFY leaves this helper
// only, not the test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each pair holds the listed path and the listed length, which need not match what the server
// really sends. Names are put in without XML escaping, so they must not contain characters such as
// & or <. The date is the same for all entries.
QByteArray listXml(const QList<QPair<QString, int>>& files) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n";
    for (const auto& file : files)
        xml += "<file lastModified=\"2030-01-01T00:00:00\" length=\"" + QByteArray::number(file.second) + "\">" +
               file.first.toUtf8() + "</file>\n";
    return xml + "</rows>\n";
}

// Answers the version and a list of one 500-byte file in full, then sends the file's header and,
// a little later, its first 100 bytes, and goes quiet with the connection open.
class QuietPeer : public QTcpServer {
public:
    QuietPeer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them all.
            // The server owns the sockets it hands out and deletes them with itself.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
            }
        });
    }
    // Usable only after listen(), which picks the port.
    QString root() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }

private:
    // The request is peeked at and left in the buffer until its blank line has arrived, so a
    // header split over several packets is seen whole on a later call. Only then is it consumed
    // and answered.
    static void answer(QTcpSocket* socket) {
        const QByteArray request = socket->peek(socket->bytesAvailable());
        if (!request.contains("\r\n\r\n")) return;
        socket->readAll();
        // From a request line such as "GET /x/_version.jsp?date=1 HTTP/1.1" the second word is
        // taken and cut at the question mark, which leaves "/x/_version.jsp".
        const QByteArray path = request.split(' ').value(1).split('?').value(0);
        QByteArray body;
        if (path.endsWith("_version.jsp")) body = "1";
        else if (path.endsWith("_list_xml.jsp")) body = listXml({{"_snd_src/_files\\Piano\\a.bin", 500}});
        // An empty body marks the request for the file. Its header promises the 500 bytes named in
        // the list, though only 100 will follow.
        const QByteArray length = QByteArray::number(body.isEmpty() ? 500 : body.size());
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\n");
        if (body.isEmpty()) {
            // Late enough for the client to report it as progress.
            QTimer::singleShot(300, socket, [socket] { socket->write(QByteArray(100, 'a')); });
            // Returning here keeps the connection open. Closing it would let the client see a
            // broken transfer at once instead of a silent one.
            return;
        }
        socket->write(body);
        // The socket closes only after the pending bytes are written, so the answer is not cut
        // off.
        socket->disconnectFromHost();
    }
};

// Leaves out the version and list requests and strips the common prefix:
// "/_snd_src/_files/Piano/a.bin" becomes "/Piano/a.bin". The order of the requests is kept, and a
// file asked for twice appears twice.
QStringList fileRequests(WebTestService& web) {
    QStringList paths;
    for (const QJsonObject& entry : web.service().requests()) {
        const QString path = entry.value("path").toString();
        if (path.startsWith("/_snd_src/_files/")) paths << path.mid(QString("/_snd_src/_files").size());
    }
    return paths;
}

// A download into a fresh library folder from a fresh service.
struct Fixture {
    WebTestService web;
    QTemporaryDir home;
    // Has to be declared after home, because its initialiser reads the folder's path and members
    // are built in the order of declaration. The folder itself is not created here.
    QString library;
    SoundLibraryDownload download;
    Recorder listener;
    Fixture() : library(home.path() + "/Sound/Halvorn_Volume") { download.setListener(&listener); }
    // The service's address is taken only after it has started, so the download learns its
    // locations here and not in the constructor. Files may be added to the service before or after
    // this call.
    bool start() {
        if (!web.start()) return false;
        download.setLocations(web.root(), library);
        return true;
    }
    // startDownload() waits for the version and the list before it returns, and the files follow
    // from the event loop. A run that ends early is therefore over before the wait begins. False
    // means that the ceiling passed with the download still running.
    bool runToTheEnd() {
        download.startDownload();
        return QTest::qWaitFor([this] { return !download.isDownloading(); }, kCeilingMs);
    }
};

// Runs a drive script to its end; its answer lines.
QList<QJsonObject> drive(const QByteArray& script) {
    // The driver prints its answers to the process's standard output, so that descriptor is
    // pointed at a temporary file for as long as the script runs. An empty list means that setting
    // up failed or the script did not end in time.
    QTemporaryFile input, output;
    if (!input.open() || !output.open()) return {};
    input.write(script);
    // The driver opens the script by name, so the buffered text has to be in the file first.
    input.flush();
    DriveScript driver(nullptr, nullptr, nullptr);
    if (!driver.open(input.fileName())) return {};
    bool ended = false;
    QObject::connect(&driver, &DriveScript::finished, [&ended] { ended = true; });
    // Text still waiting in the stdio buffer belongs to the test's own output. Without this flush
    // it would be written into the answer file after the switch.
    std::fflush(stdout);
    // Keeps a second descriptor for the real standard output, as dup2 closes the one it replaces.
    const int saved = dup(STDOUT_FILENO);
    dup2(output.handle(), STDOUT_FILENO);
    driver.start();
    const bool inTime = QTest::qWaitFor([&ended] { return ended; }, kCeilingMs);
    // The driver's last answers may still be buffered, so they are written out before the old
    // output comes back. This happens after a timeout too: the early return stands below the
    // restoring lines, so later tests can print.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    if (!inTime) return {};
    // The redirected output and this file share one position, which now stands at the end of the
    // answers, so reading has to begin with a rewind.
    output.seek(0);
    QList<QJsonObject> lines;
    for (const QByteArray& line : output.readAll().split('\n'))
        if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
    return lines;
}

}  // namespace

// Each test builds its own service, library folder and listener, so no run sees what another one
// left on disk or in a log. Faults are set on the service by a piece of the request's path, and
// they have to be in place before the download asks for that page or file. Limits on time and size
// are shortened where a test would otherwise have to wait for the real ones.
class SoundLibraryDownloadTest : public QObject {
    Q_OBJECT

private slots:
    // Three files cover the three cases: a.bin is missing, b.bin has the listed length but other
    // content, c.bin is one byte short. Only the first and the last are fetched, so the progress
    // counts to 2 and not to 3.
    void fetchesWhatIsMissingOrDiffers() {
        Fixture f;
        f.web.addFile("snd/version.txt", "12");
        f.web.addFile("snd/Piano/a.bin", QByteArray(10, 'a'));
        f.web.addFile("snd/Piano/b.bin", QByteArray(20, 'b'));
        f.web.addFile("snd/Piano/c.bin", QByteArray(30, 'c'));
        writeFile(f.library + "/Piano/b.bin", QByteArray(20, 'x'));
        writeFile(f.library + "/Piano/c.bin", QByteArray(29, 'x'));
        QVERIFY(f.start());
        QVERIFY(f.runToTheEnd());
        QCOMPARE(f.download.serverVersion(), 12);
        QCOMPARE(f.listener.heard,
                 (QStringList{"(1/2): \\Piano\\a.bin", "(2/2): \\Piano\\c.bin", "end", "completed"}));
        QCOMPARE(fileRequests(f.web), (QStringList{"/Piano/a.bin", "/Piano/c.bin"}));
        QCOMPARE(readFile(f.library + "/Piano/a.bin"), QByteArray(10, 'a'));
        // The old content survives, which shows that an equal length is enough for a file to count
        // as present when the list gives no checksum.
        QCOMPARE(readFile(f.library + "/Piano/b.bin"), QByteArray(20, 'x'));
        QCOMPARE(readFile(f.library + "/Piano/c.bin"), QByteArray(30, 'c'));
        QVERIFY(!f.download.hasPendingFiles());
        // The version is asked for first and the list second. Their query parameters have
        // different names, "date" for the version and "data" for the list.
        const QJsonObject version = f.web.service().requests().at(0);
        QCOMPARE(version.value("path").toString(), QString("/_snd_src/_version.jsp"));
        QVERIFY(version.value("params").toObject().contains("date"));
        QVERIFY(f.web.service().requests().at(1).value("params").toObject().contains("data"));

        // Everything in place now: a second run fetches nothing and says nothing.
        f.listener.heard.clear();
        // Both logs are emptied, so that what is checked below belongs to the second run alone.
        f.web.service().clearRequests();
        f.download.startDownload();
        // With nothing to fetch the run is over when startDownload() returns, and the listener
        // gets neither the closing report nor "completed".
        QVERIFY(!f.download.isDownloading());
        QVERIFY(f.listener.heard.isEmpty());
        QVERIFY(fileRequests(f.web).isEmpty());
    }

    // Names compare byte by byte, lengths exactly, dates not at all.
    void comparison_data() {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("same name and length, newer date") << "\\Piano\\a.bin" << "Piano/a.bin" << false;
        // Needs a file system that keeps A.bin and a.bin apart; the fetched file is then added
        // next to the local one.
        QTest::newRow("letter case differs") << "\\Piano\\A.bin" << "Piano/a.bin" << true;
        QTest::newRow("other folder") << "\\Strings\\a.bin" << "Piano/a.bin" << true;
    }
    void comparison() {
        QFETCH(QString, listed);
        QFETCH(QString, local);
        QFETCH(bool, fetched);
        Fixture f;
        // A list of its own replaces the one the service would make. Its length of 3 fits both
        // "new" and "old", so the name alone decides whether the file is fetched.
        f.web.addFile("snd/list.xml", listXml({{"_snd_src/_files" + listed, 3}}));
        // Turns the listed name into a server path: "\Piano\A.bin" becomes "/Piano/A.bin", and
        // mid(1) drops the leading slash.
        f.web.addFile("snd/" + QString(listed).replace('\\', '/').mid(1), "new");
        writeFile(f.library + "/" + local, "old");
        QVERIFY(f.start());
        QVERIFY(f.runToTheEnd());
        QCOMPARE(fileRequests(f.web).size(), fetched ? 1 : 0);
        QCOMPARE(f.listener.heard.contains("completed"), fetched);
        // Holds for every row: either the file counts as present, or the fetched one goes to
        // another name. The local file is never the one replaced.
        QCOMPARE(readFile(f.library + "/" + local), QByteArray("old"));
    }

    void stopInTheSecondFile() {
        Fixture f;
        f.web.addFile("snd/Piano/a.bin", QByteArray(10, 'a'));
        f.web.addFile("snd/Piano/c.bin", QByteArray(40000, 'c'));
        QVERIFY(f.start());
        // Slows the second file down, so that its progress is reported while part of it is still
        // to come.
        f.web.service().setFault("c.bin", "trickle:1000:20");
        // The stop comes from inside the progress report, so the download has to bear being ended
        // by its own listener while it handles arriving data.
        f.listener.onProgress = [&f](const QString& text) {
            if (text.startsWith("(2/2)")) f.download.stopDownload();
        };
        f.download.startDownload();
        QTRY_VERIFY_WITH_TIMEOUT(f.listener.heard.contains("end"), kCeilingMs);
        // Gives anything still queued a chance to arrive, so that a "completed" or "failed" sent
        // after the end would show in the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(f.listener.heard, (QStringList{"(1/2): \\Piano\\a.bin", "(2/2): \\Piano\\c.bin", "end"}));
        QVERIFY(!f.download.isDownloading());
        // The library has neither file yet, so both still count as pending even though the first
        // one is already staged.
        QVERIFY(f.download.hasPendingFiles());
        // Nothing is installed before every file has arrived; the whole first file waits in the
        // staging folder, the part of the second is gone.
        const QString staging = SoundLibraryDownload::stagingFolderOf(f.library);
        QVERIFY(!QFileInfo::exists(f.library + "/Piano/c.bin"));
        QVERIFY(!QFileInfo::exists(f.library + "/Piano/a.bin"));
        QVERIFY(!QFileInfo::exists(staging + "/Piano/c.bin"));
        QCOMPARE(readFile(staging + "/Piano/a.bin"), QByteArray(10, 'a'));
    }

    // Stop ends the run while a request waits, also one that keeps moving.
    void stopWhileARequestWaits_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("fault");
        QTest::newRow("list silent") << "_list_xml.jsp" << "hang";
        QTest::newRow("version one byte at a time") << "_version.jsp" << "drip:100";
    }
    // startDownload() does not return while the version or the list is awaited, but events still
    // run. That is what lets a timer call stopDownload() from within it, and why the flags can be
    // checked on the line after the call.
    void stopWhileARequestWaits() {
        QFETCH(QString, page);
        QFETCH(QString, fault);
        Fixture f;
        f.web.addFile("snd/Piano/a.bin", "a");
        QVERIFY(f.start());
        f.web.service().setFault(page, fault);
        // The time limit would end the request much later than the stop.
        f.download.setRequestTimeLimit(20000);
        bool stopped = false, muchLater = false;
        QTimer::singleShot(300, &f.download, [&f, &stopped] {
            f.download.stopDownload();
            stopped = true;
        });
        // Tells the two ways out apart. The stop at 300 ms ends the wait long before this timer;
        // if only the limit of 20 s ended it, the flag would have been set at 10 s.
        QTimer::singleShot(10000, &f.download, [&muchLater] { muchLater = true; });
        f.download.startDownload();
        QVERIFY(stopped);
        QVERIFY2(!muchLater, "the stop did not end the waiting request");
        QVERIFY(!f.download.isDownloading());
        // Leaves time for a late reply or report, so that the two checks below prove that nothing
        // follows the stop.
        QTest::qWait(100);
        QVERIFY(fileRequests(f.web).isEmpty());
        // The run was stopped before any file was known, so not even the closing report is heard,
        // unlike a stop during a file.
        QVERIFY(f.listener.heard.isEmpty());
    }

    // A file's time limit grows with its listed length at the slowest rate, up to a ceiling
    // that no length in the list raises; a file without a length gets the ceiling too.
    void aFileTimeLimitHasACeiling_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("limitMs");
        const int base = SoundLibraryDownload::kFileTimeBaseMs;
        const qint64 slowest = SoundLibraryDownload::kSlowestBytesPerSecond;
        const int ceiling = SoundLibraryDownload::kFileTimeCeilingMs;
        // Pins the ceiling at one hour. The rows below are worked out from the constants and would
        // follow any change to them without a word.
        QCOMPARE(ceiling, 3600000);
        QTest::newRow("empty") << qint64(0) << base;
        // 100 times the bytes allowed per second makes 100 s, so 100000 ms are added to the base.
        QTest::newRow("100 s at the slowest rate") << 100 * slowest << base + 100000;
        // Works backwards from the ceiling: the whole seconds that remain after the base, times
        // the slowest rate, is the length whose limit comes out at the ceiling itself.
        QTest::newRow("just under the ceiling") << (ceiling - base) / 1000 * slowest << ceiling;
        QTest::newRow("past the ceiling") << 10000 * slowest << ceiling;
        QTest::newRow("2^40 bytes listed") << (qint64(1) << 40) << ceiling;
        // Multiplying this length by 1000 to get milliseconds would overflow 64 bits. The limit
        // must still be the ceiling and not a negative or tiny number.
        QTest::newRow("the largest length") << std::numeric_limits<qint64>::max() << ceiling;
        QTest::newRow("none listed") << qint64(-1) << ceiling;
    }
    void aFileTimeLimitHasACeiling() {
        QFETCH(qint64, length);
        QFETCH(int, limitMs);
        // The limit depends on the length and the settings only, so neither a location nor a run
        // is needed.
        SoundLibraryDownload download;
        QCOMPARE(download.fileTimeLimit(length), limitMs);
    }

    // A server that goes quiet ends the run after the stall time-out, with a word to the
    // listener; one that keeps sending, however slowly, is waited for.
    void aQuietServerEndsTheRun_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("heard");
        // Whether files count as pending afterwards. That needs a list: when the version or the
        // list itself fails, nothing is known to be missing, and the answer is false.
        QTest::addColumn<bool>("pending");
        // No file was reached, so no progress line comes before the end.
        const QStringList quiet{"end", "stalled"};
        const QStringList midFile{"(1/1): \\Piano\\a.bin", "end", "stalled"};
        QTest::newRow("version never answered") << "_version.jsp" << "hang" << quiet << false;
        QTest::newRow("list never answered") << "_list_xml.jsp" << "hang" << quiet << false;
        QTest::newRow("list stops after its header") << "_list_xml.jsp" << "trickle:10:600000" << quiet << false;
        // Without a single byte of the file there is no progress report, so the file's name is not
        // heard, but the list has been read and the file stays pending.
        QTest::newRow("file never answered") << "a.bin" << "hang" << QStringList{"end", "stalled"} << true;
        QTest::newRow("version one byte at a time") << "_version.jsp" << "drip:200" << quiet << false;
        QTest::newRow("list one byte at a time") << "_list_xml.jsp" << "drip:200" << quiet << false;
        QTest::newRow("file one byte at a time") << "a.bin" << "drip:200" << midFile << true;
        // The page is empty because this row sets no fault on the service; the fault text selects
        // QuietPeer instead.
        QTest::newRow("file stops part way") << "" << "quiet peer" << midFile << true;
        // The counterpart to the rows above: data that arrives slowly but steadily must not be
        // taken for a stall, and the file is installed.
        QTest::newRow("file sent slowly") << "a.bin" << "trickle:25:100"
                                          << QStringList{"(1/1): \\Piano\\a.bin", "end", "completed"} << false;
    }
    void aQuietServerEndsTheRun() {
        QFETCH(QString, page);
        QFETCH(QString, fault);
        QFETCH(QStringList, heard);
        QFETCH(bool, pending);
        Fixture f;
        f.web.addFile("snd/Piano/a.bin", QByteArray(500, 'a'));
        QVERIFY(f.start());
        QuietPeer peer;
        if (fault == "quiet peer") {
            QVERIFY(peer.listen(QHostAddress::LocalHost));
            // Replaces the locations set by start(), so the whole run, version and list included,
            // goes to the quiet peer.
            f.download.setLocations(peer.root(), f.library);
        } else {
            f.web.service().setFault(page, fault);
        }
        // Three separate limits: the longest silence, the whole time for a version or list
        // request, and the base of a file's time. The last two also end an answer that keeps
        // coming in single bytes and so is never silent for long.
        f.download.setStallTimeout(1500);
        f.download.setRequestTimeLimit(2500);
        f.download.setFileTimeBase(2500);
        QVERIFY(f.runToTheEnd());
        QCoreApplication::processEvents();
        // Joined into one string, so that a failure prints both sequences in full and not just the
        // first entry that differs.
        QCOMPARE(f.listener.heard.join('|'), heard.join('|'));
        QCOMPARE(f.download.hasPendingFiles(), pending);
        // Ties the two results together: the file is whole in the library exactly when the run
        // ended with "completed".
        QCOMPARE(readFile(f.library + "/Piano/a.bin") == QByteArray(500, 'a'), heard.last() == "completed");
        QVERIFY(!f.download.isDownloading());
    }

    // A file whose https address redirects down to http fails by that reason, not by the
    // redirect's status, and the http address is not asked.
    void aRedirectDownToHttpIsToldByItsReason() {
        TlsTestServer tls(QStringLiteral(LUMETTO_TEST_DATA "/tls"));
        QVERIFY(tls.usable());
        // The test server's certificate has to be accepted before the first request; otherwise the
        // run would fail on the connection and never reach the redirect.
        tls.trust();
        WebTestService web;
        QVERIFY(web.start());
        // The file really exists at the http address. If the redirect were followed the run would
        // succeed, so a failure here cannot come from a missing target.
        web.addFile("snd/Piano/b.bin", QByteArray(20, 'b'));
        const QByteArray list = listXml({{"_snd_src/_files\\Piano\\b.bin", 20}});
        tls.setAnswer("/_snd_src/_version.jsp", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1");
        tls.setAnswer("/_snd_src/_list_xml.jsp",
                      "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(list.size()) + "\r\n\r\n" + list);
        // The Location header names the plain http service, which makes this a step from https
        // down to http.
        tls.setAnswer("/_snd_src/_files/Piano/b.bin", "HTTP/1.1 302 Found\r\nLocation: " + web.root().toUtf8() +
                                                          "_snd_src/_files/Piano/b.bin\r\nContent-Length: 0\r\n\r\n");
        QTemporaryDir home;
        SoundLibraryDownload download;
        Recorder listener;
        download.setListener(&listener);
        download.setLocations(tls.root(), home.path() + "/Sound/Halvorn_Volume");
        download.startDownload();
        QVERIFY(QTest::qWaitFor([&download] { return !download.isDownloading(); }, 10000));
        QCOMPARE(listener.heard.last(), QString("failed"));
        QCOMPARE(listener.failed.size(), 1);
        // The reasons are compared as integers, so that a failure prints their numbers.
        QCOMPARE(int(listener.failed.at(0).why), int(SoundDownload::FailedFile::Why::RedirectToHttp));
        const QString notice = soundDownloadFailureText(listener.failed, QLocale::English);
        QVERIFY2(notice.contains("from https down to http") && !notice.contains("answered"), qPrintable(notice));
        // One request each for the version, the list and the file, so the refused redirect is not
        // tried again.
        QCOMPARE(tls.requests(), 3);
        QVERIFY(fileRequests(web).isEmpty());
    }

    // A file that does not arrive whole fails the run: no file bigger than listed is kept, the
    // listener hears which file failed and why, the installed library stays as it was, and the
    // next run fetches only the failed file.
    void aFileThatDoesNotArriveWholeFailsTheRun_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("listedB");  // attributes of b.bin in the list
        QTest::addColumn<int>("servedB");         // bytes of b.bin on the server
        QTest::addColumn<int>("why");
        // What the number means depends on the reason: the HTTP status for ServerAnswer, the
        // redirects followed for TooManyRedirects, and 0 for the rest.
        QTest::addColumn<int>("status");
        using Why = SoundDownload::FailedFile::Why;
        const QByteArray plain = "length=\"20\"";
        QTest::newRow("longer than listed") << "pad:3000000" << plain << 20 << int(Why::LongerThanListed) << 0;
        // The server sends 3000000 bytes for a listed 20 and gives no length, so the excess shows
        // only by counting the bytes as they arrive.
        QTest::newRow("longer, without a length") << "nolength" << plain << 3000000 << int(Why::LongerThanListed) << 0;
        // Neither the list nor the reply names a length. Only the limit for unlisted files, set in
        // the test, can end this transfer.
        QTest::newRow("endless, none listed") << "endless" << QByteArray() << 20 << int(Why::LongerThanAllowed) << 0;
        QTest::newRow("404") << "status:404" << plain << 20 << int(Why::ServerAnswer) << 404;
        QTest::newRow("500") << "status:500" << plain << 20 << int(Why::ServerAnswer) << 500;
        // The reply is complete in itself with 20 bytes, but the list asks for 21, so a clean end
        // of the transfer is not enough.
        QTest::newRow("shorter than listed") << "" << QByteArray("length=\"21\"") << 20 << int(Why::ShorterThanListed) << 0;
        // A redirect the rule refuses is told by its own reason, not by the redirect's status.
        QTest::newRow("21 redirects") << "redirect:/_snd_src/_files/Piano/b.bin" << plain << 20
                                      << int(Why::TooManyRedirects) << 20;
        // A redirect to a file address must not make the client read a local file.
        QTest::newRow("off the web") << "redirect:file:///etc/hostname" << plain << 20 << int(Why::RedirectOffTheWeb) << 0;
        // Name and length are right and the digest cannot match, so nothing but the checksum can
        // fail this file.
        QTest::newRow("checksum differs") << "" << QByteArray("length=\"20\" sha256=\"00ff\"") << 20
                                          << int(Why::ChecksumDiffers) << 0;
    }
    void aFileThatDoesNotArriveWholeFailsTheRun() {
        QFETCH(QString, fault);
        QFETCH(QByteArray, listedB);
        QFETCH(int, servedB);
        QFETCH(int, why);
        QFETCH(int, status);
        Fixture f;
        f.web.addFile("snd/Piano/a.bin", QByteArray(10, 'a'));
        f.web.addFile("snd/Piano/b.bin", QByteArray(servedB, 'b'));
        f.web.addFile("snd/Piano/c.bin", QByteArray(30, 'c'));
        // The library holds a c.bin with just this content, so its listed checksum agrees and the
        // file does not have to be fetched.
        const QByteArray shaOfC = QCryptographicHash::hash(QByteArray(30, 'c'), QCryptographicHash::Sha256).toHex();
        // Written by hand because listXml() knows neither checksums nor entries without a length.
        // Only the attributes of b.bin change from row to row.
        f.web.addFile("snd/list.xml", "<rows><file length=\"10\">_snd_src/_files\\Piano\\a.bin</file>"
                                      "<file " + listedB + ">_snd_src/_files\\Piano\\b.bin</file>"
                                      "<file length=\"30\" sha256=\"" + shaOfC + "\">_snd_src/_files\\Piano\\c.bin</file></rows>");
        // An older library: a.bin and b.bin of other lengths, c.bin whole.
        writeFile(f.library + "/Piano/a.bin", "old a");
        writeFile(f.library + "/Piano/b.bin", "old b");
        writeFile(f.library + "/Piano/c.bin", QByteArray(30, 'c'));
        QVERIFY(f.start());
        if (!fault.isEmpty()) f.web.service().setFault("Piano/b.bin", fault);
        // 8 << 20 is 8388608 bytes, or 8 MiB. It matters to the row without a listed length and
        // keeps the endless transfer short.
        f.download.setUnlistedFileLimit(8 << 20);
        QVERIFY(f.runToTheEnd());
        // Only the last two entries are compared, as the progress lines before them differ: a
        // fault may strike before or after the first bytes of b.bin are reported.
        QCOMPARE(f.listener.heard.mid(f.listener.heard.size() - 2), (QStringList{"end", "failed"}));
        QCOMPARE(f.listener.failed.size(), 1);
        QCOMPARE(f.listener.failed.at(0).name, QString("\\Piano\\b.bin"));
        QCOMPARE(int(f.listener.failed.at(0).why), why);
        QCOMPARE(f.listener.failed.at(0).status, status);
        const QString notice = soundDownloadFailureText(f.listener.failed, QLocale::English);
        QVERIFY2(notice.contains("\\Piano\\b.bin") && !notice.contains("completed"), qPrintable(notice));
        // A file without a listed length is not said to be longer than listed.
        QCOMPARE(notice.contains("larger than listed"), why == int(SoundDownload::FailedFile::Why::LongerThanListed));
        QCOMPARE(notice.contains("the server answered"), why == int(SoundDownload::FailedFile::Why::ServerAnswer));
        // Relies on the order of the enumerators: TooManyRedirects and the redirect reasons after
        // it must stay at the end. A new reason appended there would be expected to speak of a
        // redirect.
        QCOMPARE(notice.contains("redirected"), why >= int(SoundDownload::FailedFile::Why::TooManyRedirects));
        // a.bin arrived whole, yet the library keeps its old one. Files are moved in together or
        // not at all, so old and new versions never mix.
        QCOMPARE(readFile(f.library + "/Piano/a.bin"), QByteArray("old a"));
        QCOMPARE(readFile(f.library + "/Piano/b.bin"), QByteArray("old b"));
        const QString staging = SoundLibraryDownload::stagingFolderOf(f.library);
        // The whole file waits in staging for the next run, while what had arrived of the failed
        // one is removed and cannot be mistaken for a finished file.
        QCOMPARE(readFile(staging + "/Piano/a.bin"), QByteArray(10, 'a'));
        QVERIFY(!QFileInfo::exists(staging + "/Piano/b.bin"));
        // The installed files are whole: the library stays usable.
        QVERIFY(!f.download.hasPendingFiles());

        // Mended on the server, the next run fetches only the file that failed.
        f.web.service().clearFaults();
        f.web.service().clearRequests();
        f.web.addFile("snd/Piano/b.bin", QByteArray(20, 'b'));
        // The new list drops the checksums and gives b.bin its true length, so all rows end in the
        // same state, whatever was wrong before.
        f.web.addFile("snd/list.xml", "<rows><file length=\"10\">_snd_src/_files\\Piano\\a.bin</file>"
                                      "<file length=\"20\">_snd_src/_files\\Piano\\b.bin</file>"
                                      "<file length=\"30\">_snd_src/_files\\Piano\\c.bin</file></rows>");
        f.listener.heard.clear();
        QVERIFY(f.runToTheEnd());
        // a.bin comes from the staging folder and c.bin is already installed, so one request is
        // enough to finish the update.
        QCOMPARE(fileRequests(f.web), QStringList{"/Piano/b.bin"});
        QCOMPARE(f.listener.heard.last(), QString("completed"));
        QCOMPARE(readFile(f.library + "/Piano/a.bin"), QByteArray(10, 'a'));
        QCOMPARE(readFile(f.library + "/Piano/b.bin"), QByteArray(20, 'b'));
        // Once the files are in the library the staging folder itself is removed, not just
        // emptied.
        QVERIFY(!QFileInfo::exists(staging));
    }

    // An update answered with 500 or stalled leaves the installed library as it was, and usable.
    void aFailedUpdateKeepsTheLibrary_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("last");
        QTest::newRow("list answered 500") << "_list_xml.jsp" << "status:500" << "failed";
        QTest::newRow("file answered 500") << "Piano/b.bin" << "status:500" << "failed";
        QTest::newRow("file stalls") << "Piano/b.bin" << "hang" << "stalled";
        QTest::newRow("file stalls part way") << "Piano/b.bin" << "trickle:5:600000" << "stalled";
    }
    // The new files have other lengths than the installed ones, 12 against 10 and 40 against 20,
    // so both need an update. Whether the list or the second file fails, the library must read as
    // it did before.
    void aFailedUpdateKeepsTheLibrary() {
        QFETCH(QString, page);
        QFETCH(QString, fault);
        QFETCH(QString, last);
        Fixture f;
        f.web.addFile("snd/Piano/a.bin", QByteArray(12, 'A'));
        f.web.addFile("snd/Piano/b.bin", QByteArray(40, 'B'));
        writeFile(f.library + "/Piano/a.bin", QByteArray(10, 'a'));
        writeFile(f.library + "/Piano/b.bin", QByteArray(20, 'b'));
        QVERIFY(f.start());
        f.web.service().setFault(page, fault);
        f.download.setStallTimeout(1500);
        QVERIFY(f.runToTheEnd());
        // Lets reports that are still queued arrive, so that the last entry is really the last
        // one.
        QCoreApplication::processEvents();
        QCOMPARE(f.listener.heard.last(), last);
        QVERIFY(!f.listener.heard.contains("completed"));
        QCOMPARE(readFile(f.library + "/Piano/a.bin"), QByteArray(10, 'a'));
        QCOMPARE(readFile(f.library + "/Piano/b.bin"), QByteArray(20, 'b'));
        // The update is still to be done, but the installed files are whole, so nothing is
        // reported as pending. An empty library after a stall gives true instead.
        QVERIFY(!f.download.hasPendingFiles());
    }

    // A reply without a length: the bar moves without a percentage, and the line shows no
    // number made up from the missing length.
    void aReplyWithoutALengthShowsNoPercentage() {
        Fixture f;
        const QByteArray big(3000, 'a');
        f.web.addFile("snd/Piano/a.bin", big);
        QVERIFY(f.start());
        f.web.service().setFault("Piano/a.bin", "trickle:1000:50+nolength");
        // Keeps the raw numbers of every report, which Recorder drops. It stands in for the
        // fixture's listener, so heard stays empty in this test.
        struct : SoundDownload::SoundDownloadListener {
            QList<QPair<qint64, qint64>> reports;
            bool completed = false;
            void onSoundDownloadProgress(const QString&, qint64 value, qint64 max) override {
                reports << qMakePair(value, max);
            }
            void onSoundDownloadCompleted() override { completed = true; }
        } watcher;
        f.download.setListener(&watcher);
        QVERIFY(f.runToTheEnd());
        QVERIFY(watcher.completed);
        QVERIFY(!watcher.reports.isEmpty());
        // At least one report must show bytes received together with no positive maximum. Reports
        // without data do not count, as they would prove nothing about a reply of unknown length.
        QVERIFY(std::any_of(watcher.reports.begin(), watcher.reports.end(),
                            [](const QPair<qint64, qint64>& r) { return r.first > 0 && r.second <= 0; }));
        QCOMPARE(readFile(f.library + "/Piano/a.bin"), big);

        QObject bar, line;
        bar.setProperty("indeterminate", false);
        // A maximum of -1 means that the length is unknown: the bar turns indeterminate and the
        // text stands alone, without a percentage.
        showSoundDownloadProgress(&bar, &line, "(1/1): \\a.bin", 1500, -1);
        QCOMPARE(bar.property("indeterminate").toBool(), true);
        QCOMPARE(line.property("text").toString(), QString("(1/1): \\a.bin"));
        // A known maximum brings the percentage back, and the bar must leave its indeterminate
        // state: 1500 / (2999 + 1) is 50.0%.
        showSoundDownloadProgress(&bar, &line, "(1/1): \\a.bin", 1500, 2999);
        QCOMPARE(bar.property("indeterminate").toBool(), false);
        QCOMPARE(line.property("text").toString(), QString("50.0%(1/1): \\a.bin"));
        // A finished download shows a full bar, value 100 of 100, whatever the last report had
        // set.
        showSoundDownloadEnd(&bar, &line, true, "Download completed.");
        QCOMPARE(bar.property("value").toInt(), 100);
        QCOMPARE(bar.property("to").toInt(), 100);
    }

    void blankInANameTravelsEncoded() {
        Fixture f;
        f.web.addFile("snd/My Piano/a b.bin", "blank");
        QVERIFY(f.start());
        QVERIFY(f.runToTheEnd());
        // The raw request is checked because the decoded path would hide whether the blank was
        // encoded. The file on disk and the progress text keep the plain blank.
        QVERIFY(f.web.service().requests().last().value("raw").toString().endsWith("/My%20Piano/a%20b.bin"));
        QCOMPARE(readFile(f.library + "/My Piano/a b.bin"), QByteArray("blank"));
        QCOMPARE(f.listener.heard.first(), QString("(1/1): \\My Piano\\a b.bin"));
    }

    // Lists that end the run before anything is fetched; the listener hears that it failed.
    void listsThatEndTheRun_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("fault");
        // Well-formed XML with a usable file entry, but under another root element. The entry must
        // not be picked up.
        QTest::newRow("no rows element") << QByteArray("<files><file length=\"1\">_snd_src/_files\\a</file></files>")
                                         << "";
        QTest::newRow("not XML") << QByteArray() << "garbage";
        QTest::newRow("server error") << QByteArray() << "status:500";
        // The first entry is good and the second too short to be split. The whole list is refused,
        // so the good file is not fetched either.
        QTest::newRow("a path too short") << listXml({{"_snd_src/_files\\Piano\\a.bin", 1}, {"_snd_src/\\x", 1}}) << "";
    }
    // The failure happens while the list is read, so the run is over when startDownload() returns.
    // The listener's entries are compared after a short wait, which also catches anything that
    // arrives too late.
    void listsThatEndTheRun() {
        QFETCH(QByteArray, list);
        QFETCH(QString, fault);
        Fixture f;
        f.web.addFile("snd/Piano/a.bin", "a");
        if (!list.isEmpty()) f.web.addFile("snd/list.xml", list);
        QVERIFY(f.start());
        if (!fault.isEmpty()) f.web.service().setFault("_list_xml.jsp", fault);
        f.download.startDownload();
        QVERIFY(!f.download.isDownloading());
        QVERIFY(!f.download.hasPendingFiles());
        QTest::qWait(50);
        QCOMPARE(f.listener.heard, (QStringList{"end", "failed"}));
        QCOMPARE(f.listener.failed.size(), 1);
        // No single file is to blame, so the failure is one entry whose reason is the missing
        // list.
        QCOMPARE(f.listener.failed.at(0).why, SoundDownload::FailedFile::Why::NoList);
        QVERIFY(fileRequests(f.web).isEmpty());
    }

    void unwritableTargetIsPassedOver() {
        Fixture f;
        f.web.addFile("snd/Blocked/x.bin", "x");
        f.web.addFile("snd/Piano/ok.bin", "ok");
        // A file where the folder would have to be.
        writeFile(f.library + "/Blocked", "a file");
        QVERIFY(f.start());
        QVERIFY(f.runToTheEnd());
        // The run goes on to the second file after the first could not be written, and only then
        // reports the failure. Just the last three entries are compared, which leaves open what is
        // heard about the blocked file.
        QCOMPARE(f.listener.heard.mid(f.listener.heard.size() - 3),
                 (QStringList{"(2/2): \\Piano\\ok.bin", "end", "failed"}));
        QCOMPARE(f.listener.failed.size(), 1);
        QCOMPARE(f.listener.failed.at(0).name, QString("\\Blocked\\x.bin"));
        QCOMPARE(f.listener.failed.at(0).why, SoundDownload::FailedFile::Why::NotWritten);
        // Nothing moves into the library while one file cannot be put in place.
        QVERIFY(!QFileInfo::exists(f.library + "/Piano/ok.bin"));
        QCOMPARE(readFile(SoundLibraryDownload::stagingFolderOf(f.library) + "/Piano/ok.bin"), QByteArray("ok"));
        QCOMPARE(readFile(f.library + "/Blocked"), QByteArray("a file"));
    }

    // Entries that would write outside the library folder are dropped while the list is read.
    void pathsStayInTheLibrary() {
        Fixture f;
        QTemporaryDir outside;
        // The library folder has to exist before a link can be made inside it.
        QDir().mkpath(f.library);
        QVERIFY(QFile::link(outside.path(), f.library + "/link"));
        // Five ways out and one good path: climbing up at once, climbing up from a subfolder, a
        // folder name that merely begins like the expected one, a link that leads elsewhere, and
        // an empty part before the name. Each listed length fits the four bytes of its content, so
        // length is not what rejects an entry.
        f.web.addFile("snd/list.xml", listXml({{"_snd_src/_files\\..\\..\\evil.txt", 4},
                                               {"_snd_src/_files\\Piano\\..\\..\\..\\evil.txt", 4},
                                               {"_snd_src/_filesX\\evil.txt", 4},
                                               {"_snd_src/_files\\link\\evil.txt", 4},
                                               {"_snd_src/_files\\\\evil.txt", 4},
                                               {"_snd_src/_files\\Piano\\good.bin", 4}}));
        f.web.addFile("snd/Piano/good.bin", "good");
        // The file behind the link can really be fetched, so an empty outside folder shows that
        // the entry was dropped and not that the download failed.
        f.web.addFile("snd/link/evil.txt", "evil");
        QVERIFY(f.start());
        QVERIFY(f.runToTheEnd());
        // Counting to 1 shows that the five bad entries were gone before the files were counted,
        // and "completed" that they do not fail the run.
        QCOMPARE(f.listener.heard, (QStringList{"(1/1): \\Piano\\good.bin", "end", "completed"}));
        QCOMPARE(fileRequests(f.web), QStringList{"/Piano/good.bin"});
        QVERIFY(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        // The library lies two folders below home, so both climbing entries would end here. The
        // next two lines cover a stop one level earlier and the place where the text after
        // "_files" would be joined straight to the library's path.
        QVERIFY(!QFileInfo::exists(f.home.path() + "/evil.txt"));
        QVERIFY(!QFileInfo::exists(f.home.path() + "/Sound/evil.txt"));
        QVERIFY(!QFileInfo::exists(f.home.path() + "/Sound/Halvorn_VolumeX"));
    }

    // The first reply's end is a redirect: the run waits for the redirected transfer.
    void redirectedFileIsWaitedFor() {
        Fixture f;
        // Both files have 5 bytes, so only the content tells whether the redirect's target was
        // stored or the file first asked for.
        f.web.addFile("snd/Piano/a.bin", QByteArray(5, 'x'));
        f.web.addFile("snd/Moved/a.bin", QByteArray(5, 'a'));
        f.web.addFile("snd/Piano/b.bin", QByteArray(7, 'b'));
        QVERIFY(f.start());
        f.web.service().setFault("_snd_src/_files/Piano/a.bin", "redirect:/_snd_src/_files/Moved/a.bin");
        // Without a list of its own the service would offer Moved/a.bin too, and the run would
        // fetch it as a file in its own right.
        f.web.addFile("snd/list.xml", listXml({{"_snd_src/_files\\Piano\\a.bin", 5}, {"_snd_src/_files\\Piano\\b.bin", 7}}));
        QVERIFY(f.runToTheEnd());
        // b.bin is asked for only after the redirected file, so the transfers follow one another
        // even when one takes two requests.
        QCOMPARE(fileRequests(f.web), (QStringList{"/Piano/a.bin", "/Moved/a.bin", "/Piano/b.bin"}));
        QCOMPARE(readFile(f.library + "/Piano/a.bin"), QByteArray(5, 'a'));
        QCOMPARE(readFile(f.library + "/Piano/b.bin"), QByteArray(7, 'b'));
        QCOMPARE(f.listener.heard.count("completed"), 1);
    }

    // A file from outside the service's catalogue, offered under a library name.
    void offeredFileIsListedAndServed() {
        QTemporaryDir elsewhere;
        writeFile(elsewhere.path() + "/font.sf2", QByteArray(64, 's'));
        Fixture f;
        // A name that leads upwards is refused, and so is a source that does not exist on the next
        // line. The third call is accepted, so the refusals do not spoil the name for later use.
        QVERIFY(!f.web.service().addSoundFile("../font.sf2", elsewhere.path() + "/font.sf2"));
        QVERIFY(!f.web.service().addSoundFile("Halvorn.sf2", elsewhere.path() + "/missing.sf2"));
        QVERIFY(f.web.service().addSoundFile("Halvorn.sf2", elsewhere.path() + "/font.sf2"));
        QVERIFY(f.start());
        QVERIFY(f.runToTheEnd());
        QCOMPARE(f.listener.heard, (QStringList{"(1/1): \\Halvorn.sf2", "end", "completed"}));
        QCOMPARE(readFile(f.library + "/Halvorn.sf2"), QByteArray(64, 's'));
    }

    // The drive script starts, stops and reads the process's download.
    void driveScriptRunsTheDownload() {
        WebTestService web;
        web.addFile("snd/Piano/a.bin", QByteArray(200, 'a'));
        QVERIFY(web.start());
        // The file has to arrive slowly, so that the download is still running when "start" is
        // answered and when "stop" comes.
        web.service().setFault("a.bin", "trickle:10:100");
        QTemporaryDir home;
        auto* download = new SoundLibraryDownload;
        download->setLocations(web.root(), home.path() + "/Halvorn_Volume");
        // Puts this download in the place of the process's own, which is the one the script works
        // on. From here on it is handed over and must not be deleted by the test.
        SoundDownload::replaceInstance(download);
        const QList<QJsonObject> lines = drive("{\"soundDownload\": \"start\"}\n{\"soundDownload\": \"stop\"}\n"
                                               "{\"soundDownload\": \"state\"}\n{\"soundDownload\": \"go\"}\n");
        // Done before the checks, because a failed QCOMPARE returns at once and would leave the
        // instance to the next test. It also ends the download while its web service still exists.
        SoundDownload::destroyInstance();
        QCOMPARE(lines.size(), 4);
        const QJsonObject started = lines.at(0).value("result").toObject();
        QCOMPARE(started.value("downloading").toBool(), true);
        QCOMPARE(started.value("pending").toBool(), true);
        const QJsonObject stopped = lines.at(2).value("result").toObject();
        QCOMPARE(stopped.value("downloading").toBool(), false);
        QCOMPARE(stopped.value("pending").toBool(), true);
        const QJsonArray events = stopped.value("events").toArray();
        QVERIFY(!events.isEmpty());
        // The closing report is kept as text, value and maximum, and it must be the last event:
        // after a stop no completion follows.
        QCOMPARE(events.last().toArray(), (QJsonArray{"", 0, 0}));
        QVERIFY(!events.contains(QJsonValue("completed")));
        QVERIFY(lines.at(3).contains("error"));
    }
};

// The generated main() sets up the application object that the sockets and timers depend on, and
// runs the slots in the order of their declaration.
QTEST_MAIN(SoundLibraryDownloadTest)
#include "sound_library_download_test.moc"
