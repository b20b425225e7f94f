// A quit signal from the program's first moment on: held back while the program loads its
// libraries, it ends the program by its normal quit, with status 0.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/types.h>

namespace {

// Whether the process's status line `field` ("SigBlk:", "SigCgt:") has the signal's bit; false
// once the process is gone.
bool hasSignalBit(qint64 pid, const QByteArray& field, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return (line.mid(field.size()).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

}  // namespace

class QuitSignalStartTest : public QObject {
    Q_OBJECT
private slots:
    // The signal is held from the start, before the program catches it, and one sent at any
    // moment of the loading that follows ends the program with status 0.
    void aSignalWhileTheProgramLoadsEndsItCleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("afterMs");
        for (const auto& [name, number] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}})
            for (int ms : {0, 5, 40, 200})
                QTest::addRow("%s %d ms", name, ms) << number << ms;
    }
    void aSignalWhileTheProgramLoadsEndsItCleanly() {
        QFETCH(int, signal);
        QFETCH(int, afterMs);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMETTO_HOME", home.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(LUMETTO_BINARY), QStringList());
        QVERIFY(program.waitForStarted());
        const qint64 pid = program.processId();
        // Held, or caught: whichever comes first; only a program that holds it first passes.
        bool held = false;
        bool caught = false;
        while (!held && !caught && program.state() == QProcess::Running) {
            held = hasSignalBit(pid, "SigBlk:", signal);
            caught = hasSignalBit(pid, "SigCgt:", signal);
        }
        QVERIFY2(held, "the signal was not held back while the program loaded");
        QThread::msleep(static_cast<unsigned long>(afterMs));
        QCOMPARE(::kill(static_cast<pid_t>(pid), signal), 0);
        // The start and the teardown, however slow the machine.
        QVERIFY(program.waitForFinished(600000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(QuitSignalStartTest)
#include "quit_signal_start_test.moc"
