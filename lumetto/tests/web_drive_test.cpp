// The program's scripted commands for the song library: "model" reads a context-property model,
// "http" runs requests on a client of the script's own, against the local web service; the top
// menu's recent list reads "Playlists".
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include "library/download_file.h"
#include "web_test_service.h"

namespace {

// The answers of a scripted run, one object a line, events left out.
QList<QJsonObject> runScript(const QString& home, const QString& root, const QByteArray& script) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMETTO_HOME", home);
    env.insert("LUMETTO_SERVICE_ROOT", root);
    env.insert("LUMETTO_MSGBOX", "reject");
    env.insert("LUMETTO_SOUND", "null");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(LUMETTO_BINARY, {"--drive", "-"});
    QList<QJsonObject> answers;
    if (!process.waitForStarted()) return answers;
    process.write(script);
    process.closeWriteChannel();
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    if (!finished.wait(120000)) {
        process.kill();
        return answers;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (!object.isEmpty() && !object.contains("event")) answers << object;
    }
    return answers;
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
        QCOMPARE(answers[5].value("result").toObject(), (QJsonObject{{"finished", 2}, {"max", 1500}}));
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
        QVERIFY(QTest::qWaitFor([&] { return service.canReadLine(); }, 20000));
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
        QVERIFY(service.waitForFinished(10000));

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
