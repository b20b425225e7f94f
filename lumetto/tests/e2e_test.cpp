// The program as a user meets it, in one process: the main window and its pages, the real score
// engine, the sound engine's null back end and a fresh data folder. It opens the demo song, plays
// it through while the score, keyboard and seek bar follow, ends and rewinds, records the output,
// practises the right hand and keeps the result, keeps a two-hand take played with a person's
// timing and opens it again, and a second run of the built program on the same folder finds the
// settings and the history the first one left.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlContext>
#include <QQuickItem>
#include <QScreen>
#include <QSet>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "notarix.h"
#include "base/app_globals.h"
#include "shell/app_start.h"
#include "shell/main_page_watch.h"
#include "shell/pst_viewer.h"
#include "shell/pstmgr.h"
#include "sonteq_test.h"
#include "test_home.h"
#include "tests/support/performed_piano.h"
#include "views/piano.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

struct Note {
    int startMs;
    int endMs;
    int key;
};

uint32_t readVariable(const QByteArray& bytes, int* at) {
    uint32_t value = 0;
    for (int i = 0; i < 4 && *at < bytes.size(); ++i) {
        const auto byte = static_cast<uint8_t>(bytes.at((*at)++));
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) break;
    }
    return value;
}

// The notes of the track named `name` of a song with one tempo, read straight from the file.
std::vector<Note> trackNotes(const QString& path, const QByteArray& name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 14 || !bytes.startsWith("MThd")) return {};
    const int division = (static_cast<uint8_t>(bytes.at(12)) << 8) | static_cast<uint8_t>(bytes.at(13));
    double usPerQuarter = 500000;
    std::vector<Note> found;
    for (int at = 14; at + 8 <= bytes.size();) {
        const int length = static_cast<int>(qFromBigEndian<quint32>(bytes.constData() + at + 4));
        const int end = std::min(static_cast<int>(bytes.size()), at + 8 + length);
        int pos = at + 8;
        long tick = 0;
        uint8_t status = 0;
        QByteArray trackName;
        std::vector<Note> notes;
        int startTick[128];
        std::fill(std::begin(startTick), std::end(startTick), -1);
        const auto ms = [&](long t) { return static_cast<int>(std::lround(t * usPerQuarter / 1000.0 / division)); };
        while (pos < end) {
            tick += readVariable(bytes, &pos);
            if (pos >= end) break;
            if (static_cast<uint8_t>(bytes.at(pos)) & 0x80) status = static_cast<uint8_t>(bytes.at(pos++));
            if (status == 0xFF) {
                const auto type = static_cast<uint8_t>(bytes.at(pos++));
                const int size = static_cast<int>(readVariable(bytes, &pos));
                const QByteArray data = bytes.mid(pos, size);
                if (type == 0x03) trackName = data;
                if (type == 0x51 && size == 3)
                    usPerQuarter = (static_cast<uint8_t>(data[0]) << 16) | (static_cast<uint8_t>(data[1]) << 8) |
                                   static_cast<uint8_t>(data[2]);
                pos += size;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                pos += static_cast<int>(readVariable(bytes, &pos));
                continue;
            }
            const int kind = status & 0xF0;
            const int data1 = static_cast<uint8_t>(bytes.at(pos));
            const int data2 = (kind == 0xC0 || kind == 0xD0) ? 0 : static_cast<uint8_t>(bytes.at(pos + 1));
            pos += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (kind == 0x90 && data2 > 0) {
                startTick[data1] = static_cast<int>(tick);
            } else if ((kind == 0x80 || kind == 0x90) && startTick[data1] >= 0) {
                notes.push_back({ms(startTick[data1]), ms(tick), data1});
                startTick[data1] = -1;
            }
        }
        if (trackName == name) found = notes;
        at += 8 + length;
    }
    return found;
}

QList<int> sortedKeys(const QSet<int>& keys) {
    QList<int> list = keys.values();
    std::sort(list.begin(), list.end());
    return list;
}

// The MIDI keys the keyboard shows lit, both hands; the keyboard counts its keys from MIDI 12.
QList<int> litKeys() {
    QSet<int> keys;
    for (int hand = 0; hand < 2; ++hand)
        for (const int key : Piano::instance()->highlightedKeys(hand)) keys.insert(key + 12);
    return sortedKeys(keys);
}

QSet<int> keysSoundingAt(const std::vector<Note>& notes, int ms) {
    QSet<int> keys;
    for (const Note& note : notes)
        if (note.startMs <= ms && ms < note.endMs) keys.insert(note.key);
    return keys;
}

// The engine's reports so far, handled as the running program would.
void deliver() {
    SQT_WaitIdle();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The RMS of a 16-bit PCM WAV file's samples, -1 when it is no such file.
double wavLevel(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    const int data = bytes.indexOf("data");
    if (!bytes.startsWith("RIFF") || data < 0 || data + 8 >= bytes.size()) return -1;
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData() + data + 8);
    const int count = static_cast<int>((bytes.size() - data - 8) / 2);
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count > 0 ? std::sqrt(sum / count) : -1;
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        applySoundEnvironment();
        registerQmlTypes();
        home_ = std::make_unique<TestHome>();
        appFolderPath = resolveAppFolder();
        primaryScreenSize = QGuiApplication::primaryScreen()->size();
        view_ = std::make_unique<Pst_Viewer>();
        view_->setResizeMode(QQuickView::SizeRootObjectToView);
        view_->setSource(QUrl(QStringLiteral("qrc:/svresources/qml/main1.qml")));
        QVERIFY(view_->rootObject() != nullptr);
        // The offscreen screen is 800 x 600; the score is drawn no taller than the screen.
        view_->resize(800, 600);
        view_->show();
        mgr_ = std::make_unique<PstMgr>();
        setContextProperties(view_->rootContext(), *mgr_);
        MainPageWatch page(view_->rootObject());
        QMetaObject::invokeMethod(view_->rootObject(), "showMainWindow", Qt::QueuedConnection);
        view_->setManager(mgr_.get());
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        QTRY_VERIFY_WITH_TIMEOUT(page.isDone(), kCeilingMs);
        QVERIFY(mgr_->mainObject() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(findItem("timeSeekBar") != nullptr && Piano::instance() != nullptr, kCeilingMs);
    }

    void cleanupTestCase() {
        if (mgr_ != nullptr) closeFirstRun();
    }

    void openTheDemo() {
        mgr_->onMidiFileOpen(QStringLiteral(DEMO_SONG));
        deliver();
        QTRY_VERIFY_WITH_TIMEOUT(mgr_->isMidiOpened(), kCeilingMs);
        int measures = 0;
        const ScorePartInfo* parts = NX_GetScorePartInfos(&measures);
        QVERIFY(parts != nullptr);
        // Four 4/4 bars at 120 a minute.
        QCOMPARE(measures, 4);
        QCOMPARE(parts[measures - 1].endTime, 8000);
        QCOMPARE(mgr_->getMaxPartNo(), measures);
        QCOMPARE(mgr_->driveState().value("totalTime").toInt(), parts[measures - 1].endTime);
        QTRY_VERIFY2_WITH_TIMEOUT(countPixels(scoreImage(), scoreImage().rect(), Qt::black, 60) > 300,
                                  "the score page shows no notation", kCeilingMs);
    }

    // Practice opened and left with DONE before any run, as the practice panel does it: the
    // score page is drawn again.
    void leavingPracticeWithoutARunKeepsTheScore() {
        mgr_->setScreenMode(1);
        mgr_->setRtMode(mgr_->getRtMode());
        deliver();
        mgr_->setScreenMode(0);
        mgr_->setRtMode(0, false);
        deliver();
        QTRY_VERIFY2_WITH_TIMEOUT(countPixels(scoreImage(), scoreImage().rect(), Qt::black, 60) > 300,
                                  "the page after practice is blank", kCeilingMs);
    }

    void playItThrough() {
        // The two hands the keyboard lights: the melody (right) and the accompaniment (left).
        std::vector<Note> melody = trackNotes(QStringLiteral(DEMO_SONG), "Melody");
        const std::vector<Note> accompaniment = trackNotes(QStringLiteral(DEMO_SONG), "Piano");
        QCOMPARE(melody.size(), size_t{14});
        QCOMPARE(accompaniment.size(), size_t{12});
        melody.insert(melody.end(), accompaniment.begin(), accompaniment.end());
        const int total = mgr_->driveState().value("totalTime").toInt();
        mgr_->enableCountIn(false);
        mgr_->setHighLightMelody(true);
        // "Show Keyboard", as the user clicks it.
        mgr_->setKeyboardVisible(true);
        findItem("toolBar")->setProperty("keyboardShown", true);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QQuickItem*>(findItem("piano"))->height() > 0, kCeilingMs);
        mgr_->enableTick(true);
        mgr_->setTickType(0);
        const QString recording = home_->path() + "/e2e-output.wav";
        QCOMPARE(SQ_RecordStart(reinterpret_cast<const char16_t*>(recording.utf16()), 0), 0);
        mgr_->playPause();
        QVERIFY(mgr_->isPlaying());

        // Times inside beats (500 ms each): 1100 and 1400 share a beat, 1600 is the next.
        const QList<int> checks{600, 1100, 1400, 1600, 2750, 3900, 5300, 6700};
        QMap<int, QImage> scores;
        int now = 0;
        for (const int t : checks) {
            advanceTo(&now, t);
            const int current = mgr_->driveState().value("currentTime").toInt();
            QVERIFY2(std::abs(current - t) <= 20, qPrintable(QStringLiteral("at %1 the song is at %2").arg(t).arg(current)));
            QCOMPARE(findItem("timeSeekBar")->property("value").toInt(), current * 1000 / total);
            QCOMPARE(litKeys(), sortedKeys(keysSoundingAt(melody, current)));
            QTest::qWait(30);
            scores.insert(t, scoreImage());
        }
        QVERIFY2(scores.value(1100) == scores.value(1400), "the score changed inside one beat");
        QVERIFY2(scores.value(1400) != scores.value(1600), "the score stood still across a beat");
        QVERIFY2(scores.value(600) != scores.value(1100), "the score stood still across a beat");

        SQ_RecordStop();
        QVERIFY2(wavLevel(recording) > 100, "the output recording is silent");

        // The end pauses; two seconds later the song stands at its start again.
        advanceTo(&now, total + 200);
        QVERIFY(!mgr_->isPlaying());
        QCOMPARE(mgr_->driveState().value("currentTime").toInt(), total);
        QTRY_COMPARE_WITH_TIMEOUT(mgr_->driveState().value("currentTime").toInt(), 0, kCeilingMs);
        QCOMPARE(findItem("timeSeekBar")->property("value").toInt(), 0);
    }

    // The right hand practised with a MIDI keyboard: exactly, then a semitone too high; the
    // exact run is kept in the history.
    void practiseTheRightHand() {
        const std::vector<Note> melody = trackNotes(QStringLiteral(DEMO_SONG), "Melody");
        const int total = mgr_->driveState().value("totalTime").toInt();
        const QList<int> exact = practiseOnce(melody, total, 0, 10);
        QCOMPARE(exact, (QList<int>{100, int(melody.size()), int(melody.size()), 0, 0}));
        QCOMPARE(mgr_->replayMode(), 10);
        mgr_->addCurRtHistory();
        const QDir history(home_->path() + "/RTPlay");
        QCOMPARE(history.entryList({"*.rtm"}, QDir::Files).size(), 1);
        QCOMPARE(history.entryList({"*.rti"}, QDir::Files).size(), 1);

        const QList<int> sharp = practiseOnce(melody, total, 1, 10);
        QCOMPARE(sharp, (QList<int>{0, int(melody.size()), 0, int(melody.size()), 0}));
        mgr_->deleteCurRtFile();
        QCOMPARE(history.entryList({"*.rtm"}, QDir::Files).size(), 1);

        // Both hands: a score from 0 to 100 whose counts add up.
        std::vector<Note> both = melody;
        const std::vector<Note> left = trackNotes(QStringLiteral(DEMO_SONG), "Piano");
        both.insert(both.end(), left.begin(), left.end());
        std::sort(both.begin(), both.end(), [](const Note& a, const Note& b) { return a.startMs < b.startMs; });
        const QList<int> hands = practiseOnce(both, total, 0, 21);
        QVERIFY2(hands.at(0) >= 0 && hands.at(0) <= 100, qPrintable(QString::number(hands.at(0))));
        QCOMPARE(hands.at(1), hands.at(2) + hands.at(3) + hands.at(4));
        mgr_->deleteCurRtFile();
        mgr_->setScreenMode(0);
        mgr_->setRtMode(0, false);
    }

    // A one-track two-hand piece as a person plays it, practised with both hands on the MIDI
    // keyboard with the same timing (the left hand early, every note a little off, held short,
    // chords rolled): the take scores at least 98, and kept and opened again it shows each hand
    // and what it played on treble and bass.
    void aPerformedTwoHandTakeReadsBackOnTrebleAndBass() {
        constexpr int kDivision = 480, kUsPerQuarter = 500000;
        const testsupport::PianoPiece piece = testsupport::TwoHandPieces().front();
        const std::vector<testsupport::PianoNote> notes =
            testsupport::Perform(piece.notes, {11, -20, 15, 80, 100, 15}, kDivision, kUsPerQuarter);
        const QString song = home_->path() + "/performed.mid";
        QVERIFY(testsupport::WriteFile(song.toStdString(), testsupport::BuildPianoTrack(notes, "Piano", piece.numerator, 0,
                                                                                      kDivision, kUsPerQuarter)));
        mgr_->onMidiFileOpen(song);
        deliver();
        QTRY_VERIFY_WITH_TIMEOUT(mgr_->isMidiOpened(), kCeilingMs);
        QCOMPARE(shownClefs(), (QStringList{"treble", "bass"}));
        mgr_->setScreenMode(1);
        mgr_->setRtMode(21);
        deliver();
        mgr_->playPause();
        deliver();
        std::vector<std::pair<int, int>> events;  // ms, key (negative: released)
        const auto ms = [&](int tick) { return static_cast<int>(static_cast<long long>(tick) * kUsPerQuarter / kDivision / 1000); };
        for (const auto& n : notes) {
            events.emplace_back(ms(n.tick) + 1, n.key);
            events.emplace_back(ms(n.tick + n.length), -n.key);
        }
        std::sort(events.begin(), events.end());
        int now = 0;
        for (const auto& [at, key] : events) {
            advanceTo(&now, at);
            midiIn(key > 0 ? 0x90 : 0x80, std::abs(key), key > 0 ? 90 : 0);
        }
        advanceTo(&now, mgr_->driveState().value("totalTime").toInt() - 10);
        mgr_->playPause();
        deliver();
        QVERIFY2(mgr_->currentRtInfo().score >= 98, qPrintable(QString::number(mgr_->currentRtInfo().score)));
        QCOMPARE(mgr_->currentRtInfo().total, int(notes.size()));
        mgr_->addCurRtHistory();
        const QString kept = mgr_->practiceTrackPath();
        QVERIFY(QFile::exists(kept));
        mgr_->setScreenMode(0);
        mgr_->setRtMode(0, false);
        mgr_->onMidiFileOpen(kept);
        deliver();
        QTRY_VERIFY_WITH_TIMEOUT(mgr_->isMidiOpened(), kCeilingMs);
        QCOMPARE(shownClefs(), (QStringList{"treble", "bass", "treble", "bass"}));
        // The history keeps the right hand's run alone, as the second run expects.
        QVERIFY(QFile::remove(kept));
        QVERIFY(QFile::remove(kept.left(kept.size() - 4) + ".rti"));
    }

    void aSecondRunFindsTheSettings() {
        mgr_->setLanguage(3);
        const int intro = mgr_->getIntroIndex();
        closeFirstRun();

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMETTO_HOME", home_->path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(LUMETTO_BINARY, {"--drive", "-"});
        QVERIFY(process.waitForStarted());
        process.write("{\"call\": \"getLanguage\"}\n{\"call\": \"getIntroIndex\"}\n{\"state\": true}\n"
                      "{\"quit\": 0}\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        QList<QJsonValue> results;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.contains("result") && !object.contains("event")) results << object.value("result");
        }
        QVERIFY(results.size() >= 2);
        QCOMPARE(results.at(0).toInt(), 3);
        QCOMPARE(results.at(1).toInt(), intro + 1);
        // The kept practice result is the history's one row.
        QVERIFY(results.size() >= 3);
        const QJsonArray rows = results.at(2).toObject().value("historyRows").toArray();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toObject().value("score").toInt(), 100);
    }

private:
    // The clefs of the shown staves, top to bottom.
    QStringList shownClefs() const {
        QStringList clefs;
        for (const QVariant& staff : mgr_->driveState().value("staves").toList()) clefs << staff.toMap().value("clef").toString();
        return clefs;
    }

    QObject* findItem(const QString& name) const {
        return view_->rootObject() != nullptr ? view_->rootObject()->findChild<QObject*>(name) : nullptr;
    }

    // What the window shows of the score item.
    QImage scoreImage() const {
        auto* item = qobject_cast<QQuickItem*>(mgr_->staffImage());
        if (item == nullptr) return {};
        QImage window = view_->grabWindow();
        // The software renderer offscreen keeps its last frame with the platform.
        if (window.isNull() && view_->screen() != nullptr) window = view_->screen()->grabWindow(view_->winId()).toImage();
        return window.copy(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect());
    }

    // One practice run of the demo in practice mode `mode`: each of `notes` played `shift`
    // semitones off, on time; the run's score, total, correct, wrong pitch and wrong rhythm.
    QList<int> practiseOnce(const std::vector<Note>& notes, int total, int shift, int mode) {
        mgr_->setScreenMode(1);
        mgr_->onMidiFileOpen(QStringLiteral(DEMO_SONG));
        deliver();
        mgr_->setRtMode(mode);
        deliver();
        mgr_->playPause();
        deliver();
        int now = 0;
        for (const Note& note : notes) {
            advanceTo(&now, note.startMs + 10);
            midiIn(0x90, note.key + shift, 100);
            advanceTo(&now, note.endMs - 40);
            midiIn(0x80, note.key + shift, 0);
        }
        advanceTo(&now, total - 10);
        mgr_->playPause();
        deliver();
        const RtInfo& info = mgr_->currentRtInfo();
        return {info.score, info.total, info.matched, info.wrongPitch, info.wrongRhythm};
    }

    static void midiIn(int status, int key, int velocity) {
        const uint32_t message = static_cast<uint32_t>(status | key << 8 | velocity << 16);
        PstMgr::onMidiInData(&message, nullptr);
        QCoreApplication::sendPostedEvents();
    }

    // The null clock in report-sized steps with short real waits, as a live run moves.
    void advanceTo(int* now, int target) {
        while (*now < target) {
            const int step = std::min(20, target - *now);
            SQT_Advance(step);
            deliver();
            *now += step;
            QTest::qWait(1);
        }
    }

    // As the program ends: the manager saves its files, then the window goes.
    void closeFirstRun() {
        if (mgr_ != nullptr && mgr_->isPlaying()) mgr_->playPause();
        view_->setManager(nullptr);
        unloadPages(*view_);
        mgr_.reset();
        view_.reset();
    }

    std::unique_ptr<TestHome> home_;
    std::unique_ptr<Pst_Viewer> view_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(EndToEndTest)
#include "e2e_test.moc"
