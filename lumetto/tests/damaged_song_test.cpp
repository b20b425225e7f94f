// A damaged song on the real score engine and the sound player's null back end: it opens with
// what was read at a tempo that plays, and the window says so in the language; a song that
// cannot be opened, or a folder, is told with a road the program has. Whatever tempo events a
// song holds, the sound and the score keep one clock.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>
#include <vector>

#include "notarix.h"
#include "shell/pstmgr.h"
#include "sonteq_test.h"
#include "sound_test_support.h"
#include "test_home.h"
#include "tests/support/demo_song.h"
#include "tests/support/smf_builder.h"

namespace {

// The demo cut inside its melody (226 of 452 bytes): the conductor track and the melody's first
// bars are read, the piano track is missing.
constexpr int kCutInTheMelody = 226;
// Cut inside the melody's chunk header: no note is left.
constexpr int kCutBeforeTheNotes = 89;

}  // namespace

class DamagedSongTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        startSoundTest();
        mgr_ = std::make_unique<PstMgr>();
        mgr_->staffSetting().mCountInEnabled = false;
        main_ = std::make_unique<QObject>();
        main_->setProperty("noticeString", QString());
        main_->setProperty("mustNotice", 0);
        mgr_->setMainObject(main_.get());
    }
    void cleanup() {
        mgr_->setLanguage(0);
        mgr_.reset();
    }

    void aCutSongOpensAtItsTempoAndSaysWhatWasKept_data() {
        QTest::addColumn<int>("language");  // getLanguage() index
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QString>("kept");
        QTest::newRow("English") << 0 << "is damaged" << "2 of its 3 tracks";
        QTest::newRow("Korean") << 1 << QString::fromUtf8("손상되었습니다") << QString::fromUtf8("트랙 3개 중 2개");
        QTest::newRow("Chinese") << 2 << QString::fromUtf8("已损坏") << QString::fromUtf8("3 个音轨中的 2 个");
        QTest::newRow("French") << 3 << QString::fromUtf8("endommagé") << QString::fromUtf8("2 de ses 3 pistes");
    }
    void aCutSongOpensAtItsTempoAndSaysWhatWasKept() {
        QFETCH(int, language);
        QFETCH(QString, damaged);
        QFETCH(QString, kept);
        mgr_->setLanguage(language);
        open(writeDemo(kCutInTheMelody, "cut.mid"));
        QVERIFY(mgr_->isMidiOpened());
        const QString notice = shownNotice();
        QVERIFY2(notice.contains(damaged) && notice.contains(kept), qPrintable(notice));
        QVERIFY2(notice.contains(QString::number(mgr_->getMaxPartNo())), qPrintable(notice));
        expectPlaysAt120();
    }

    // A whole file with a tempo of 0, or with no tempo event: the sound and the score both take
    // the standard 120 BPM, and nothing is told.
    void aSongWithoutATempoPlaysAt120_data() {
        QTest::addColumn<int>("metaType");
        QTest::addColumn<int>("tempoByte");
        QTest::newRow("a tempo of 0") << 0x51 << 0;
        QTest::newRow("no tempo event") << 0x7F << 0x07;
    }
    void aSongWithoutATempoPlaysAt120() {
        QFETCH(int, metaType);
        QFETCH(int, tempoByte);
        std::vector<uint8_t> bytes = testsupport::BuildDemoSong();
        QCOMPARE(int(bytes[62]), 0x51);  // the tempo event from byte 61: FF 51 03 07 A1 20
        QCOMPARE(int(bytes[64]), 0x07);
        bytes[62] = static_cast<uint8_t>(metaType);
        bytes[64] = static_cast<uint8_t>(tempoByte);
        if (tempoByte == 0) bytes[65] = bytes[66] = 0;
        open(write(bytes, "no_tempo.mid"));
        QVERIFY(mgr_->isMidiOpened());
        QCOMPARE(main_->property("mustNotice").toInt(), 0);
        // The score's four bars of 4/4 last 8 s, as the player sounds them.
        QCOMPARE(mgr_->driveState().value("totalTime").toInt(), 8000);
        expectPlaysAt120();
    }

    // The sound and the cursor keep one clock: each note the player sounds is at its tick's time
    // on the score's tempo map, which the cursor follows, and the shown tempo is the song's first,
    // also where the file gives it after the start.
    void theSoundAndTheScoreKeepOneClock_data() {
        QTest::addColumn<QList<int>>("tempos");  // tick and microseconds a quarter of each
        QTest::addColumn<int>("bpm");
        QTest::newRow("90 BPM from the start") << QList<int>{0, 666667} << 90;
        QTest::newRow("a bar without a tempo, then 90 BPM") << QList<int>{1920, 666667, 3840, 500000} << 90;
        QTest::newRow("no tempo event") << QList<int>{} << 120;
        QTest::newRow("a tempo of 0 in bar 2") << QList<int>{0, 1000000, 1920, 0} << 60;
        QTest::newRow("a first tempo of 0 in bar 2") << QList<int>{1920, 0} << 120;
    }
    void theSoundAndTheScoreKeepOneClock() {
        QFETCH(QList<int>, tempos);
        QFETCH(int, bpm);
        testsupport::SmfBuilder b;
        b.Division(480);
        auto& conductor = b.Track().TimeSignature(0, 4, 2);
        for (int i = 0, at = 0; i + 1 < tempos.size(); at = tempos[i], i += 2)
            conductor.Tempo(static_cast<uint32_t>(tempos[i] - at), static_cast<uint32_t>(tempos[i + 1]));
        auto& melody = b.Track().Name("Melody");
        for (int beat = 0; beat < 16; ++beat) melody.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60);
        open(write(b.Build(), "one_clock.mid"));
        QVERIFY(mgr_->isMidiOpened());
        QCOMPARE(mgr_->getCurBpm(), bpm);
        SQT_ClearLog();
        mgr_->playPause();
        for (int i = 0; i < 1000 && mgr_->isPlaying(); ++i) {
            SQT_Advance(20);
            deliverEngineMessages();
        }
        const QJsonArray events = QJsonDocument::fromJson(SQT_Log()).object().value("events").toArray();
        int beat = 0;
        for (const QJsonValue& value : events) {
            const QJsonArray e = value.toArray();
            if ((e.at(2).toInt() & 0xF0) != 0x90 || e.at(4).toInt() == 0) continue;
            const int ms = e.at(0).toInt();
            QVERIFY2(qAbs(ms - NX_ConvertClockToTime(480 * beat)) <= 2,
                     qPrintable(QString("beat %1 sounds at %2 ms, the score has it at %3 ms")
                                    .arg(beat).arg(ms).arg(NX_ConvertClockToTime(480 * beat))));
            ++beat;
        }
        QCOMPARE(beat, 16);
    }

    void aSongThatCannotOpenNamesTheRoadsToAnother_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("road");
        QTest::newRow("English, cut") << 0 << false << "the file is damaged" << "Choose a song on the Songs page";
        QTest::newRow("English, folder") << 0 << true << "it is a folder, not a file"
                                         << "start the program with another MIDI file";
        QTest::newRow("Korean, cut") << 1 << false << QString::fromUtf8("파일이 손상되었습니다")
                                     << QString::fromUtf8("곡 목록에서 곡을 고르거나");
        QTest::newRow("Chinese, folder") << 2 << true << QString::fromUtf8("这是文件夹，不是文件")
                                         << QString::fromUtf8("请在“曲目”页中选择乐曲");
        QTest::newRow("French, cut") << 3 << false << QString::fromUtf8("le fichier est endommagé")
                                     << QString::fromUtf8("dans la page Morceaux");
    }
    void aSongThatCannotOpenNamesTheRoadsToAnother() {
        QFETCH(int, language);
        QFETCH(bool, folder);
        QFETCH(QString, reason);
        QFETCH(QString, road);
        mgr_->setLanguage(language);
        const QString path = folder ? home_.path() : writeDemo(kCutBeforeTheNotes, "no_notes.mid");
        open(path);
        QVERIFY(!mgr_->isMidiOpened());
        const QString notice = shownNotice();
        QVERIFY2(notice.contains(path) && notice.contains(reason) && notice.contains(road), qPrintable(notice));
    }

private:
    QString write(const std::vector<uint8_t>& bytes, const QString& name) {
        const QString path = home_.path() + "/" + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return QString();
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    QString writeDemo(int size, const QString& name) {
        std::vector<uint8_t> bytes = testsupport::BuildDemoSong();
        bytes.resize(static_cast<size_t>(size));
        return write(bytes, name);
    }
    void open(const QString& path) {
        mgr_->onMidiFileOpen(path);
        deliverEngineMessages();
    }
    QString shownNotice() const {
        return main_->property("mustNotice").toInt() > 0 ? main_->property("noticeString").toString() : QString();
    }
    // The song's own tempo, which every tempo control moves, and Play moves the time.
    void expectPlaysAt120() {
        QCOMPARE(mgr_->getCurBpm(), 120);
        QCOMPARE(mgr_->setBpmDelta(10), 130);
        QCOMPARE(mgr_->setBpmDelta(0), 120);
        mgr_->playPause();
        QVERIFY(mgr_->isPlaying());
        for (int i = 0; i < 50 && mgr_->currentTime() == 0; ++i) {
            SQT_Advance(20);
            deliverEngineMessages();
        }
        QVERIFY(mgr_->currentTime() > 0);
        mgr_->playPause();
    }

    TestHome home_;
    std::unique_ptr<QObject> main_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(DamagedSongTest)
#include "damaged_song_test.moc"
