// Engine messages and cast commands as the manager dispatches them on the GUI thread, and MIDI
// input bytes as the ports deliver them.
#include <QJsonArray>
#include <QtTest>

#include <functional>
#include <thread>

#include "audio/channel_table.h"
#include "audio/sq_msg_event.h"
#include "cast/cast_msg_event.h"
#include "fake_notarix.h"
#include "shell/pstmgr.h"
#include "sonteq_test.h"
#include "sound_log.h"
#include "sound_test_support.h"
#include "test_home.h"

namespace {

QJsonArray call(std::initializer_list<QJsonValue> parts) { return QJsonArray(parts); }

struct Posted {
    int code, wParam, lParam;
};

}  // namespace

class EngineEventsTest : public QObject {
    Q_OBJECT
private:
    // Made before mgr_ and deleted after it, so the manager's whole life falls within that of the
    // home.
    TestHome* home_ = nullptr;
    PstMgr* mgr_ = nullptr;

private slots:
    void initTestCase() {
        startSoundTest();
        home_ = new TestHome;
        mgr_ = new PstMgr;
    }
    void cleanupTestCase() {
        delete mgr_;
        delete home_;
    }
    // One manager serves all tests, so shared tables and logs are put back before each row.
    // Delivery comes first: whatever waiting messages log or change is then wiped by the three
    // resets.
    void init() {
        deliverEngineMessages();
        resetChannelTable();
        fakenx::reset();
        clearSqCalls();
    }

    void engineMessagesDispatch_data() {
        QTest::addColumn<QVector<int>>("message");  // code, wParam, lParam; posted twice when a 4th is 2
        QTest::addColumn<int>("reverb");            // of port 3, channel 15 afterwards
        QTest::addColumn<int>("recordingStarts");
        QTest::addColumn<bool>("handsUnmuted");
        // wParam 0x030F is port 3 in the high byte and channel 15 in the low byte. Rows that leave
        // the entry alone expect 40, its value after the reset.
        QTest::newRow("reverb of channel 15") << QVector<int>{1287, 0x030F, 50} << 50 << 0 << false;
        QTest::newRow("channel 16 is beyond the table") << QVector<int>{1287, 0x0310, 50} << 40 << 0 << false;
        QTest::newRow("player paused") << QVector<int>{1305, 1, 0} << 40 << 0 << false;
        QTest::newRow("player started") << QVector<int>{1305, 2, 0} << 40 << 1 << false;
        QTest::newRow("started twice") << QVector<int>{1305, 2, 0, 2} << 40 << 2 << false;
        QTest::newRow("song loaded") << QVector<int>{1295, 0, 0} << 40 << 0 << true;
        QTest::newRow("unknown code") << QVector<int>{1300, 2, 0} << 40 << 0 << false;
    }
    void engineMessagesDispatch() {
        QFETCH(QVector<int>, message);
        QFETCH(int, reverb);
        QFETCH(int, recordingStarts);
        QFETCH(bool, handsUnmuted);
        const int times = message.size() > 3 ? message[3] : 1;
        // From the engine's side: posted by the callback, delivered by the event loop.
        for (int i = 0; i < times; ++i) PstMgr::onEngineMessage(message[0], message[1], message[2]);
        // Posting only queues the messages, so the checks below would see no effect without this
        // flush.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(channelTable[3][15].reverb, reverb);
        QCOMPARE(channelTable[3][0].reverb, 40);  // channel 16 is not channel 0
        // The log prints true as 1, so this text means keepTrack true with a division of 120.
        QCOMPARE(fakenx::count("NX_StartRecording(1, 120)"), recordingStarts);
        const QJsonArray mutes = callsNamed(sqCalls(), "SQ_SetChannelMute");
        QCOMPARE(mutes.contains(call({"SQ_SetChannelMute", 0, 0, 0})), handsUnmuted);
        QCOMPARE(mutes.contains(call({"SQ_SetChannelMute", 0, 1, 0})), handsUnmuted);
    }

    // The order matters: position 1500 is queued while the song is open and delivered once it is
    // closed. A flush before closeMidi would hand it to an open song and prove nothing about late
    // reports.
    void lateTimeReportMovesNothing() {
        const QString song = QFINDTESTDATA("data/four.mid");
        fakenx::setMeasures(4, 4);
        mgr_->onMidiFileOpen(song);
        PstMgr::onEngineMessage(SQ_MSG_PLAY_POSITION, 0, 1500);  // posted before the close
        mgr_->closeMidi();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(mgr_->currentTime(), 0);
    }

    void castCommandsBeyondSixAreIgnored() {
        const QVariantMap before = mgr_->driveState();
        for (int code : {7, 100, -1}) {
            Cast_MsgEvent command(code, 5, "title", "composer");
            // sendEvent runs the handler before it returns and takes no ownership, so a local
            // event will do. The posted ones below must be on the heap, because Qt deletes them
            // after delivery.
            QCoreApplication::sendEvent(mgr_, &command);
        }
        // The records go with the event.
        QCoreApplication::postEvent(mgr_, new Cast_MsgEvent(std::make_unique<CastSyncRecord>()));
        QCoreApplication::postEvent(mgr_, new Cast_MsgEvent(std::make_unique<CastSeekRecord>()));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(mgr_->driveState(), before);
        QVERIFY(sqCalls().isEmpty());
    }

    void midiInputBytesArePackedLowByteFirst() {
        // A port's thread hands over one packed word: status, data 1, data 2 from the low byte.
        const uint32_t noteOn = 0x90 | 60 << 8 | 100 << 16;
        // 60 is 0x3C, so this word is 0x3C80; the note on above, with 100 or 0x64 on top, is
        // 0x643C90.
        const uint32_t noteOff = 0x80 | 60 << 8 | 0 << 16;
        std::thread port([&] {
            PstMgr::onMidiInData(&noteOn, nullptr);
            PstMgr::onMidiInData(&noteOff, nullptr);
        });
        // The thread reads both words by reference, so they must outlive it. After the join both
        // calls have returned and the count can be checked.
        port.join();
        const auto sent = sentShortMessages();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).mid(0, 3), (QVector<int>{0x90, 60, 100}));
        // Of the note off just the key is checked; its status and velocity may differ.
        QCOMPARE(sent.at(1).mid(0, 3).at(1), 60);
    }
};

QTEST_MAIN(EngineEventsTest)
#include "engine_events_test.moc"
