// The print road over the real score engine and printer, read back from the PDF: the print
// page's lyric choice, the title and composer of a library song and of a file, and the page
// printed from the screens of a practice run.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

#include "library/song_item.h"
#include "shell/pstmgr.h"
#include "sonteq_test.h"
#include "sound_test_support.h"
#include "test_home.h"
#include "tests/support/smf_builder.h"
#include "views/print_run.h"
#include "views/print_setting.h"
#include "views/staff_image.h"
#include "views/staff_view.h"

namespace {

using testsupport::SmfBuilder;

// Four measures of a melody singing "Twinkle twinkle little star"; the first track holds no
// name and no note when `named` is empty, and the file is then titled by its file name.
QString writeSong(const QString& path, const std::string& named, const std::string& credit = {}) {
    SmfBuilder b;
    b.Division(480);
    auto& first = b.Track();
    if (!named.empty()) first.Name(named);
    if (!credit.empty()) first.Text(0, credit);
    first.Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    const char* words[] = {"Twin", "kle", "twin", "kle", "lit", "tle", "star"};
    const int keys[] = {60, 60, 67, 67, 69, 69, 67};
    for (int i = 0; i < 7; ++i) melody.Lyric(0, words[i]).NoteOn(0, 0, keys[i], 90).NoteOff(480, 0, keys[i]);
    const std::string written = b.WriteTempFile("lumetto_printed_song");
    QFile::remove(path);
    QFile::copy(QString::fromStdString(written), path);
    return path;
}

// Four measures for two hands, a track each; with a title and a credit in the first track when
// `titled`.
QString writePianoSong(const QString& path, bool titled) {
    SmfBuilder b;
    b.Division(480);
    auto& first = b.Track();
    if (titled) first.Name("Morning Song").Text(0, "Ann/J. Haydn/Bo");
    first.Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& right = b.Track().Name("Right Hand");
    auto& left = b.Track().Name("Left Hand");
    for (int i = 0; i < 16; ++i) {
        right.NoteOn(0, 0, 72 + i % 5, 90).NoteOff(480, 0, 72 + i % 5);
        left.NoteOn(0, 1, 48 - i % 4, 90).NoteOff(480, 1, 48 - i % 4);
    }
    const std::string written = b.WriteTempFile("lumetto_printed_piano");
    QFile::remove(path);
    QFile::copy(QString::fromStdString(written), path);
    return path;
}

// One "Piano" track of both hands, four measures of whole-bar chords: C2 then G2 under C4 E4 G4.
QString writeSplitPianoSong(const QString& path) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Chords").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& piano = b.Track().Name("Piano");
    for (int bar = 0; bar < 4; ++bar) {
        const int keys[] = {bar % 2 ? 43 : 36, 60, 64, 67};
        for (int key : keys) piano.NoteOn(0, 0, key, 90);
        piano.NoteOff(1920, 0, keys[0]);
        for (int key : {keys[1], keys[2], keys[3]}) piano.NoteOff(0, 0, key);
    }
    const std::string written = b.WriteTempFile("lumetto_printed_split_piano");
    QFile::remove(path);
    QFile::copy(QString::fromStdString(written), path);
    return path;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString pdfText(const QString& path) {
    QProcess tool;
    tool.start("pdftotext", {"-layout", path, "-"});
    if (!tool.waitForFinished(30000)) return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

class PrintedSongTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setPdfOpener([](const QString&) {}); }
    void init() {
        startSoundTest();
        *PrintSetting::instance() = PrintSetting();
        mgr_ = std::make_unique<PstMgr>();
        mgr_->staffSetting().mCountInEnabled = false;
    }
    void cleanup() { mgr_.reset(); }

    // Each choice of the print page, in turn: "Hide" leaves no syllable on the page.
    void theLyricChoiceDecidesTheLyricsOnThePage() {
        mgr_->onMidiFileOpen(writeSong(home_.path() + "/twinkle.mid", "Twinkle"));
        deliverEngineMessages();
        const struct {
            int choice;
            bool printed;
        } steps[] = {{0, true}, {1, false}, {0, true}};
        for (const auto& step : steps) {
            mgr_->showLyricInPrint(step.choice);
            mgr_->printStaff();
            const QString text = pdfText(mgr_->getPrintFilePath());
            QVERIFY2(text.contains("Twinkle"), qPrintable(text));  // the page itself printed
            QCOMPARE(text.contains("Twin-"), step.printed);
            QCOMPARE(text.contains("star"), step.printed);
        }
    }

    // Kept as "midi/temp.mid", a library song prints under the library's title and composer,
    // also after a key change.
    void aLibrarySongPrintsWithItsOwnTitleAndComposer() {
        const QString source = writeSong(home_.path() + "/untitled_source.mid", std::string());
        mgr_->setSongDownloadHook([&](const QString&, const QString& target) { return QFile::copy(source, target); });
        SongItem song;
        song.setFnum1("1717");
        song.setFtit1("Evening Star");
        song.setFtit2("R. Wagner");
        QCOMPARE(mgr_->openSongRecord(song), 1);
        deliverEngineMessages();
        mgr_->setKeyShift(3);
        mgr_->printStaff();
        QVERIFY(mgr_->getPrintFilePath().endsWith("/Evening Star.pdf"));
        const QString text = pdfText(mgr_->getPrintFilePath());
        QVERIFY2(text.contains("Evening Star"), qPrintable(text));
        QVERIFY2(text.contains("R. Wagner"), qPrintable(text));
        QVERIFY2(!text.contains("temp"), qPrintable(text));
    }

    // A file opened by path keeps its own title and credits.
    void aFilePrintsWithItsOwnTitleAndComposer() {
        mgr_->onMidiFileOpen(writeSong(home_.path() + "/file_name.mid", "Morning Song", "Ann/J. Haydn/Bo"));
        deliverEngineMessages();
        mgr_->printStaff();
        const QString text = pdfText(mgr_->getPrintFilePath());
        QVERIFY2(text.contains("Morning Song"), qPrintable(text));
        QVERIFY2(text.contains("J. Haydn"), qPrintable(text));
        QVERIFY2(!text.contains("file_name"), qPrintable(text));
    }

    // From the practice screen, the result of a run, kept or not, back on the score, and from the
    // kept run of both hands replayed from the history: the page printed from the score before
    // the run, byte for byte. A right-hand run replayed from the history keeps the song's header.
    void aPrintAfterPracticeIsTheSongsPage_data() {
        QTest::addColumn<bool>("library");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<int>("keyShift");
        QTest::addColumn<int>("mode");
        QTest::newRow("library song with a titled file, both hands") << true << true << 0 << 21;
        QTest::newRow("library song with a titled file at +3") << true << true << 3 << 21;
        QTest::newRow("library song with an untitled file at +3, right hand") << true << false << 3 << 10;
        QTest::newRow("titled file at +3") << false << true << 3 << 21;
        QTest::newRow("untitled file, right hand") << false << false << 0 << 10;
    }
    void aPrintAfterPracticeIsTheSongsPage() {
        QFETCH(bool, library);
        QFETCH(bool, titled);
        QFETCH(int, keyShift);
        QFETCH(int, mode);
        const QString file = writePianoSong(home_.path() + "/piano_piece.mid", titled);
        if (library) {
            mgr_->setSongDownloadHook([&](const QString&, const QString& target) { return QFile::copy(file, target); });
            SongItem song;
            song.setFnum1("1717");
            song.setFtit1("Evening Star");
            song.setFtit2("R. Wagner");
            QCOMPARE(mgr_->openSongRecord(song), 1);
        } else {
            mgr_->onMidiFileOpen(file);
        }
        deliverEngineMessages();
        mgr_->setKeyShift(keyShift);
        mgr_->printStaff();
        const QByteArray page = fileBytes(mgr_->getPrintFilePath());
        // The header: title, composer and the key the song is moved to.
        QStringList header = library ? QStringList{"Evening Star", "R. Wagner"}
                             : titled ? QStringList{"Morning Song", "J. Haydn"}
                                      : QStringList{"piano_piece"};
        if (keyShift == 3) header.append("Key = Eb");
        const QString text = pdfText(mgr_->getPrintFilePath());
        for (const QString& line : header) QVERIFY2(text.contains(line), qPrintable(text));
        QCOMPARE(text.contains("Key ="), keyShift != 0);
        const auto samePage = [&](const char* where) {
            mgr_->printStaff();
            const QString path = mgr_->getPrintFilePath();
            QVERIFY2(fileBytes(path) == page, qPrintable(QString(where) + ": " + pdfText(path)));
        };

        mgr_->setScreenMode(1);
        mgr_->setRtMode(mode);
        deliverEngineMessages();
        // Each practice screen shows its own staves again after its print.
        const QVariant practiceStaves = mgr_->driveState().value("staves");
        samePage("the practice screen");
        QCOMPARE(mgr_->driveState().value("staves"), practiceStaves);
        mgr_->playPause();
        deliverEngineMessages();
        // A print during the run pauses it and leaves its screen as it was; played on, it ends
        // at the next pause.
        samePage("a run");
        QVERIFY(!mgr_->isPlayingNow());
        QCOMPARE(mgr_->replayMode(), 0);
        QCOMPARE(mgr_->driveState().value("staves"), practiceStaves);
        mgr_->playPause();
        deliverEngineMessages();
        QVERIFY(mgr_->isPlayingNow());
        mgr_->playPause();
        QCOMPARE(mgr_->replayMode(), mode);
        mgr_->setScreenMode(2);
        const QVariant resultStaves = mgr_->driveState().value("staves");
        samePage("the result");
        QCOMPARE(mgr_->replayMode(), mode);
        QCOMPARE(mgr_->driveState().value("staves"), resultStaves);
        mgr_->addCurRtHistory();
        samePage("the kept result");
        QCOMPARE(mgr_->driveState().value("staves"), resultStaves);
        mgr_->setScreenMode(0);
        mgr_->setRtMode(0, false);
        QCOMPARE(mgr_->replayMode(), 0);
        samePage("the score after the run");

        // Replayed from the history as its table does.
        const int row = mgr_->rtInfoModel().rowCount() - 1;
        QVERIFY(row >= 0);
        const RtInfo kept = mgr_->rtInfoModel().infoAt(row);
        mgr_->setScreenMode(2);
        mgr_->onMidiFileOpen(mgr_->rtInfoModel().trackFileAt(row), true, kept.mode, kept.level);
        mgr_->setKeyShift(kept.keyDelta, false, true, true, true);
        QCOMPARE(mgr_->replayMode(), mode);
        // The kept track holds the hands practised: a run of both prints the song's page.
        if (mode == 21) {
            samePage("the replayed history entry");
        } else {
            mgr_->printStaff();
            const QString replayed = pdfText(mgr_->getPrintFilePath());
            for (const QString& line : header) QVERIFY2(replayed.contains(line), qPrintable(replayed));
        }
    }

    // A print during a run at a key shift, of each practice mode, is the song's page at that
    // shift byte for byte: the staff of a hand not practised carries the moved key signature too.
    void aPrintDuringARunAtAKeyShiftIsTheSongsPage_data() {
        QTest::addColumn<bool>("oneTrack");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("keyShift");
        QTest::addColumn<QString>("key");
        const struct {
            int shift;
            const char* key;
        } shifts[] = {{-3, "A"}, {3, "Eb"}, {7, "G"}};
        for (bool oneTrack : {false, true})
            for (int mode : {10, 21})
                for (const auto& shift : shifts)
                    QTest::addRow("%s, %s, %+d", oneTrack ? "one track of both hands" : "a track for each hand",
                                  mode == 10 ? "right hand" : "both hands", shift.shift)
                        << oneTrack << mode << shift.shift << QString(shift.key);
    }
    void aPrintDuringARunAtAKeyShiftIsTheSongsPage() {
        QFETCH(bool, oneTrack);
        QFETCH(int, mode);
        QFETCH(int, keyShift);
        QFETCH(QString, key);
        const QString path = home_.path() + "/piano_piece.mid";
        mgr_->onMidiFileOpen(oneTrack ? writeSplitPianoSong(path) : writePianoSong(path, true));
        deliverEngineMessages();
        mgr_->setKeyShift(keyShift);
        mgr_->printStaff();
        const QByteArray page = fileBytes(mgr_->getPrintFilePath());
        const QString text = pdfText(mgr_->getPrintFilePath());
        QVERIFY2(text.contains(QRegularExpression("Key = " + key + "\\b")), qPrintable(text));

        mgr_->setScreenMode(1);
        mgr_->setRtMode(mode);
        deliverEngineMessages();
        mgr_->playPause();
        deliverEngineMessages();
        QVERIFY(mgr_->isPlayingNow());
        mgr_->printStaff();
        QVERIFY(!mgr_->isPlayingNow());
        const QString during = mgr_->getPrintFilePath();
        QVERIFY2(fileBytes(during) == page, qPrintable(pdfText(during)));
    }

    // The printed key line is in the program's language.
    void thePrintedWordsAreInTheProgramsLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("keyLine");
        QTest::newRow("English") << 0 << "Key = Eb";
        QTest::newRow("Korean") << 1 << "조성 = Eb";
        QTest::newRow("Chinese") << 2 << "调 = Eb";
        QTest::newRow("French") << 3 << "Tonalité = Eb";
    }
    void thePrintedWordsAreInTheProgramsLanguage() {
        QFETCH(int, language);
        QFETCH(QString, keyLine);
        mgr_->onMidiFileOpen(writePianoSong(home_.path() + "/piano_piece.mid", true));
        deliverEngineMessages();
        mgr_->setKeyShift(3);
        mgr_->setLanguage(language);
        mgr_->printStaff();
        const QString text = pdfText(mgr_->getPrintFilePath());
        mgr_->setLanguage(0);
        QVERIFY2(text.contains(keyLine), qPrintable(text));
    }

    // A print while the result's run plays back pauses it where it is: the position and the seek
    // bar stay, and Play goes on from there. In normal playback likewise.
    void aPrintKeepsThePlaybackWhereItWas_data() {
        QTest::addColumn<bool>("result");
        QTest::newRow("the result's run") << true;
        QTest::newRow("the song") << false;
    }
    void aPrintKeepsThePlaybackWhereItWas() {
        QFETCH(bool, result);
        mgr_->onMidiFileOpen(writePianoSong(home_.path() + "/piano_piece.mid", true));
        deliverEngineMessages();
        if (result) {
            mgr_->setScreenMode(1);
            mgr_->setRtMode(21);
            mgr_->playPause();
            deliverEngineMessages();
            mgr_->playPause();
            QVERIFY(mgr_->replayMode() != 0);
            mgr_->setScreenMode(2);
        }
        mgr_->playPause();
        for (int ms = 0; ms < 2000; ms += 20) {
            SQT_Advance(20);
            deliverEngineMessages();
        }
        const int at = mgr_->driveState().value("currentTime").toInt();
        QVERIFY2(at >= 1900, qPrintable(QString::number(at)));
        mgr_->printStaff();
        QVERIFY(!mgr_->isPlayingNow());
        QCOMPARE(mgr_->driveState().value("currentTime").toInt(), at);
        QCOMPARE(mgr_->replayMode() != 0, result);
        mgr_->playPause();
        deliverEngineMessages();
        QVERIFY(mgr_->isPlayingNow());
        QCOMPARE(mgr_->driveState().value("currentTime").toInt(), at);
    }

    // A print while paused leaves the score as the pause left it: paused on a beat, just before
    // one or inside one, by the pause or by a bar step, the cursor stays where it was drawn.
    void aPrintWhilePausedLeavesTheCursorWhereItWas_data() {
        QTest::addColumn<int>("pauseAt");  // ms; a bar is 2000 ms, a beat 500
        QTest::addColumn<int>("barStep");  // 1 a bar on, -1 a bar back, 0 none
        QTest::addColumn<bool>("held");    // whole-bar chords: no note starts on beats 2 to 4
        QTest::newRow("on a beat") << 2500 << 0 << false;
        QTest::newRow("just before a beat") << 2480 << 0 << false;
        QTest::newRow("inside a beat") << 2740 << 0 << false;
        QTest::newRow("inside a beat of a held chord") << 2740 << 0 << true;
        QTest::newRow("a bar on from just before a beat") << 2480 << 1 << false;
        QTest::newRow("a bar back from a beat") << 2500 << -1 << false;
    }
    void aPrintWhilePausedLeavesTheCursorWhereItWas() {
        QFETCH(int, pauseAt);
        QFETCH(int, barStep);
        QFETCH(bool, held);
        StaffView::resetProcessState();
        StaffImage item;
        mgr_->setStaffCanvas(&item);
        mgr_->staffView()->setViewSize(1200, 500);
        const QString path = home_.path() + "/piano_piece.mid";
        mgr_->onMidiFileOpen(held ? writeSplitPianoSong(path) : writePianoSong(path, true));
        deliverEngineMessages();
        mgr_->playPause();
        while (mgr_->currentTime() < pauseAt) {
            SQT_Advance(20);
            deliverEngineMessages();
        }
        QCOMPARE(mgr_->currentTime(), pauseAt);
        mgr_->playPause();
        if (barStep != 0) mgr_->skipOneMeasure(barStep > 0);
        const int at = mgr_->currentTime();
        QCOMPARE(at, pauseAt + barStep * 2000);
        const QImage shown = mgr_->staffView()->displayImage()->copy();
        mgr_->printStaff();
        QCOMPARE(mgr_->currentTime(), at);
        QVERIFY(*mgr_->staffView()->displayImage() == shown);
    }

    // With a library song open, a kept run of another song replayed from the history names its
    // own song on the bar, the print page and the PDF, and its key label shows the run's shift;
    // leaving the replay gives the open song back with its own name and shift.
    void aReplayedRunOfAnotherSongShowsItsOwnSong() {
        const QString star = writePianoSong(home_.path() + "/star_source.mid", false);
        mgr_->setSongDownloadHook([&](const QString&, const QString& target) { return QFile::copy(star, target); });
        SongItem evening;
        evening.setFnum1("1215");
        evening.setFtit1("Evening Star");
        evening.setFtit2("R. Wagner");
        QCOMPARE(mgr_->openSongRecord(evening), 1);
        deliverEngineMessages();
        mgr_->setKeyShift(3);
        mgr_->setScreenMode(1);
        mgr_->setRtMode(21);
        mgr_->playPause();
        deliverEngineMessages();
        mgr_->playPause();
        mgr_->addCurRtHistory();
        mgr_->setScreenMode(0);
        mgr_->setRtMode(0, false);

        const QString jacques = writeSong(home_.path() + "/jacques_source.mid", std::string());
        mgr_->setSongDownloadHook([&](const QString&, const QString& target) { return QFile::copy(jacques, target); });
        SongItem song;
        song.setFnum1("1717");
        song.setFtit1("Frère Jacques");
        song.setFtit2("Trad.");
        QCOMPARE(mgr_->openSongRecord(song), 1);
        deliverEngineMessages();
        QCOMPARE(mgr_->getCurSongLabel(), QString("Frère Jacques"));
        QCOMPARE(mgr_->getShownKeyShift(), 0);

        // As the score table replays a row.
        const int row = mgr_->rtInfoModel().rowCount() - 1;
        const RtInfo kept = mgr_->rtInfoModel().infoAt(row);
        QCOMPARE(kept.keyDelta, 3);
        mgr_->setScreenMode(2);
        QSignalSpy changed(mgr_.get(), &PstMgr::songChanged);
        mgr_->onMidiFileOpen(mgr_->rtInfoModel().trackFileAt(row), true, kept.mode, kept.level);
        mgr_->setBpmDelta(kept.tempoDelta);
        mgr_->setKeyShift(kept.keyDelta, false, true, true, true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(mgr_->getCurSongLabel(), QString("Evening Star"));
        QCOMPARE(mgr_->getCurSongComposer(), QString("R. Wagner"));
        QCOMPARE(mgr_->getCurListSongNo(), 0);
        QCOMPARE(mgr_->getShownKeyShift(), 3);
        QCOMPARE(mgr_->getBalanceString(), QString("Eb"));
        mgr_->printStaff();
        // Named for the song, numbered after the earlier prints of it.
        const QRegularExpression starPdf("/Evening Star(_\\d+)?\\.pdf$");
        QVERIFY2(starPdf.match(mgr_->getPrintFilePath()).hasMatch(), qPrintable(mgr_->getPrintFilePath()));
        const QString text = pdfText(mgr_->getPrintFilePath());
        QVERIFY2(text.contains("Evening Star") && text.contains("R. Wagner"), qPrintable(text));
        QVERIFY2(!text.contains("Jacques"), qPrintable(text));
        // The key steps from the run's shift; the song's own stays.
        QCOMPARE(mgr_->increaseKeyShift(true), 4);
        QCOMPARE(mgr_->getKeyShift(), 0);
        QCOMPARE(mgr_->getCurSongLabel(), QString("Evening Star"));

        mgr_->setScreenMode(0);
        mgr_->setRtMode(0, false);
        QCOMPARE(mgr_->getCurSongLabel(), QString("Frère Jacques"));
        QCOMPARE(mgr_->getCurSongComposer(), QString("Trad."));
        QCOMPARE(mgr_->getCurListSongNo(), 1717);
        QCOMPARE(mgr_->getShownKeyShift(), 0);
        mgr_->printStaff();
        QVERIFY2(mgr_->getPrintFilePath().endsWith("/Frère Jacques.pdf"), qPrintable(mgr_->getPrintFilePath()));
        QVERIFY(!starPdf.match(mgr_->getPrintFilePath()).hasMatch());
    }

private:
    TestHome home_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(PrintedSongTest)
#include "printed_song_test.moc"
