// Practice runs on the real score engine: the user's notes come in through the MIDI input
// callback while the null back end's clock moves, and the run is scored at the pause.
#include <QFile>
#include <QtTest>

#include <memory>

#include "practice_input.h"
#include "shell/pstmgr.h"
#include "shell/rt_setting.h"
#include "sound_test_support.h"
#include "test_home.h"
#include "tests/support/smf_builder.h"
#include "views/piano.h"
#include "views/print_run.h"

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

// Plays melody note i as written: struck 10 ms late, let go 40 ms before its end.
void playMelodyNote(int i, int* now) {
    advanceTo(i * kQuarterMs + 10, now);
    midiIn(0x90, 60 + i, 100);
    advanceTo(i * kQuarterMs + kQuarterMs - 40, now);
    midiIn(0x80, 60 + i, 0);
}

}  // namespace

class PracticeEngineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setPdfOpener([](const QString&) {}); }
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
            playMelodyNote(i, &now);
        }
        advanceTo(kNotes * kQuarterMs - 10, &now);
        mgr_->playPause();
        const QString track = home_.path() + "/midi/melody._rt.rtm";
        QCOMPARE(mgr_->practiceTrackPath(), track);
        QFile file(track);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), QByteArray("MThd"));
        QCOMPARE(mgr_->replayMode(), 10);
        QCOMPARE(practiceCounts(*mgr_), (QList<int>{100, kNotes, kNotes, 0, 0}));
    }

    // A print halfway pauses the run without ending it: played on, the run scores the notes
    // from before the print and after it.
    void aRunPrintedHalfwayScoresEveryNote() {
        mgr_->playPause();
        deliverEngineMessages();
        int now = 0;
        for (int i = 0; i < kNotes; ++i) {
            if (i == kNotes / 2) {
                mgr_->printStaff();
                QVERIFY(!mgr_->isPlaying());
                QCOMPARE(mgr_->replayMode(), 0);
                QVERIFY(QFile::exists(mgr_->getPrintFilePath()));
                mgr_->playPause();
                deliverEngineMessages();
                QVERIFY(mgr_->isPlaying());
            }
            playMelodyNote(i, &now);
        }
        advanceTo(kNotes * kQuarterMs - 10, &now);
        mgr_->playPause();
        QCOMPARE(mgr_->replayMode(), 10);
        QCOMPARE(practiceCounts(*mgr_), (QList<int>{100, kNotes, kNotes, 0, 0}));
    }

    void nothingPlayedScoresNothing() {
        mgr_->playPause();
        deliverEngineMessages();
        int now = 0;
        advanceTo(kNotes * kQuarterMs - 10, &now);
        mgr_->playPause();
        QCOMPARE(practiceCounts(*mgr_), (QList<int>{0, kNotes, 0, kNotes, 0}));
    }

private:
    TestHome home_;
    std::unique_ptr<Piano> piano_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(PracticeEngineTest)
#include "practice_engine_test.moc"
