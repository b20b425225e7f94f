// The cast session: received commands reach the owner's callbacks, and a client's held sync
// takes the host's later play, pause, tempo and seek.
#include <QtTest>

#include "cast/cast_clock.h"
#include "cast/cast_message.h"
#include "cast/cast_session.h"
#include "cast/process_command.h"
#include "views/staff_setting.h"

// Runs one CastSession through two paths. Events and encoded messages go in through the Qt event
// queue, and the callbacks given at the start write a line each to a shared log that the tests
// compare. The holding calls are made on the session directly and checked on the sync record it
// gives back. All tests use the same started session, so each has to leave it without a pending
// sync.
class CastSessionTest : public QObject {
    Q_OBJECT
    StaffSetting staff_;
    QStringList log_;
    // Declared after the staff setting, so it is destroyed before the object its owner points to.
    CastSession session_;

private slots:
    void initTestCase() {
        CastSession::Owner owner;
        owner.staffSetting = &staff_;
        CastSession::Commands commands;
        commands.openSong = [this](int songNo, const QByteArray& title, const QByteArray& composer) {
            // Title and composer go in through one arg call, so a percent sign with a digit inside
            // the title is not taken for the composer's place.
            log_ << QString("open %1 %2 %3").arg(songNo).arg(QString(title), QString(composer));
        };
        commands.syncSong = [this](std::unique_ptr<CastSyncRecord> record) {
            log_ << QString("sync %1").arg(record->seekPos);
        };
        commands.play = [this] { log_ << "play"; };
        commands.pause = [this] { log_ << "pause"; };
        commands.stop = [this] { log_ << "stop"; };
        commands.tempo = [this](int delta) { log_ << QString("tempo %1").arg(delta); };
        commands.seek = [this](const CastSeekRecord& record) { log_ << QString("seek %1").arg(record.seekPos); };
        session_.start(std::move(owner), std::move(commands));
    }
    void cleanupTestCase() { session_.stop(); }
    // Runs before every test row, so each compares only its own lines although the session lives
    // on.
    void init() { log_.clear(); }

    void commandsReachTheirCallbacks_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open") << int(Cast_MsgEvent::OpenSong) << "open 5 title composer";
        QTest::newRow("play") << int(Cast_MsgEvent::Play) << "play";
        QTest::newRow("pause") << int(Cast_MsgEvent::Pause) << "pause";
        QTest::newRow("stop") << int(Cast_MsgEvent::Stop) << "stop";
        // The event built below carries 5 as its number, which is the song number for an open and
        // the delta for a tempo.
        QTest::newRow("tempo") << int(Cast_MsgEvent::Tempo) << "tempo 5";
        // Without their records a sync and a seek carry nothing to report.
        QTest::newRow("sync without record") << int(Cast_MsgEvent::SyncSong) << "";
        QTest::newRow("seek without record") << int(Cast_MsgEvent::Seek) << "";
        // A code outside the known commands has to be dropped without reaching a callback.
        QTest::newRow("beyond seek") << 7 << "";
        QTest::newRow("negative") << -1 << "";
    }
    void commandsReachTheirCallbacks() {
        QFETCH(int, code);
        QFETCH(QString, expected);
        // The queue takes ownership of the event, so it must come from new; sending the posted
        // events delivers it before the comparison.
        QCoreApplication::postEvent(&session_, new Cast_MsgEvent(code, 5, "title", "composer"));
        QCoreApplication::sendPostedEvents();
        // An empty text stands for no log line at all; a list holding one empty string would not
        // equal the empty log.
        QCOMPARE(log_, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    // The session is the one the command processing posts to, records and all.
    void receivedMessagesArriveInOrder() {
        ProcessCommand* processor = ProcessCommand::instance();
        processor->onCommandReceive(writeSyncMidi({castClockNow(), 1500, 0, true}), std::string());
        processor->onCommandReceive(writeOpenMidi({2200, "Moon River", "Composer"}), std::string());
        processor->onCommandReceive(writeTempo(-3), std::string());
        // Nothing is checked until all three are queued, so the log shows the order of arrival.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(log_, (QStringList{"sync 1500", "open 2200 Moon River Composer", "tempo -3"}));
    }

    void aHeldSyncTakesTheLaterCommands() {
        // With no sync held, playing and seek are refused with false, and a tempo must not create
        // a record.
        QVERIFY(!session_.holdPlaying(true));
        QVERIFY(!session_.holdSeek({10, 20}));
        session_.holdTempo(4);
        QVERIFY(session_.pendingSync() == nullptr);

        session_.holdSync(std::make_unique<CastSyncRecord>());
        QVERIFY(session_.holdPlaying(true));
        QVERIFY(session_.holdSeek({123, 2500}));
        session_.holdTempo(-2);
        const std::unique_ptr<CastSyncRecord> record = session_.takePendingSync();
        QVERIFY(session_.pendingSync() == nullptr);
        QVERIFY(record != nullptr);
        QCOMPARE(record->deviceTime64, int64_t(123));
        QCOMPARE(record->seekPos, 2500);
        // The delta of 4 offered before the sync existed was not kept; otherwise an adding hold
        // would give 2 here.
        QCOMPARE(record->tempoDelta, -2);
        QVERIFY(record->isPlaying);
    }
};

QTEST_MAIN(CastSessionTest)
#include "cast_session_test.moc"
