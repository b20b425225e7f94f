// The program's scripted commands for the song library: "model" reads a context-property model,
// "http" runs requests on a client of the script's own, against the local web service.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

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
            R"({"model": "noSuchModel"})" "\n" +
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
        QCOMPARE(answers.size(), 6);
        QCOMPARE(answers[0].value("result").toArray(),
                 (QJsonArray{QJsonObject{{"fnum1", "2200"}, {"ftit1", "Beyer _1"}},
                             QJsonObject{{"fnum1", "1240"}, {"ftit1", "Jingle bells"}}}));
        QVERIFY(answers[1].contains("error"));
        const QJsonObject got = answers[2].value("result").toObject();
        QCOMPARE(got.value("rc").toInt(), 0);
        QVERIFY(got.value("body").toString().contains("<version>1.0.3</version>"));
        QCOMPARE(answers[3].value("result").toInt(), 1);
        QCOMPARE(answers[4].value("result").toObject(), (QJsonObject{{"finished", 2}, {"max", 1500}}));
        QFile redirected(home.path() + "/a b.bin");
        QVERIFY(redirected.open(QIODevice::ReadOnly));
        QCOMPARE(redirected.readAll(), QByteArray(1500, 'c'));
    }
};

QTEST_MAIN(WebDriveTest)
#include "web_drive_test.moc"
