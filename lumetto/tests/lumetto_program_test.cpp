// The built program under a script on standard input: the update notice accepted ends it before
// any window or file, declined it starts, shows its main page and tears down at the script's end.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/types.h>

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

// Whether a thread of the process waits in the open of a pipe that no one writes.
bool aThreadWaitsForAPipe(qint64 pid) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(tasks + "/" + task + "/wchan");
        if (wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("wait_for_partner")) return true;
    }
    return false;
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

    // A quit while a song loads ends the program at once, its files kept as a quit keeps them:
    // the song here is a pipe that gives nothing, so the load never ends by itself.
    void aQuitWhileASongLoadsEndsTheProgram() {
        VersionServer server(VersionServer::versionPage("1.0.3", ""));
        QTemporaryDir dir;
        const QString song = dir.path() + "/song.mid";
        QVERIFY(::mkfifo(QFile::encodeName(song).constData(), 0600) == 0);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMETTO_HOME", dir.path() + "/home");
        env.insert("LUMETTO_SERVICE_ROOT", server.root());
        env.insert("LUMETTO_MSGBOX", "reject");
        env.insert("LUMETTO_SOUND", "null");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(LUMETTO_BINARY, {"--drive", "-"});
        QVERIFY(process.waitForStarted());
        process.write("{\"wait\": 1}\n");
        QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 120000);
        const QString settings = dir.path() + "/home/settings/generalsetting.json";
        QFile::remove(settings);
        process.write(QJsonDocument(QJsonObject{{"call", "onMidiFileOpen"}, {"args", QJsonArray{song}}})
                          .toJson(QJsonDocument::Compact) +
                      "\n");
        // Once the load waits for the pipe's other end, which never comes.
        QTRY_VERIFY_WITH_TIMEOUT(aThreadWaitsForAPipe(process.processId()), 120000);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        const bool ended = process.state() == QProcess::NotRunning || finished.wait(120000);
        if (!ended) {
            // The other end lets the load go on, and the program be ended.
            const int writer = ::open(QFile::encodeName(song).constData(), O_WRONLY | O_NONBLOCK);
            process.kill();
            process.waitForFinished();
            ::close(writer);
        }
        QVERIFY(ended);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(QFileInfo::exists(settings));
    }

    // A quit by signal has no one to answer a box: the saves that fail at its teardown are told
    // on standard error, and the program ends with status 0.
    void failedSavesAtASignalsQuitGoToStandardError() {
        VersionServer server(VersionServer::versionPage("1.0.3", ""));
        QTemporaryDir dir;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMETTO_HOME", dir.path());
        env.insert("LUMETTO_SERVICE_ROOT", server.root());
        env.remove("LUMETTO_MSGBOX");
        env.insert("LUMETTO_SOUND", "null");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(LUMETTO_BINARY, {"--drive", "-"});
        QVERIFY(process.waitForStarted());
        process.write("{\"wait\": 1}\n");
        QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 120000);
        // Nothing can be written in the data folder's "settings" folder.
        QDir(dir.path() + "/settings").removeRecursively();
        QFile blocked(dir.path() + "/settings");
        QVERIFY(blocked.open(QIODevice::WriteOnly));
        blocked.close();
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
        QVERIFY(finished.wait(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.contains("Couldn't save the settings to " + dir.path() + "/settings/generalsetting.json"),
                 qPrintable(errors));
    }
};

QTEST_MAIN(LumettoProgramTest)
#include "lumetto_program_test.moc"
