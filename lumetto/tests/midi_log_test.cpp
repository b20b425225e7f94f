// The log of sent MIDI messages: its lines, its counts, when it reaches the file, and the
// names it gives controllers.
#include <QFile>
#include <QtTest>

#include <memory>
#include <thread>

#include "audio/midi_log.h"
#include "audio/midi_names.h"
#include "audio/midi_send.h"
#include "shell/pstmgr.h"
#include "sonteq_test.h"
#include "sound_log.h"
#include "test_home.h"

namespace {

// The marker text keeps a missing file apart from an empty one, which the block test expects.
QByteArray logText(const QString& home) {
    QFile file(home + "/log/out.txt");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

}  // namespace

// Sends messages through the program's send functions and compares the log file's exact text. Each
// test gets its own home and an open log with logging still off. Text is held back in memory, so a
// test closes the log before reading it; closing writes what is pending and then the two note
// counts, the last without a line end.
class MidiLogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SQT_UseNullBackend(); }

    void init() {
        home_ = std::make_unique<TestHome>();
        QVERIFY(openMidiLog(home_->path()));
    }

    // The switch outlives the log, so it is turned off for the next test. Tests that have already
    // closed the log close it a second time here, and the file is let go before its folder is
    // removed.
    void cleanup() {
        setMidiLogging(false);
        closeMidiLog();
        home_.reset();
    }

    // The upper four bits of the status pick the label and the channel is left out: 0xC3 gives
    // "Program Change" with no trace of channel 3. Only control changes get a name at the end.
    // 0xF8 and 0x45, which is below 0x80 and so no status byte, come out as unknown.
    void sentMessagesAreLogged_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("data1");
        QTest::addColumn<int>("data2");
        QTest::addColumn<QString>("line");
        QTest::newRow("channel volume") << 0xB0 << 7 << 100
                                        << "Control Change: 7, 100, Channel Volume (formerly Main Volume)\n";
        QTest::newRow("clock") << 0xF8 << 0 << 0 << "_UNKNOWN_: 0, 0\n";
        QTest::newRow("program") << 0xC3 << 40 << 0 << "Program Change: 40, 0\n";
        QTest::newRow("pitch bend") << 0xEF << 0 << 64 << "Pitch Bend Change: 0, 64\n";
        QTest::newRow("running data byte") << 0x45 << 1 << 2 << "_UNKNOWN_: 1, 2\n";
        QTest::newRow("sustain") << 0xB1 << 64 << 127 << "Control Change: 64, 127, Damper Pedal on/off (Sustain)\n";
    }
    void sentMessagesAreLogged() {
        QFETCH(int, status);
        QFETCH(int, data1);
        QFETCH(int, data2);
        QFETCH(QString, line);
        SQT_ClearLog();
        setMidiLogging(true);
        sendShortMessage(status, data1, data2);
        // Called without a port, sendShortMessage() uses the keyboard port.
        QCOMPARE(sentShortMessages(), QList<QVector<int>>({{status, data1, data2, SQ_KEYBOARD_PORT}}));
        closeMidiLog();
        // Messages sent this way leave both note counts at zero.
        QCOMPARE(QString::fromUtf8(logText(home_->path())), line + "Note On Count0\nNote Off Count0");
    }

    void notesAreLoggedAndCounted() {
        setMidiLogging(true);
        SQT_ClearLog();
        sendNoteOn(15, 33, 64, SQ_KEYBOARD_PORT);
        sendNoteOff(15, 33, 0, SQ_KEYBOARD_PORT);
        sendNoteOn(0, 60, 90, 3);
        // The channel is joined to the status byte: 0x90 with channel 15 is 0x9F, 0x80 with 15 is
        // 0x8F. The log lines below show neither channel nor port.
        QCOMPARE(sentShortMessages(), QList<QVector<int>>({{0x9F, 33, 64, 128}, {0x8F, 33, 0, 128}, {0x90, 60, 90, 3}}));
        closeMidiLog();
        QCOMPARE(logText(home_->path()),
                 QByteArray("Note on: 33, 64\nNote off: 33, 0\nNote on: 60, 90\nNote On Count2\nNote Off Count1"));
    }

    // Messages sent while logging is off are not counted either, yet closing still writes the two
    // totals.
    void nothingIsLoggedUntilSwitchedOn() {
        sendNoteOn(0, 60, 90, SQ_KEYBOARD_PORT);
        sendShortMessage(0xB0, 7, 100);
        closeMidiLog();
        QCOMPARE(logText(home_->path()), QByteArray("Note On Count0\nNote Off Count0"));
    }

    void managerSwitchesLoggingOn() {
        QVERIFY(!midiLogging());
        PstMgr mgr;
        // Called by name through the meta-object; invokeMethod() returns false if the manager has
        // no such invokable method taking a bool.
        QVERIFY(QMetaObject::invokeMethod(&mgr, "setLogFlag", Q_ARG(bool, true)));
        QVERIFY(midiLogging());
        QVERIFY(QMetaObject::invokeMethod(&mgr, "setLogFlag", Q_ARG(bool, false)));
        QVERIFY(!midiLogging());
    }

    void theFileIsWrittenInBlocksAboveTenThousandCharacters() {
        setMidiLogging(true);
        const QByteArray line = "Note on: 60, 100\n";  // 17 characters
        const int linesInBlock = 10000 / line.size();   // 588 lines, 9996 characters
        for (int i = 0; i < linesInBlock; ++i) sendNoteOn(0, 60, 100, SQ_KEYBOARD_PORT);
        // Empty, not missing: the file exists from the opening on, but 9996 characters do not pass
        // the limit.
        QCOMPARE(logText(home_->path()), QByteArray());
        // The 589th line brings the text to 10013 characters, and the whole of it is written, this
        // line included.
        sendNoteOn(0, 60, 100, SQ_KEYBOARD_PORT);
        QCOMPARE(logText(home_->path()), line.repeated(linesInBlock + 1));
    }

    void twoThreadsCountEveryNote() {
        setMidiLogging(true);
        const auto play = [] {
            // The channel varies but is not logged, so the lines are alike and can be counted. A
            // line torn by the other thread would be missing from the count.
            for (int i = 0; i < 10000; ++i) sendNoteOn(i % 16, 60, 100, SQ_KEYBOARD_PORT);
        };
        std::thread first(play);
        std::thread second(play);
        // Both threads must have ended before the log is closed, or notes would still be coming in
        // after the totals.
        first.join();
        second.join();
        closeMidiLog();
        const QByteArray text = logText(home_->path());
        QVERIFY(text.endsWith("Note On Count20000\nNote Off Count0"));
        QCOMPARE(text.count("Note on: 60, 100\n"), 20000);
    }

    void aLogThatCannotBeOpenedWritesNothing() {
        // Closes the log that init() opened, so that the note below has no open file to go to.
        closeMidiLog();
        TestHome other;
        QFile blocker(other.path() + "/log");
        QVERIFY(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
        blocker.close();
        QVERIFY(!openMidiLog(other.path()));
        setMidiLogging(true);
        sendNoteOn(0, 60, 100, SQ_KEYBOARD_PORT);
        closeMidiLog();
        QVERIFY(QFileInfo(other.path() + "/log").isFile());
        QCOMPARE(QFileInfo(other.path() + "/log").size(), 0);
    }

    // Controllers 32 to 63 are named after the one 32 lower: 45 is the LSB for control 13. Numbers
    // above 127 are cut to seven bits, so 135 gives the name of 7.
    void controllerNames_data() {
        QTest::addColumn<int>("controller");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "Bank Select";
        QTest::newRow("32") << 32 << "LSB for Control 0 (Bank Select)";
        QTest::newRow("33") << 33 << "LSB for Control 1 (Modulation Wheel or Lever)";
        QTest::newRow("38") << 38 << "LSB for Control 6 (Data Entry)";
        QTest::newRow("39") << 39 << "LSB for Control 7 (Channel Volume, formerly Main Volume)";
        QTest::newRow("44") << 44 << "LSB for Control 12 (Effect control 1)";
        QTest::newRow("45") << 45 << "LSB for Control 13 (Effect control 2)";
        QTest::newRow("63") << 63 << "LSB for Control 31 (Undefined)";
        QTest::newRow("84") << 84 << "Portamento Control";
        QTest::newRow("88") << 88 << "High Resolution Velocity Prefix";
        QTest::newRow("95") << 95 << "Effects 5 Depth";
        QTest::newRow("101") << 101 << "RPN - MSB*";
        QTest::newRow("119") << 119 << "Undefined";
        QTest::newRow("127") << 127 << "[MM] Poly Mode On (+ mono off, +all notes off)";
        QTest::newRow("masked") << 128 + 7 << "Channel Volume (formerly Main Volume)";
    }
    void controllerNames() {
        QFETCH(int, controller);
        QFETCH(QString, name);
        QCOMPARE(QString::fromLatin1(controllerName(controller)), name);
    }

private:
    // Made anew for each test, so no log text carries over.
    std::unique_ptr<TestHome> home_;
};

QTEST_MAIN(MidiLogTest)
#include "midi_log_test.moc"
