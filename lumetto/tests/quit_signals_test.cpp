// The quit signals: one that comes is reported once the program looks; a hang-up or an interrupt
// the program inherited ignored (nohup, a script's background job) stays ignored.
#include <QtTest>

#include <csignal>

#include "shell/quit_signals.h"

class QuitSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void aSignalInheritedIgnoredStaysIgnored_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("inheritedIgnored");
        QTest::addColumn<int>("received");
        QTest::newRow("hang-up") << SIGHUP << false << SIGHUP;
        QTest::newRow("hang-up under nohup") << SIGHUP << true << 0;
        QTest::newRow("interrupt") << SIGINT << false << SIGINT;
        QTest::newRow("interrupt in a background job") << SIGINT << true << 0;
        QTest::newRow("terminate") << SIGTERM << false << SIGTERM;
    }
    void aSignalInheritedIgnoredStaysIgnored() {
        QFETCH(int, number);
        QFETCH(bool, inheritedIgnored);
        QFETCH(int, received);
        std::signal(number, inheritedIgnored ? SIG_IGN : SIG_DFL);
        {
            QuitSignals watcher;
            QVERIFY(watcher.installed());
            // Delivered to this thread before raise returns: handled, or ignored.
            std::raise(number);
            QCOMPARE(watcher.received(), received);
        }
        // Gone, the watcher leaves the signal as it found it.
        struct sigaction after {};
        sigaction(number, nullptr, &after);
        QCOMPARE(after.sa_handler == SIG_IGN, inheritedIgnored);
        std::signal(number, SIG_DFL);
    }
};

QTEST_GUILESS_MAIN(QuitSignalsTest)
#include "quit_signals_test.moc"
