// Practice runs on the real score engine: the user's notes come in through the MIDI input
// callback while the null back end's clock moves, and the run is scored at the pause.
#include <QFile>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

#include "shell/pstmgr.h"
#include "shell/rt_setting.h"
#include "sonteq_test.h"
#include "sound_test_support.h"
#include "test_home.h"
#include "tests/support/smf_builder.h"
#include "views/piano.h"

namespace {

using testsupport::SmfBuilder;

constexpr int kNotes = 8;
constexpr int kQuarterMs = 500;

// A right-hand melody of eight quarter notes over two 4/4 measures at 120 beats a minute.
QString writeMelody(const QString& folder) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(3840);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < kNotes; ++i) melody.NoteOn(0, 0, 60 + i, 100).NoteOff(480, 0, 60 + i);
    const QString path = folder + "/melody.mid";
    const std::string bytes = b.WriteTempFile("lumetto_practice_melody");
    QFile::remove(path);
    QFile::copy(QString::fromStdString(bytes), path);
    return path;
}

void midiIn(int status, int key, int velocity) {
    const uint32_t message = static_cast<uint32_t>(status | key << 8 | velocity << 16);
    PstMgr::onMidiInData(&message, nullptr);
    QCoreApplication::sendPostedEvents();
}

}  // namespace

class PracticeEngineTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        startSoundTest();
        RtSetting::instance()->restoreDefaults();
        piano_ = std::make_unique<Piano>();
        mgr_ = std::make_unique<PstMgr>();
        mgr_->staffSetting().mCountInEnabled = false;
        mgr_->setScreenMode(1);
        mgr_->onMidiFileOpen(writeMelody(home_.path()));
        deliverEngineMessages();
        mgr_->setRtMode(10);
        deliverEngineMessages();
    }
    void cleanup() {
        mgr_.reset();
        piano_.reset();
    }

    void notesPlayedOnTimeScoreFull() {
        mgr_->playPause();
        deliverEngineMessages();
        int now = 0;
        for (int i = 0; i < kNotes; ++i) {
            advanceTo(i * kQuarterMs + 10, &now);
            midiIn(0x90, 60 + i, 100);
            advanceTo(i * kQuarterMs + kQuarterMs - 40, &now);
            midiIn(0x80, 60 + i, 0);
        }
        advanceTo(kNotes * kQuarterMs - 10, &now);
        mgr_->playPause();
        const QString track = home_.path() + "/midi/melody._rt.rtm";
        QCOMPARE(mgr_->practiceTrackPath(), track);
        QFile file(track);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), QByteArray("MThd"));
        QCOMPARE(mgr_->replayMode(), 10);
        QCOMPARE(counts(), (QList<int>{100, kNotes, kNotes, 0, 0}));
    }

    void nothingPlayedScoresNothing() {
        mgr_->playPause();
        deliverEngineMessages();
        int now = 0;
        advanceTo(kNotes * kQuarterMs - 10, &now);
        mgr_->playPause();
        QCOMPARE(counts(), (QList<int>{0, kNotes, 0, kNotes, 0}));
    }

private:
    // Score, total, correct, wrong pitch and wrong rhythm of the current result.
    QList<int> counts() const {
        const RtInfo& info = mgr_->currentRtInfo();
        return {info.score, info.total, info.matched, info.wrongPitch, info.wrongRhythm};
    }
    // The recorder grows notes in cycles of wall time: the clock moves in small steps with
    // short real waits.
    static void advanceTo(int ms, int* now) {
        while (*now < ms) {
            const int step = std::min(20, ms - *now);
            SQT_Advance(step);
            *now += step;
            deliverEngineMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    TestHome home_;
    std::unique_ptr<Piano> piano_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(PracticeEngineTest)
#include "practice_engine_test.moc"
