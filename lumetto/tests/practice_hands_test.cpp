// "Both hands" practice of plain two-hand files on the real score engine: the two piano staves
// are the hands, however the file holds them, and each played note is scored against its hand.
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "practice_input.h"
#include "shell/pstmgr.h"
#include "shell/rt_setting.h"
#include "sound_test_support.h"
#include "test_home.h"
#include "tests/support/two_hand_song.h"
#include "views/piano.h"

namespace {

using testsupport::TwoHandSong;

// With 16 quarters this puts the end of the piece at 16 * 500 = 8000 ms, which the press and
// release times and the final pause are worked out from.
constexpr int kQuarterMs = 500;
constexpr int kQuarters = 16;  // four 4/4 measures a hand
// The keys of the hands, as the two-hand song writes them.
constexpr int kLeft[8] = {36, 43, 48, 43, 41, 45, 53, 59};
constexpr int kRight[8] = {72, 74, 76, 79, 84, 81, 77, 60};

// Returns an empty path when the file can't be opened. Every data row reuses the same file name,
// and Truncate clears the previous row's song.
QString writeSong(const QString& folder, const TwoHandSong& song) {
    const QString path = folder + "/hands.mid";
    const testsupport::Bytes bytes = testsupport::BuildTwoHandSong(song);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

struct Played {
    int ms;
    int status;
    int key;
};

// Each quarter of the chosen hands, pressed 10 ms after its time and released 40 ms before the next.
std::vector<Played> quarters(bool right, bool left) {
    std::vector<Played> list;
    for (int i = 0; i < kQuarters; ++i) {
        // The key pattern has eight entries and repeats: for i = 9 the right hand plays keys[1] =
        // 74 and the left 43, both pressed at 4510 ms and released at 4960 ms.
        for (const auto& [on, keys] : {std::make_pair(right, kRight), std::make_pair(left, kLeft)}) {
            if (!on) continue;
            list.push_back({i * kQuarterMs + 10, 0x90, keys[i % 8]});
            list.push_back({i * kQuarterMs + kQuarterMs - 40, 0x80, keys[i % 8]});
        }
    }
    // The loop adds a press and its release together, hand by hand, so the times run 10, 460, 10,
    // 460. advanceTo never moves the clock back, so without the sort the left hand's press would
    // arrive at 460 ms.
    std::stable_sort(list.begin(), list.end(), [](const Played& a, const Played& b) { return a.ms < b.ms; });
    return list;
}

}  // namespace

class PracticeHandsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        startSoundTest();
        RtSetting::instance()->restoreDefaults();
        piano_ = std::make_unique<Piano>();
        mgr_ = std::make_unique<PstMgr>();
        // With no count-in, the clock that starts at 0 in the test is the song's own time.
        mgr_->staffSetting().mCountInEnabled = false;
        mgr_->setScreenMode(1);
    }
    // The manager goes before the piano, the reverse of the order in init().
    void cleanup() {
        mgr_.reset();
        piano_.reset();
    }

    void bothHandsScoreEachHandsNotes_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QList<int>>("expected");
        // The order is that of practiceCounts: score, total, correct, wrong pitch, wrong rhythm.
        // Here it is 100, 32, 32, 0, 0.
        const QList<int> all = {100, 2 * kQuarters, 2 * kQuarters, 0, 0};
        // The right hand's notes correct, the left hand's missed.
        const QList<int> rightOnly = {50, 2 * kQuarters, kQuarters, kQuarters, 0};
        for (int shape = 0; shape < 3; ++shape) {
            const char* names[] = {"left hand first", "two tracks on one channel", "one track"};
            QTest::newRow(qPrintable(QString("%1, both hands").arg(names[shape]))) << shape << true << all;
            QTest::newRow(qPrintable(QString("%1, left hand missing").arg(names[shape]))) << shape << false << rightOnly;
        }
    }
    void bothHandsScoreEachHandsNotes() {
        QFETCH(int, shape);
        QFETCH(bool, left);
        QFETCH(QList<int>, expected);
        TwoHandSong song;
        song.band = false;
        song.rightName = "Solo-Right";
        song.leftName = "Solo-Left";
        // Shape 0 keeps the song's default channels and tracks; shape 1 puts both hands on channel
        // 0, so the channel can't tell them apart.
        if (shape == 1) song.rightChannel = song.leftChannel = 0;
        if (shape == 2) song.oneTrack = true;
        mgr_->onMidiFileOpen(writeSong(home_.path(), song));
        deliverEngineMessages();
        mgr_->setRtMode(21);
        deliverEngineMessages();

        mgr_->playPause();
        deliverEngineMessages();
        int now = 0;
        for (const Played& p : quarters(true, left)) {
            advanceTo(p.ms, &now);
            midiIn(p.status, p.key, p.status == 0x90 ? 100 : 0);
        }
        // Stops at 7990 ms, after the last release at 7960 but before the end, so that playPause()
        // pauses a run that is still going and has it scored.
        advanceTo(kQuarters * kQuarterMs - 10, &now);
        mgr_->playPause();
        QCOMPARE(mgr_->replayMode(), 21);
        QCOMPARE(practiceCounts(*mgr_), expected);
    }

private:
    TestHome home_;
    std::unique_ptr<Piano> piano_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(PracticeHandsTest)
#include "practice_hands_test.moc"
