// A flawless take played on a MIDI keyboard to the song's end, on the real score engine: every
// key of a single-line song pressed at its written start and let go at its written end through a
// virtual input port while the null back end's clock moves. The song's end stops the run with
// the last key still down; it is let go after that.
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "midiin_virtual.h"
#include "practice_input.h"
#include "shell/pstmgr.h"
#include "shell/rt_setting.h"
#include "sound_test_support.h"
#include "test_home.h"
#include "tests/support/meter_songs.h"
#include "tests/support/smf_builder.h"
#include "views/midi_in_model.h"
#include "views/piano.h"

namespace {

using testsupport::MeterNote;
using testsupport::MeterSong;

constexpr char kPort[] = "Practice Keys";
constexpr int kDivision = 480;
constexpr int kUsPerQuarter = 600000;  // 100 beats a minute

// A line of notes of `each` eighths, then a last note of `last` eighths that ends the song.
MeterSong line(const char* name, int numerator, const std::vector<int>& keys, int each, int lastKey, int last) {
    MeterSong s{name, numerator, 2};
    int at = 0;
    for (int key : keys) {
        s.right.push_back({at, each, key});
        at += each;
    }
    s.right.push_back({at, last, lastKey});
    s.lengthEighths = at + last;
    return s;
}

std::vector<MeterSong> songs() {
    std::vector<MeterSong> list;
    list.push_back(line("scale up and down in quarters, a whole note last", 4,
                        {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65}, 2, 60, 8));
    list.push_back(line("thirds in half notes", 4, {60, 64, 62, 65, 64, 67}, 4, 60, 8));
    list.push_back(line("fifths in quarters, a dotted half last", 3, {60, 67, 62, 69, 64, 71, 65, 72, 67}, 2, 60, 6));
    MeterSong tune{"slow tune ending on a whole note", 4, 2};
    tune.right = {{0, 2, 64},  {2, 2, 64},  {4, 2, 65},  {6, 2, 67},  {8, 2, 67},  {10, 2, 65},
                  {12, 2, 64}, {14, 2, 62}, {16, 3, 60}, {19, 1, 62}, {20, 4, 64}, {24, 8, 60}};
    tune.lengthEighths = 32;
    list.push_back(tune);
    return list;
}

// Other ways a line ends: its last key struck again, after a rest, held across a bar line, after
// quick notes, in the middle of a bar, after a pickup, or a bar before the file's end.
std::vector<MeterSong> endings() {
    MeterSong repeat{"the last key struck again into a whole note", 4, 2};
    repeat.right = {{0, 2, 64}, {2, 2, 62}, {4, 2, 60}, {6, 2, 60}, {8, 8, 60}};
    repeat.lengthEighths = 16;
    MeterSong rest{"a rest before the last whole note", 4, 2};
    rest.right = {{0, 2, 64}, {2, 2, 62}, {4, 2, 60}, {8, 8, 67}};
    rest.lengthEighths = 16;
    MeterSong tied{"a whole note across the bar line, a double whole last", 4, 2};
    tied.right = {{0, 2, 64}, {2, 2, 62}, {4, 8, 60}, {12, 4, 62}, {16, 16, 60}};
    tied.lengthEighths = 32;
    MeterSong eighths{"eighths into a half note in 2/4", 2, 2};
    eighths.right = {{0, 1, 60}, {1, 1, 62}, {2, 1, 64}, {3, 1, 65}, {4, 4, 67}};
    eighths.lengthEighths = 8;
    MeterSong midBar{"a dotted half ending the third bar of 4/4 on its fourth beat", 4, 2};
    midBar.right = {{0, 2, 60}, {2, 2, 62}, {4, 2, 64}, {6, 2, 65}, {8, 2, 67}, {10, 2, 65}, {12, 2, 64}, {14, 2, 62}, {16, 6, 60}};
    midBar.lengthEighths = 22;
    MeterSong pickup{"a quarter pickup into 3/4, a half last", 3, 2};
    pickup.pickupEighths = 2;
    pickup.right = {{0, 2, 67}, {2, 2, 60}, {4, 2, 62}, {6, 2, 64}, {8, 2, 65}, {10, 2, 67}, {12, 2, 65}, {14, 4, 60}};
    pickup.lengthEighths = 18;
    MeterSong late{"a whole note last, the file ending a bar after it", 4, 2};
    late.right = {{0, 2, 64}, {2, 2, 62}, {4, 2, 60}, {6, 2, 62}, {8, 8, 60}};
    late.lengthEighths = 24;
    return {repeat, rest, tied, eighths, midBar, pickup, late};
}

// The songs of the rows: the lines, then the endings.
std::vector<MeterSong> allSongs() {
    std::vector<MeterSong> list = songs();
    for (const MeterSong& song : endings()) list.push_back(song);
    return list;
}

int ms(int eighths) { return testsupport::TickToMs(eighths * kDivision / 2, kDivision, kUsPerQuarter); }

struct Key {
    int ms;
    bool on;
    int key;
};

// Each note pressed lateMs after its start and let go lateMs after its end.
std::vector<Key> take(const MeterSong& song, int lateMs) {
    std::vector<Key> keys;
    for (const MeterNote& n : song.right) {
        keys.push_back({ms(n.start) + lateMs, true, n.key});
        keys.push_back({ms(n.start + n.length) + lateMs, false, n.key});
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return std::tie(a.ms, a.on) < std::tie(b.ms, b.on); });
    return keys;
}

// The song's line as a file whose keys sound `percent` of their values, as book files often do.
QString writeSong(const QString& folder, const MeterSong& song, int percent) {
    const int eighth = kDivision / 2;
    testsupport::SmfBuilder b;
    b.Division(kDivision);
    auto& conductor = b.Track().Tempo(0, kUsPerQuarter);
    if (song.pickupEighths > 0)
        conductor.TimeSignature(0, song.pickupEighths / 2, 2)
            .TimeSignature(static_cast<uint32_t>(song.pickupEighths * eighth), song.numerator, song.denominatorPower);
    else
        conductor.TimeSignature(0, song.numerator, song.denominatorPower);
    auto& melody = b.Track().Name("Melody");
    std::vector<std::tuple<int, int, int>> events;  // tick, on, key
    for (const MeterNote& n : song.right) {
        events.emplace_back(n.start * eighth, 1, n.key);
        events.emplace_back(n.start * eighth + n.length * eighth * percent / 100, 0, n.key);
    }
    std::sort(events.begin(), events.end());
    int at = 0;
    for (const auto& [tick, on, key] : events) {
        if (on) melody.NoteOn(static_cast<uint32_t>(tick - at), 0, key, 90);
        else melody.NoteOff(static_cast<uint32_t>(tick - at), 0, key);
        at = tick;
    }
    melody.EndOfTrack(static_cast<uint32_t>(std::max(song.lengthEighths * eighth - at, 0)));
    const QString path = folder + "/exercise.mid";
    const testsupport::Bytes bytes = b.Build();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

// The clock moved in the player's report steps. The run is scored from its saved take, so no
// recorder cycle needs to pass between them.
void moveTo(int to, int* now) {
    while (*now < to) {
        const int step = std::min(20, to - *now);
        SQT_Advance(step);
        *now += step;
        deliverEngineMessages();
    }
}

}  // namespace

class PracticeTakeEndTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        startSoundTest();
        midiInVirtualReset();
        midiInVirtualCreate(kPort);
        RtSetting::instance()->restoreDefaults();
        piano_ = std::make_unique<Piano>();
        mgr_ = std::make_unique<PstMgr>();
        mgr_->staffSetting().mCountInEnabled = false;
        mgr_->refreshMidiInList();
        MidiInModel* model = mgr_->midiInModel();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->data(model->index(r), MidiInModel::NameRole).toString() == kPort) mgr_->changeMidiInState(r, true);
        QVERIFY(mgr_->hasConnectedMidiDev());
        mgr_->setScreenMode(1);
    }
    void cleanup() {
        mgr_.reset();
        piano_.reset();
        midiInVirtualReset();
    }

    // Late by as much as the level still takes for on time: Easy an eighth's half, Medium a
    // 16th's, Hard a 32nd's (37 ms at this tempo).
    void aFlawlessTakeScores100_data() {
        QTest::addColumn<int>("song");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<bool>("heldToTheEnd");
        const std::pair<int, int> levels[] = {{0, 0}, {0, 40}, {0, 150}, {1, 0}, {1, 40}, {2, 0}};
        const std::vector<MeterSong> list = songs();
        const int lines = static_cast<int>(list.size());
        const auto add = [](const MeterSong& song, int s, int percent, int mode, int level, int late) {
            QTest::newRow(qPrintable(QString("%1, file at %2 %, mode %3, level %4, %5 ms late")
                                         .arg(QString::fromStdString(song.name))
                                         .arg(percent)
                                         .arg(mode)
                                         .arg(level)
                                         .arg(late)))
                << s << percent << mode << level << late << ((song.lengthEighths - song.pickupEighths) % (song.numerator * 2) == 0);
        };
        for (int s = 0; s < lines; ++s) {
            for (int mode : {10, 21})
                for (const auto& [level, late] : levels) add(list[s], s, 100, mode, level, late);
            add(list[s], s, 90, 10, 0, 0);
            add(list[s], s, 90, 10, 2, 0);
        }
        const std::vector<MeterSong> others = endings();
        for (int e = 0; e < static_cast<int>(others.size()); ++e) {
            add(others[e], lines + e, 100, 10, 0, 0);
            add(others[e], lines + e, 100, 10, 2, 0);
        }
    }
    void aFlawlessTakeScores100() {
        QFETCH(int, song);
        QFETCH(int, percent);
        QFETCH(int, mode);
        QFETCH(int, level);
        QFETCH(int, lateMs);
        QFETCH(bool, heldToTheEnd);
        const MeterSong exercise = allSongs()[static_cast<size_t>(song)];
        mgr_->onMidiFileOpen(writeSong(home_.path(), exercise, percent));
        deliverEngineMessages();
        mgr_->setRTLevel(level);
        mgr_->setRtMode(mode);
        deliverEngineMessages();

        mgr_->playPause();
        deliverEngineMessages();
        int now = 0;
        bool heldAtTheEnd = false;
        for (const Key& k : take(exercise, lateMs)) {
            if (mgr_->isPlaying()) moveTo(k.ms, &now);
            if (!mgr_->isPlaying()) heldAtTheEnd = true;
            QCOMPARE(midiInVirtualSend(kPort, k.on ? 0x90 : 0x80, static_cast<uint8_t>(k.key), k.on ? 100 : 0), 1);
            midiInVirtualWaitIdle();
            QCoreApplication::sendPostedEvents();
        }
        // The song's end ended the run before its last key was let go, unless the song plays on
        // to the end of a bar the line ends inside.
        QCOMPARE(heldAtTheEnd, heldToTheEnd);
        // The rest of the last bar plays out.
        const int ceiling = ms(exercise.lengthEighths + 4 * exercise.numerator);
        while (mgr_->isPlaying() && now < ceiling) moveTo(now + 20, &now);
        QCOMPARE(mgr_->replayMode(), mode);
        const int n = static_cast<int>(exercise.right.size());
        QCOMPARE(practiceCounts(*mgr_), (QList<int>{100, n, n, 0, 0}));
    }

    // STOP pressed with a key down, at the written end of the note it plays: that note ends where
    // the run stopped, not at the song's end; the notes after it are missed.
    void aRunStoppedWithAKeyDownEndsItsNoteThere_data() {
        QTest::addColumn<int>("song");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("stopAfter");
        const std::vector<MeterSong> list = songs();
        for (int s : {0, 3})
            for (int level : {0, 2})
                for (int stopAfter : {2, 7})
                    QTest::newRow(qPrintable(QString("%1, level %2, stopped at the end of note %3")
                                                 .arg(QString::fromStdString(list[static_cast<size_t>(s)].name))
                                                 .arg(level)
                                                 .arg(stopAfter + 1)))
                        << s << level << stopAfter;
    }
    void aRunStoppedWithAKeyDownEndsItsNoteThere() {
        QFETCH(int, song);
        QFETCH(int, level);
        QFETCH(int, stopAfter);
        const MeterSong exercise = songs()[static_cast<size_t>(song)];
        mgr_->onMidiFileOpen(writeSong(home_.path(), exercise, 100));
        deliverEngineMessages();
        mgr_->setRTLevel(level);
        mgr_->setRtMode(10);
        deliverEngineMessages();

        mgr_->playPause();
        deliverEngineMessages();
        const MeterNote& last = exercise.right[static_cast<size_t>(stopAfter)];
        const int stopMs = ms(last.start + last.length);
        int now = 0;
        for (const Key& k : take(exercise, 0)) {
            if (k.ms >= stopMs && mgr_->isPlaying()) {
                moveTo(stopMs, &now);
                mgr_->playPause();
                deliverEngineMessages();
            }
            if (k.ms > stopMs) break;
            if (mgr_->isPlaying()) moveTo(k.ms, &now);
            QCOMPARE(midiInVirtualSend(kPort, k.on ? 0x90 : 0x80, static_cast<uint8_t>(k.key), k.on ? 100 : 0), 1);
            midiInVirtualWaitIdle();
            QCoreApplication::sendPostedEvents();
        }
        QVERIFY(!mgr_->isPlaying());
        QCOMPARE(mgr_->replayMode(), 10);
        const int n = static_cast<int>(exercise.right.size());
        QCOMPARE(practiceCounts(*mgr_), (QList<int>{100 * (stopAfter + 1) / n, n, stopAfter + 1, n - stopAfter - 1, 0}));
    }

private:
    TestHome home_;
    std::unique_ptr<Piano> piano_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(PracticeTakeEndTest)
#include "practice_take_end_test.moc"
