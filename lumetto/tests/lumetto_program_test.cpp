// The built program under a script on standard input: the update notice accepted ends it before
// any window or file, declined it starts, shows its main page and tears down at the script's end.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "version_server.h"

namespace {

struct Run {
    int exitCode = -1;
    QList<QJsonObject> lines;
};

// Runs the program with `script` on standard input while the test's event loop serves.
Run runProgram(const QString& home, const QString& serviceRoot, const QString& msgbox, const QByteArray& script) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMETTO_HOME", home);
    env.insert("LUMETTO_SERVICE_ROOT", serviceRoot);
    env.insert("LUMETTO_MSGBOX", msgbox);
    env.insert("LUMETTO_SOUND", "null");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(LUMETTO_BINARY, {"--drive", "-"});
    Run run;
    if (!process.waitForStarted()) return run;
    process.write(script);
    process.closeWriteChannel();
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    if (!finished.wait(120000)) {
        process.kill();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (line.startsWith('{')) run.lines << QJsonDocument::fromJson(line).object();
    return run;
}

QList<QJsonObject> events(const Run& run, const QString& name) {
    QList<QJsonObject> found;
    for (const QJsonObject& line : run.lines)
        if (line.value("event").toString() == name) found << line;
    return found;
}

}  // namespace

class LumettoProgramTest : public QObject {
    Q_OBJECT

private slots:
    void acceptedUpdateEndsBeforeAnyWindow() {
        VersionServer server(VersionServer::versionPage("1.0.4", "Faster songs"));
        QTemporaryDir dir;
        const QString home = dir.path() + "/home";
        const Run run = runProgram(home, server.root(), "accept", "");
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> boxes = events(run, "msgbox");
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].value("text").toString(), QStringLiteral("업데이트 알림."));
        QCOMPARE(boxes[0].value("info").toString(), QStringLiteral("Faster songs"));
        QCOMPARE(boxes[0].value("answer").toString(), QStringLiteral("accept"));
        const QList<QJsonObject> opens = events(run, "open");
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens[0].value("url").toString(), server.root().chopped(1));
        QVERIFY(!QFileInfo::exists(home));
    }

    void declinedUpdateRunsTheProgramToTheScriptsEnd() {
        VersionServer server(VersionServer::versionPage("2.0", "Two"));
        QTemporaryDir dir;
        const Run run = runProgram(dir.path(), server.root(), "reject", "{\"quit\": 3}\n");
        QCOMPARE(run.exitCode, 3);
        const QList<QJsonObject> boxes = events(run, "msgbox");
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].value("answer").toString(), QStringLiteral("reject"));
        QVERIFY(events(run, "open").isEmpty());
        for (const char* file : {"ttf/GLYVANTA.ttf", "ttf/DroidSansFallback.ttf", "Sonteq.ini", "soundlib/obmap.db",
                                 "settings/generalsetting.json"})
            QVERIFY2(QFileInfo::exists(dir.path() + "/" + file), file);
    }
};

QTEST_MAIN(LumettoProgramTest)
#include "lumetto_program_test.moc"
