// The program's scripted commands for the song library: "model" reads a context-property model,
// "http" runs requests on a client of the script's own, against the local web service; the top
// menu's recent list reads "Playlists".
#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <utility>

#include <signal.h>

#include "library/download_file.h"
#include "shell/drive_script.h"
#include "picture_makers.h"
#include "drive_session.h"
#include "web_test_service.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

// Starts the program on the script with its data folder at home and the service at root;
// false when it did not start. `sanitizer`, when given, sets the address sanitizer's options.
bool startScript(QProcess& process, const QString& home, const QString& root, const QByteArray& script,
                 const QString& sanitizer = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMETTO_HOME", home);
    env.insert("LUMETTO_SERVICE_ROOT", root);
    env.insert("LUMETTO_MSGBOX", "reject");
    env.insert("LUMETTO_SOUND", "null");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!sanitizer.isEmpty()) env.insert("ASAN_OPTIONS", sanitizer);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(LUMETTO_BINARY, {"--drive", "-"});
    if (!process.waitForStarted()) return false;
    process.write(script);
    process.closeWriteChannel();
    return true;
}

// The answers among a run's output, one object a line, events left out.
QList<QJsonObject> answersOf(QProcess& process) {
    QList<QJsonObject> answers;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (!object.isEmpty() && !object.contains("event")) answers << object;
    }
    return answers;
}

// The answers of a scripted run.
QList<QJsonObject> runScript(const QString& home, const QString& root, const QByteArray& script) {
    QProcess process;
    if (!startScript(process, home, root, script)) return {};
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    if (!finished.wait(120000)) {
        process.kill();
        return {};
    }
    return answersOf(process);
}

// A scripted run that also reads the program's peak memory: its answers, its exit code (-1
// after a crash or a time-out) and its peak resident size in MB. Freed memory is not held
// back by the address sanitizer, so that the peak is the program's own.
struct WatchedRun {
    QList<QJsonObject> answers;
    int exitCode = -1;
    qint64 peakMb = 0;
};

WatchedRun runWatched(const QString& home, const QString& root, const QByteArray& script) {
    WatchedRun run;
    QProcess process;
    if (!startScript(process, home, root, script, "quarantine_size_mb=0:detect_leaks=0")) return run;
    const QString status = QStringLiteral("/proc/%1/status").arg(process.processId());
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        QFile file(status);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith("VmHWM:")) run.peakMb = std::max(run.peakMb, line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024);
        }
        process.waitForFinished(100);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit) run.exitCode = process.exitCode();
    run.answers = answersOf(process);
    return run;
}

}  // namespace

class WebDriveTest : public QObject {
    Q_OBJECT

private slots:
    void modelAndHttpCommands() {
        WebTestService web(QJsonObject{
            {"version", QJsonArray{QJsonObject{{"f_typ1", "lumetto-windows"}, {"version", "1.0.3"}}}}});
        web.addFile("files/midi_file/2200.mid", "MThd-2200");
        web.addFile("snd/c.bin", QByteArray(1500, 'c'));
        QVERIFY(web.start());
        web.service().setFault("_snd_src/_files/a b.bin", "redirect:/_snd_src/_files/c.bin");
        QTemporaryDir home;
        QDir().mkpath(home.path() + "/settings");
        QFile list(home.path() + "/settings/playlist.json");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(R"({"PlayLists":[{"fnum1":"2200","ftit1":"Beyer _1"},{"fnum1":"1240","ftit1":"Jingle bells"}]})");
        list.close();

        const QString root = web.root();
        const QString target = home.path() + "/got.mid";
        const QByteArray script =
            R"({"model": "playlistModel"})" "\n"
            R"({"model": "noSuchModel"})" "\n"
            R"({"get": "playlistBox.displayText"})" "\n" +
            QJsonDocument(QJsonObject{{"http", "getSync"}, {"url", root + "user/piano/_xml/version.jsp"}, {"ms", 2000}})
                .toJson(QJsonDocument::Compact) + "\n" +
            QJsonDocument(QJsonObject{{"http", "downloadFileAsync"},
                                      {"url", root + "user/piano/_xml/midi_file.jsp?f_num1=2200"},
                                      {"path", target},
                                      {"ms", 2000}})
                .toJson(QJsonDocument::Compact) + "\n" +
            QJsonDocument(QJsonObject{{"http", "downloadFile"}, {"url", root + "_snd_src/_files/a%20b.bin"}, {"dir", home.path()}})
                .toJson(QJsonDocument::Compact) + "\n" +
            R"({"quit": 0})" "\n";
        const QList<QJsonObject> answers = runScript(home.path(), root, script);
        QCOMPARE(answers.size(), 7);
        QCOMPARE(answers[0].value("result").toArray(),
                 (QJsonArray{QJsonObject{{"fnum1", "2200"}, {"ftit1", "Beyer _1"}},
                             QJsonObject{{"fnum1", "1240"}, {"ftit1", "Jingle bells"}}}));
        QVERIFY(answers[1].contains("error"));
        QCOMPARE(answers[2].value("result").toString(), QStringLiteral("Playlists"));
        const QJsonObject got = answers[3].value("result").toObject();
        QCOMPARE(got.value("rc").toInt(), 0);
        QVERIFY(got.value("body").toString().contains("<version>1.0.3</version>"));
        QCOMPARE(answers[4].value("result").toInt(), 1);
        QCOMPARE(answers[5].value("result").toObject(), (QJsonObject{{"finished", 2}, {"max", 1500}, {"tooLarge", false}}));
        QFile redirected(home.path() + "/a b.bin");
        QVERIFY(redirected.open(QIODevice::ReadOnly));
        QCOMPARE(redirected.readAll(), QByteArray(1500, 'c'));
    }

    // A library whose categories could not be read says so on the Songs page and asks again
    // (the button's call).
    void theSongsPageOffersToAskAgain() {
        WebTestService web(QJsonObject{
            {"categories", QJsonArray{QJsonObject{{"f_gid", "7"}, {"f_the", "00001"}, {"f_tit1", "Classics"}}}}});
        QVERIFY(web.start());
        web.service().setFault("category.jsp", "status:500");
        QTemporaryDir home;
        const QString root = web.root();
        const QByteArray script =
            R"({"set": "pages.currentIndex", "value": 2})" "\n"
            R"({"wait": 200})" "\n"
            R"({"get": "libraryEmptyNotice.visible"})" "\n" +
            QJsonDocument(QJsonObject{{"http", "getSync"}, {"url", root + "_fault?clear=1"}, {"ms", 2000}})
                .toJson(QJsonDocument::Compact) + "\n" +
            R"({"call": "loadCategoryList"})" "\n"
            R"({"wait": 300})" "\n"
            R"({"get": "libraryEmptyNotice.visible"})" "\n"
            R"({"model": "categoryListModel"})" "\n"
            R"({"quit": 0})" "\n";
        const QList<QJsonObject> answers = runScript(home.path(), root, script);
        QCOMPARE(answers.size(), 9);
        QCOMPARE(answers[2].value("result").toBool(), true);
        QCOMPARE(answers[6].value("result").toBool(), false);
        const QJsonArray categories = answers[7].value("result").toArray();
        QCOMPARE(categories.size(), 1);
        QCOMPARE(categories.at(0).toObject().value("ftit1").toString(), QString("Classics"));
    }

    // A category's book list that does not come empties the page and says so there; asked
    // again with the button it comes.
    void aBookListThatFailsCanBeAskedAgain() {
        WebTestService web(QJsonObject{
            {"categories", QJsonArray{QJsonObject{{"f_gid", "7"}, {"f_the", "00001"}, {"f_tit1", "Classics"}}}},
            {"books", QJsonArray{QJsonObject{{"f_num1", "31"}, {"f_gid", "7"}, {"f_the", "00001"}, {"f_tit1", "Czerny"}}}}});
        QVERIFY(web.start());
        // The books of a category, not the categories: both are pages of category.jsp.
        web.service().setFault("category.jsp?kfield1=a1.f_gid", "status:500");
        QTemporaryDir home;
        DriveSession program(home.path(), {}, {{"LUMETTO_SERVICE_ROOT", web.root()}});
        const auto shown = [&](const char* item) {
            return program.send(QJsonObject{{"get", QString(item) + ".visible"}}).value("result").toBool();
        };
        program.set("pages.currentIndex", 2);
        // The first category is chosen once the page shows it.
        QVERIFY(program.waitFor([&] { return shown("listMissingNotice"); }));
        QVERIFY(!shown("libraryEmptyNotice"));
        web.service().clearFaults();
        program.click("listRetryButton");
        QVERIFY(!shown("listMissingNotice"));
        const QJsonArray books = program.send(QJsonObject{{"model", "categoryViewModel"}}).value("result").toArray();
        QCOMPARE(books.size(), 1);
        QCOMPARE(books.at(0).toObject().value("ftit1").toString(), QString("Czerny"));
    }

    // A category titled with an image tag shows the tag's letters (the page's title, chosen as
    // the first category), and nothing asks the service for the image.
    void serviceTextIsNeverMarkup() {
        WebTestService probe;
        QVERIFY(probe.start());
        const QString image = "<img src=\"" + probe.root() + "user/piano/_xml/category_file.jsp?f_num1=img\">";
        WebTestService web(QJsonObject{
            {"categories", QJsonArray{QJsonObject{{"f_gid", "7"}, {"f_the", "00001"}, {"f_tit1", image + "Classics"}}}}});
        QVERIFY(web.start());
        QTemporaryDir home;
        const QByteArray script =
            R"({"set": "pages.currentIndex", "value": 2})" "\n"
            R"({"wait": 1500})" "\n"
            R"({"get": "boardTitle.text"})" "\n"
            R"({"get": "boardTitle.textFormat"})" "\n"
            R"({"quit": 0})" "\n";
        const QList<QJsonObject> answers = runScript(home.path(), web.root(), script);
        QCOMPARE(answers.size(), 5);
        QCOMPARE(answers[2].value("result").toString(), image + "Classics");
        QCOMPARE(answers[3].value("result").toInt(), int(Qt::PlainText));
        QVERIFY(probe.service().requests().isEmpty());
        for (const QJsonObject& request : web.service().requests())
            QVERIFY2(!request.value("raw").toString().contains("f_num1=img"), qPrintable(request.value("raw").toString()));
    }

    // Over a category's books the library counts the catalogue's songs and says so; over a
    // book's songs, that book's.
    void aBookCountsItsOwnSongs() {
        QJsonArray songs;
        for (const auto& [number, book] : {std::pair{"1", "501"}, {"2", "502"}, {"3", "502"}, {"4", "502"}})
            songs.append(QJsonObject{{"f_num1", number}, {"f_file1", QString(number) + ".mid"}, {"f_tit1", QString("Song ") + number},
                                     {"f_tit2", "Anon"}, {"f_sbj1", "Easy"}, {"f_sbj2", ""}, {"f_ref1", book},
                                     {"f_ed", number}, {"f_wd", "2026-12-01 10:00:00"}});
        WebTestService web(QJsonObject{
            {"categories", QJsonArray{QJsonObject{{"f_gid", "7"}, {"f_the", "00001"}, {"f_tit1", "Classics"}}}},
            {"books", QJsonArray{QJsonObject{{"f_num1", "501"}, {"f_gid", "7"}, {"f_the", "00001"}, {"f_tit1", "One"}},
                                 QJsonObject{{"f_num1", "502"}, {"f_gid", "7"}, {"f_the", "00001"}, {"f_tit1", "Three"}}}},
            {"songs", songs}});
        QVERIFY(web.start());
        QTemporaryDir home;
        const QByteArray script =
            R"({"set": "pages.currentIndex", "value": 2})" "\n"
            R"({"wait": 1500})" "\n"
            R"({"get": "totalSongCount.text"})" "\n"
            R"({"call": "setSmallSongListModel", "args": ["501"]})" "\n"
            R"({"set": "libraryBoard.board", "value": 1})" "\n"
            R"({"wait": 300})" "\n"
            R"({"get": "totalSongCount.text"})" "\n"
            R"({"call": "setSmallSongListModel", "args": ["502"]})" "\n"
            R"({"wait": 300})" "\n"
            R"({"get": "totalSongCount.text"})" "\n"
            R"({"set": "libraryBoard.board", "value": 0})" "\n"
            R"({"get": "totalSongCount.text"})" "\n"
            R"({"quit": 0})" "\n";
        const QList<QJsonObject> answers = runScript(home.path(), web.root(), script);
        QCOMPARE(answers.size(), 13);
        QCOMPARE(answers[2].value("result").toString(), QString("All songs: 4"));
        QCOMPARE(answers[6].value("result").toString(), QString("Songs: 1"));
        QCOMPARE(answers[9].value("result").toString(), QString("Songs: 3"));
        QCOMPARE(answers[11].value("result").toString(), QString("All songs: 4"));
    }

    // A signal that comes while the manager's start waits for the service, in a loop of its
    // own before the program's loop, ends the program once its start is done; the script, whose
    // input stays open, would keep it running.
    void aSignalWhileTheProgramStartsEndsIt() {
        WebTestService web;
        QVERIFY(web.start());
        QVERIFY(web.service().setFault("intro.jsp", "delay:4000"));
        QTemporaryDir home;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMETTO_HOME", home.path());
        env.insert("LUMETTO_SERVICE_ROOT", web.root());
        env.insert("LUMETTO_SOUND", "null");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(LUMETTO_BINARY, {"--drive", "-"});
        QVERIFY(process.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        const auto introAsked = [&] {
            for (const QJsonObject& request : web.service().requests())
                if (request.value("raw").toString().contains("intro.jsp")) return true;
            return false;
        };
        while (!introAsked() && clock.elapsed() < 60000) QTest::qWait(20);
        QVERIFY(introAsked());
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        if (!process.waitForFinished(kCeilingMs)) {
            process.kill();
            process.waitForFinished();
            QFAIL("the program ran on after the signal");
        }
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }


    // end: the program keeps running, within a bounded amount of memory, and says what failed.
    // A reply without end is ended by the size limit or by the time limit, whichever it reaches
    // first, and that depends on how fast the machine reads: either is a right answer.
    void hostileRepliesAreSurvived_data() {
        QTest::addColumn<QStringList>("faults");    // PAGE=KIND
        QTest::addColumn<QStringList>("problems");  // the account page's right messages
        const QString unreadable = "The service's answer could not be read. Try again later.";
        const QString noAnswer =
            "The service did not answer within 30 seconds. Check the network connection and try again.";
        QTest::newRow("nested") << QStringList{"version.jsp=nested:307200", "category.jsp=nested:307200",
                                               "member.jsp=nested:307200"}
                                << QStringList{unreadable};
        QTest::newRow("endless") << QStringList{"version.jsp=endless", "category.jsp=endless", "member.jsp=endless"}
                                 << QStringList{unreadable, noAnswer};
    }
    void hostileRepliesAreSurvived() {
        QFETCH(QStringList, faults);
        QFETCH(QStringList, problems);
        const QJsonObject catalog{
            {"categories", QJsonArray{QJsonObject{{"f_gid", "7"}, {"f_the", "00001"}, {"f_tit1", "Classics"}}}},
            {"members", QJsonArray{QJsonObject{{"f_uid", "1"}, {"f_usr1", "u@x.com"}, {"f_pwd1", "pw"}}}}};
        const QByteArray script =
            R"({"set": "pages.currentIndex", "value": 2})" "\n"
            R"({"wait": 1000})" "\n"
            R"({"call": "login", "args": ["u@x.com", "pw"]})" "\n"
            R"({"call": "accountProblem"})" "\n"
            R"({"get": "noticePopup.text"})" "\n"
            R"({"quit": 0})" "\n";
        WebTestService quiet(catalog);
        QVERIFY(quiet.start());
        QTemporaryDir baseHome;
        const WatchedRun base = runWatched(baseHome.path(), quiet.root(), script);
        QCOMPARE(base.exitCode, 0);
        QCOMPARE(base.answers.value(2).value("result").toBool(), true);

        WebTestService web(catalog);
        QVERIFY(web.start());
        for (const QString& fault : faults) web.service().setFault(fault.section('=', 0, 0), fault.section('=', 1));
        QTemporaryDir home;
        const WatchedRun run = runWatched(home.path(), web.root(), script);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.answers.size(), 6);
        QCOMPARE(run.answers[2].value("result").toBool(), false);
        const QString problem = run.answers[3].value("result").toString();
        QVERIFY2(problems.contains(problem), qPrintable(problem));
        // A reply that could not be read is named in the notice; a time-out the page says itself.
        if (problem == problems.first())
            QVERIFY2(run.answers[4].value("result").toString().contains("for the account request"),
                     qPrintable(run.answers[4].value("result").toString()));
        qInfo() << "peak" << run.peakMb << "MB, without the faults" << base.peakMb << "MB;" << problem;
        QVERIFY2(run.peakMb - base.peakMb < 100, qPrintable(QString::number(run.peakMb - base.peakMb)));
#if !defined(__SANITIZE_ADDRESS__)
        QVERIFY2(run.peakMb < 300, qPrintable(QString::number(run.peakMb)));
#endif
    }

    // The script's asynchronous download of a body without end stops at its limit (the script's
    // max, or 256 MB) with its file removed, and the program then answers a quit: the script's
    // own, or a SIGTERM while the body still comes. Either way it ends with status 0, having
    // read no more than the limit and what the sockets hold.
    void aScriptedDownloadWithoutEndIsBounded_data() {
        QTest::addColumn<bool>("signal");
        QTest::newRow("the script's quit") << false;
        QTest::newRow("SIGTERM") << true;
    }
    void aScriptedDownloadWithoutEndIsBounded() {
        QFETCH(bool, signal);
        WebTestService web;
        QVERIFY(web.start());
        web.service().setFault("_snd_src/_files/x.bin", "endless");
        QTemporaryDir home;
        const qint64 limit = 8 << 20;
        QJsonObject download{{"http", "downloadFile"}, {"url", web.root() + "_snd_src/_files/x.bin"}, {"dir", home.path()}};
        if (!signal) download.insert("max", double(limit));
        const QByteArray script = QJsonDocument(download).toJson(QJsonDocument::Compact) + "\n" +
                                  (signal ? R"({"wait": 600000})" "\n" : R"({"quit": 0})" "\n");
        QProcess process;
        QVERIFY(startScript(process, home.path(), web.root(), script));
        if (signal) {
            // Once the body comes.
            QVERIFY(QTest::qWaitFor([&web] { return web.service().bytesSent() > (1 << 20); }, 120000));
            process.terminate();
        }
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const qint64 sent = web.service().bytesSent();
        qInfo() << "sent" << sent << "bytes";
        // The sockets' buffers past the limit (a few MB at most on this machine's settings).
        QVERIFY2(sent < (signal ? DriveScript::kDriveTransferLimit : limit) + (32 << 20), qPrintable(QString::number(sent)));
        if (signal) return;
        const QList<QJsonObject> answers = answersOf(process);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers[0].value("result").toObject().value("tooLarge").toBool(), true);
        QVERIFY(!QFileInfo::exists(home.path() + "/x.bin"));
    }

    // The sound page follows the download: a completed run fills the bar and puts the
    // high-quality library in use; a failed one leaves "General" selected and says what failed.
    void theSoundPageFollowsTheDownload_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("completed");
        QTest::newRow("completed") << "" << true;
        QTest::newRow("404") << "status:404" << false;
    }
    void theSoundPageFollowsTheDownload() {
        QFETCH(QString, fault);
        QFETCH(bool, completed);
        const QString soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
        if (!QFileInfo::exists(soundFont)) QSKIP("no General MIDI SoundFont to offer");
        WebTestService web;
        QVERIFY(web.service().addSoundFile("Halvorn.sf2", soundFont));
        QVERIFY(web.start());
        if (!fault.isEmpty()) web.service().setFault("Halvorn.sf2", fault);
        QTemporaryDir home;
        const QByteArray script =
            R"({"set": "pages.currentIndex", "value": 1})" "\n"
            R"({"wait": 500})" "\n"
            R"({"soundDownload": "start"})" "\n"
            R"({"wait": 8000})" "\n"
            R"({"soundDownload": "state"})" "\n"
            R"({"get": "progressbar.value"})" "\n"
            R"({"get": "progressbar.to"})" "\n"
            R"({"get": "highSound.checked"})" "\n"
            R"({"get": "generalSound.checked"})" "\n"
            R"({"call": "isHalvorn"})" "\n"
            R"({"get": "noticePopup.text"})" "\n"
            R"({"quit": 0})" "\n";
        const QList<QJsonObject> answers = runScript(home.path(), web.root(), script);
        QCOMPARE(answers.size(), 12);
        QCOMPARE(answers[4].value("result").toObject().value("downloading").toBool(), false);
        const QJsonArray events = answers[4].value("result").toObject().value("events").toArray();
        QCOMPARE(events.last().toString(), completed ? QString("completed") : QString("failed"));
        QCOMPARE(answers[5].value("result").toDouble(), completed ? 100.0 : 0.0);
        QCOMPARE(answers[6].value("result").toDouble(), 100.0);
        QCOMPARE(answers[7].value("result").toBool(), completed);
        QCOMPARE(answers[8].value("result").toBool(), !completed);
        QCOMPARE(answers[9].value("result").toBool(), completed);
        const QString notice = answers[10].value("result").toString();
        if (completed) QCOMPARE(notice, QString("Download completed."));
        else QVERIFY2(notice.contains("\\Halvorn.sf2 (the server answered 404)"), qPrintable(notice));
    }

    // A login against a server that never answers returns after the 30 s time-out, and the
    // page's message says so; the program goes on.
    void loginAgainstASilentServer() {
        WebTestService web(QJsonObject{
            {"members", QJsonArray{QJsonObject{{"f_uid", "1"}, {"f_usr1", "u@x.com"}, {"f_pwd1", "pw"}}}}});
        QVERIFY(web.start());
        web.service().setFault("member.jsp", "hang");
        QTemporaryDir home;
        const QByteArray script =
            R"({"call": "login", "args": ["u@x.com", "pw"]})" "\n"
            R"({"call": "accountProblem"})" "\n"
            R"({"call": "isLogedIn"})" "\n"
            R"({"quit": 0})" "\n";
        const QList<QJsonObject> answers = runScript(home.path(), web.root(), script);
        QCOMPARE(answers.size(), 4);
        QCOMPARE(answers[0].value("result").toBool(), false);
        QCOMPARE(answers[1].value("result").toString(),
                 QString("The service did not answer within 30 seconds. Check the network connection and try again."));
        QCOMPARE(answers[2].value("result").toBool(), false);
    }

    // A quit never waits on a picture: album pictures that each take seconds of decoding (legal
    // progressive photos of 7000 x 5000, which would be taken were they waited for) are dropped,
    // and the program ends with status 0 after a SIGTERM or the script's quit, its albums as they
    // were: no picture came in, so none was waited for, however busy the machine.
    void aQuitWaitsOnNoAlbumPicture_data() {
        QTest::addColumn<bool>("signal");
        QTest::newRow("SIGTERM") << true;
        QTest::newRow("the script's quit") << false;
    }
    void aQuitWaitsOnNoAlbumPicture() {
        QFETCH(bool, signal);
        WebTestService web;
        QVERIFY(web.start());
        QTemporaryDir home;
        const QString slow = home.path() + "/slow.jpg";
        QFile picture(slow);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(progressiveJpeg(7000, 5000));
        picture.close();
        QByteArray script = R"({"wait": 500})" "\n";
        for (const char* album : {"Beginner", "Easy", "Medium"}) {
            script += QStringLiteral(R"({"call": "selectAlbum", "args": ["%1", true]})" "\n"
                                     R"({"call": "changeAlbumPicture", "args": ["%2"]})" "\n"
                                     R"({"call": "selectAlbum", "args": ["%1", false]})" "\n")
                          .arg(QLatin1String(album), slow)
                          .toUtf8();
        }
        script += R"({"call": "getSelectedAlbumCount"})" "\n";
        script += signal ? R"({"wait": 60000})" "\n" : R"({"wait": 300})" "\n" R"({"quit": 0})" "\n";
        QProcess process;
        QVERIFY(startScript(process, home.path(), web.root(), script));
        // Once the pictures are chosen (the last call has answered).
        QVERIFY(QTest::qWaitFor([&process] { return process.readAllStandardOutput().contains(R"("result":0)"); },
                                60000));
        if (signal) {
            QThread::msleep(300);
            process.terminate();
        }
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QFile albums(home.path() + "/settings/album.json");
        QVERIFY(albums.open(QIODevice::ReadOnly));
        for (const QJsonValue album : QJsonDocument::fromJson(albums.readAll()).object().value("Album").toArray())
            QCOMPARE(album.toObject().value("ext").toString(), QString());
        QVERIFY(QDir(home.path() + "/settings/AlbumImage").entryList(QDir::Files).isEmpty());
    }

    // The service as a program: its root first, faults from the command line and while it
    // runs, and one decoded log line per request.
    void fakeWebserviceTool() {
        QTemporaryDir dir;
        const QString log = dir.path() + "/requests.log";
        QProcess service;
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service.start(FAKE_WEBSERVICE_BINARY, {"--catalog", QStringLiteral(DEMO_CATALOG), "--log", log, "--fault",
                                               "version.jsp=status:503"});
        QVERIFY(service.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return service.canReadLine(); }, kCeilingMs));
        const QString root = QJsonDocument::fromJson(service.readLine()).object().value("root").toString();
        QVERIFY2(root.startsWith("http://127.0.0.1:"), qPrintable(root));

        DownloadFile client;
        QByteArray body;
        QCOMPARE(client.getSync(root + "user/piano/_xml/version.jsp?f_typ1=lumetto-windows", body, 5000), -1);
        QCOMPARE(client.getSync(root + "_fault?clear=1", body, 5000), 0);
        QCOMPARE(client.getSync(root + "user/piano/_xml/version.jsp?f_typ1=lumetto-windows", body, 5000), 0);
        QVERIFY(body.contains("<version>"));
        QCOMPARE(client.getSync(root + "_fault?page=midi_file.jsp&kind=status:404", body, 5000), 0);
        QCOMPARE(client.getSync(root + "user/piano/_xml/midi_file.jsp?f_num1=2200", body, 5000), -1);
        QCOMPARE(client.getSync(root + "_fault?clear=1", body, 5000), 0);
        QCOMPARE(client.getSync(root + "user/piano/_xml/midi_file.jsp?f_num1=2200", body, 5000), 0);
        QVERIFY(body.startsWith("MThd"));
        QCOMPARE(client.getSync(root + "user/piano/_xml/midi.jsp?pt=11115&kfield1=a1.f_tit1&kkey1=%EC%95%84%20b",
                                body, 5000), 0);
        service.terminate();
        QVERIFY(service.waitForFinished(kCeilingMs));

        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 8);
        const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
        QCOMPARE(last.value("path").toString(), QStringLiteral("/user/piano/_xml/midi.jsp"));
        QCOMPARE(last.value("params").toObject().value("kkey1").toString(), QStringLiteral("아 b"));
        QVERIFY(last.value("raw").toString().endsWith("kkey1=%EC%95%84%20b"));
    }
};

QTEST_MAIN(WebDriveTest)
#include "web_drive_test.moc"
