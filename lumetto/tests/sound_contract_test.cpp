// What the shell relies on of the sound engine, checked on its null back end with the song the
// manager opened: positions in song time up to the end, the messages and their thread, the tempo,
// short messages from several threads, and clicks that sound.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "fake_notarix.h"
#include "shell/pstmgr.h"
#include "sonteq_test.h"
#include "sound_test_support.h"
#include "test_home.h"
#include "views/staff_setting.h"

namespace {

// [code, wParam, lParam] of the engine's messages since the last clear.
QList<QVector<int>> messages(int code) {
    // Keeps the log's order, so last() is the newest message of that code; in each entry, index 1
    // is wParam and index 2 is lParam.
    QList<QVector<int>> out;
    const QJsonArray all = QJsonDocument::fromJson(QByteArray(SQT_Log())).object().value("messages").toArray();
    for (const QJsonValue& m : all) {
        const QJsonArray a = m.toArray();
        if (a.at(0).toInt() == code) out.append({a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt()});
    }
    return out;
}

// Renders ms of audio in blocks of 20 ms; the loudest block's RMS.
float advance(int ms) {
    float loudest = 0;
    // The last block is cut to what is left: 50 ms is rendered as 20, 20 and 10.
    for (int done = 0; done < ms; done += 20) loudest = std::max(loudest, SQT_Advance(std::min(20, ms - done)));
    SQT_WaitIdle();
    return loudest;
}

// The callback is a plain function and can capture nothing, so the set it fills is global. The
// engine's thread writes it and the test reads it, hence the lock on both sides.
std::mutex g_threadsMutex;
std::set<std::thread::id> g_threads;
void recordThread(int32_t, int32_t, int32_t) {
    std::lock_guard<std::mutex> lock(g_threadsMutex);
    g_threads.insert(std::this_thread::get_id());
}

}  // namespace

// The tests share one manager and one engine: init opens the song anew, and cleanup pauses and
// takes back the tempo change. Qt Test runs the slots in the order they are declared, so the test
// that ends the engine has to stay the last.
class SoundContractTest : public QObject {
    Q_OBJECT
private:
    TestHome* home_ = nullptr;
    PstMgr* mgr_ = nullptr;
    QString four_;

private slots:
    void initTestCase() {
        startSoundTest();
        home_ = new TestHome;
        mgr_ = new PstMgr;
        mgr_->staffSetting().mCountInEnabled = false;
        four_ = QFINDTESTDATA("data/four.mid");
    }
    void cleanupTestCase() {
        // The manager was made after the home and goes before it.
        delete mgr_;
        delete home_;
    }
    void init() {
        fakenx::reset();
        fakenx::setMeasures(4, 4);
        mgr_->onMidiFileOpen(four_);
        deliverEngineMessages();
        // Cleared last, once the opening's own messages are delivered, so a test counts only what
        // it causes itself: eachStartAndEachOpenIsReported opens the song again and expects one
        // SQ_MSG_SONG_LOADED, not two.
        SQT_ClearLog();
    }
    void cleanup() {
        SQ_Pause(0);
        SQ_SetBpmDelta(0);
        deliverEngineMessages();
    }

    void positionsReachTheEndOfTheLastMeasure() {
        // Four measures of four beats at 120 BPM: 16 beats of 500 ms are 8000 ms.
        QCOMPARE(mgr_->totalTime(), 8000);
        SQ_Play();
        // Renders a second more than the song lasts, so the last report also shows that the
        // position stops at the end and does not run past it.
        advance(9000);
        const auto reports = messages(SQ_MSG_PLAY_POSITION);
        // One report for each block of 20 ms: 8000 / 20 = 400.
        QVERIFY(reports.size() >= 400);
        for (int i = 1; i < reports.size(); ++i) {
            QVERIFY(reports[i][2] >= reports[i - 1][2]);
            QVERIFY2(reports[i][2] - reports[i - 1][2] <= 20, qPrintable(QString::number(reports[i][2])));
        }
        QCOMPARE(reports.last()[2], mgr_->totalTime());
    }

    void positionsAndTempoIncludeTheChange() {
        // The change is added to the song's own tempo: 120 + 10 = 130.
        SQ_SetBpmDelta(10);
        QCOMPARE(SQ_GetCurBpm(), 130);
        SQ_Play();
        advance(1200);
        // 1200 ms of sound at 130 of 120 BPM is 1300 ms of song.
        QVERIFY(qAbs(messages(SQ_MSG_PLAY_POSITION).last()[2] - 1300) <= 20);
    }

    void eachStartAndEachOpenIsReported() {
        mgr_->onMidiFileOpen(four_);
        SQ_Play();
        advance(100);
        SQ_Pause(0);
        SQ_Play();
        deliverEngineMessages();
        QCOMPARE(messages(SQ_MSG_SONG_LOADED).size(), 1);
        int starts = 0;
        // Counts only the changes to playing, since the pause between the two starts may report a
        // state of its own.
        for (const auto& state : messages(SQ_MSG_PLAYER_STATE)) starts += state[1] == SQ_PLAYER_PLAYING;
        QCOMPARE(starts, 2);
        QCOMPARE(fakenx::count("NX_StartRecording(1, 120)"), 2);
    }

    void callbacksComeOnTheEnginesThread() {
        SQ_SetCallback(recordThread);
        SQ_Play();
        advance(100);
        SQ_SetChannelVolume(90, 0, 0);
        SQT_WaitIdle();
        // The manager's callback is put back before the checks, because a failed QVERIFY returns
        // at once and would leave later tests without the manager's messages.
        SQ_SetCallback(&PstMgr::onEngineMessage);
        std::lock_guard<std::mutex> lock(g_threadsMutex);
        // Checked first, as an empty set would also pass the next check without a single callback
        // having come.
        QVERIFY(!g_threads.empty());
        QCOMPARE(g_threads.count(std::this_thread::get_id()), size_t(0));
    }

    void clicksSound() {
        SQ_SetChannelMute(1, 0, 0);  // the song's melody
        advance(2000);               // what earlier tests left dies away
        const float quiet = advance(200);
        // With the melody muted the output is all but silent, so the levels above 1e-3 below, at
        // least ten times this limit, come from the clicks.
        QVERIFY2(quiet < 1e-4f, qPrintable(QString::number(quiet)));
        // A count-in click as the transport sends it.
        const uint8_t on[3] = {0x9F, 33, 64};
        // The high four bits of the first byte tell note-on (9) from note-off (8) and the low four
        // give the channel. Both messages name the sixteenth channel and key 33, so this one ends
        // the click begun by the other.
        const uint8_t off[3] = {0x8F, 33, 64};
        SQ_MidiOutShortMsg(on, SQ_KEYBOARD_PORT);
        const float countIn = advance(60);
        SQ_MidiOutShortMsg(off, SQ_KEYBOARD_PORT);
        QVERIFY2(countIn > 1e-3f, qPrintable(QString::number(countIn)));
        // Lets the count-in click die away, so that it cannot be taken for the metronome.
        advance(500);
        // The player's metronome on the beats.
        MetronomeInfo metronome{};
        // Reads the present settings first, so the fields not set here go back to the engine as
        // they were.
        SQ_GetMetronomeInfo(&metronome);
        metronome.on = 1;
        metronome.startMs = 0;
        metronome.endMs = 8000;
        SQ_SetMetronomeInfo(&metronome);
        SQ_Play();
        // A second at 120 BPM takes in the beats at 0 and 500 ms.
        const float beats = advance(1000);
        // The metronome and the mute are undone before the last check, which returns at once if it
        // fails.
        metronome.on = 0;
        SQ_SetMetronomeInfo(&metronome);
        SQ_SetChannelMute(0, 0, 0);
        QVERIFY2(beats > 1e-3f, qPrintable(QString::number(beats)));
    }

    // Last: it ends the engine.
    void shortMessagesFromTwoThreadsAndAfterTerminate() {
        // Both threads spin until this is set, so that their messages overlap instead of one
        // thread finishing before the other has begun.
        std::atomic<bool> go{false};
        auto keyboard = [&go](uint8_t key) {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 300; ++i) {
                const uint8_t on[3] = {0x90, key, 80};
                const uint8_t off[3] = {0x80, key, 0};
                SQ_MidiOutShortMsg(on, SQ_KEYBOARD_PORT);
                SQ_MidiOutShortMsg(off, SQ_KEYBOARD_PORT);
            }
        };
        std::thread left(keyboard, 48), right(keyboard, 72);
        go = true;
        SQ_Play();
        advance(200);
        // Both threads have to be done before the log is counted.
        left.join();
        right.join();
        int sent = 0;
        for (const QJsonValue& c : sqCalls()) sent += c.toArray().at(0).toString() == "SQ_MidiOutShortMsg";
        // Two threads, 300 rounds each, a note-on and a note-off a round: 2 x 300 x 2 = 1200, so
        // no message was lost.
        QCOMPARE(sent, 1200);
        SQ_Terminate();
        const uint8_t late[3] = {0x90, 60, 80};
        // After the end, messages to either port must simply return, and the tempo reads 0. The
        // same goes for cleanup, which still calls SQ_Pause and SQ_SetBpmDelta after this test.
        SQ_MidiOutShortMsg(late, SQ_KEYBOARD_PORT);
        SQ_MidiOutShortMsg(late, 0);
        QCOMPARE(SQ_GetCurBpm(), 0);
    }
};

QTEST_MAIN(SoundContractTest)
#include "sound_contract_test.moc"
