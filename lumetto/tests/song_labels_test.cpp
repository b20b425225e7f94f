// The labels of the transport bar and the title over the real score engine: the key the staff
// shows (in the interface language's names, as the keyboard's keys), the tempo in force at the
// position, and a format-0 file's sequence name.
#include <QFile>
#include <QtTest>

#include <memory>

#include "base/music_names.h"
#include "shell/pstmgr.h"
#include "sound_test_support.h"
#include "test_home.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

QString writeSong(const SmfBuilder& b, const QString& path) {
    const std::string written = b.WriteTempFile("lumetto_song_labels");
    QFile::remove(path);
    QFile::copy(QString::fromStdString(written), path);
    return path;
}

// Eight quarter notes in C without a key signature.
void addMelody(SmfBuilder& b, int quarters = 8) {
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < quarters; ++i) melody.NoteOn(0, 0, 60 + i % 8, 100).NoteOff(480, 0, 60 + i % 8);
}

}  // namespace

class SongLabelsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        startSoundTest();
        mgr_ = std::make_unique<PstMgr>();
        mgr_->staffSetting().mCountInEnabled = false;
    }
    void cleanup() { mgr_.reset(); }

    void aSongWithoutKeySignatureIsInCMajor() {
        openSongWithoutKey();
        QCOMPARE(mgr_->getBalanceString(), QString("C"));
        QCOMPARE(mgr_->setKeyShift(2), QString("D"));
        QCOMPARE(mgr_->setKeyShift(-3), QString("A"));
    }

    // 137 beats a minute, from the second measure 90 and from the third 160: a measure start
    // falls between two whole milliseconds.
    void theTempoAtABarStartIsTheNewOne() {
        SmfBuilder b;
        b.Division(480);
        b.Track().Name("Tempo Steps").Tempo(0, 437501).TimeSignature(0, 4, 2).Tempo(1920, 666667).Tempo(1920, 375000);
        addMelody(b, 16);
        mgr_->onMidiFileOpen(writeSong(b, home_.path() + "/tempo.mid"));
        deliverEngineMessages();
        QCOMPARE(mgr_->getCurBpm(), 137);
        // Paused, a step answers whether the seek bar moved; there is none here.
        mgr_->skipOneMeasure(true);
        QCOMPARE(mgr_->getCurPartNo(), 1);
        QCOMPARE(mgr_->getCurBpm(), 90);
        mgr_->skipOneMeasure(true);
        QCOMPARE(mgr_->getCurPartNo(), 2);
        QCOMPARE(mgr_->getCurBpm(), 160);
        mgr_->skipOneMeasure(false);
        QCOMPARE(mgr_->getCurPartNo(), 1);
        QCOMPARE(mgr_->getCurBpm(), 90);
    }

    // The key label in the interface language's note names, as the shift moves it.
    void theKeyIsNamedInTheLanguage_data() {
        QTest::addColumn<int>("language");  // getLanguage() index
        QTest::addColumn<QString>("up3");
        QTest::addColumn<QString>("up2");
        QTest::newRow("English") << 0 << "Eb" << "D";
        QTest::newRow("Korean") << 1 << QString::fromUtf8("내림마장조") << QString::fromUtf8("라장조");
        QTest::newRow("Chinese") << 2 << QString::fromUtf8("降E大调") << QString::fromUtf8("D大调");
        QTest::newRow("French") << 3 << QString::fromUtf8("Mi♭ majeur") << QString::fromUtf8("Ré majeur");
    }
    void theKeyIsNamedInTheLanguage() {
        QFETCH(int, language);
        QFETCH(QString, up3);
        QFETCH(QString, up2);
        mgr_->setLanguage(language);
        openSongWithoutKey();
        QCOMPARE(mgr_->setKeyShift(3), up3);
        QCOMPARE(mgr_->setKeyShift(2), up2);
        mgr_->setLanguage(0);
    }

    // The keyboard's names: French and Korean sing them, Chinese and English name them by letter;
    // French octaves count middle C as the third.
    void theKeyboardNamesItsKeysInTheLanguage() {
        const struct {
            int language;
            const char* names;
            const char* middleC;
        } cases[] = {
            {QLocale::English, "C C# D D# E F F# G G# A A# B", "C4"},
            {QLocale::Chinese, "C C# D D# E F F# G G# A A# B", "C4"},
            {QLocale::French, "Do Do♯ Ré Ré♯ Mi Fa Fa♯ Sol Sol♯ La La♯ Si", "Do3"},
            {QLocale::Korean, "도 도♯ 레 레♯ 미 파 파♯ 솔 솔♯ 라 라♯ 시", "도4"},
        };
        for (const auto& c : cases) {
            QStringList names;
            for (int pitch = 0; pitch < 12; ++pitch) names << pitchClassName(pitch, c.language);
            QCOMPARE(names.join(' '), QString::fromUtf8(c.names));
            QCOMPARE(octaveCName(4, c.language), QString::fromUtf8(c.middleC));
        }
        QCOMPARE(keyNameText(8, false, QLocale::French), QString());
        QCOMPARE(keyNameText(-3, true, QLocale::French), QString::fromUtf8("Do mineur"));
        QCOMPARE(keyNameText(6, true, QLocale::Korean), QString::fromUtf8("올림라단조"));
    }

    void aFormatZeroFileIsTitledWithItsSequenceName() {
        SmfBuilder b;
        b.Format(0).Division(480);
        auto& only = b.Track().Name("Evening Waltz").Tempo(0, 500000).TimeSignature(0, 3, 2);
        for (int i = 0; i < 6; ++i) only.NoteOn(0, 0, 67 + i % 3, 100).NoteOff(480, 0, 67 + i % 3);
        mgr_->onMidiFileOpen(writeSong(b, home_.path() + "/waltz_file.mid"));
        deliverEngineMessages();
        QCOMPARE(mgr_->getCurSongLabel(), QString("Evening Waltz"));
    }

private:
    // The melody in C, at 120 beats a minute in 4/4, with no key signature.
    void openSongWithoutKey() {
        SmfBuilder b;
        b.Division(480);
        b.Track().Name("No Key").Tempo(0, 500000).TimeSignature(0, 4, 2);
        addMelody(b);
        mgr_->onMidiFileOpen(writeSong(b, home_.path() + "/nokey.mid"));
        deliverEngineMessages();
    }

    TestHome home_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(SongLabelsTest)
#include "song_labels_test.moc"
