// The print road over the real score engine and printer, read back from the PDF's text: the
// print page's lyric choice and the title and composer of a library song and of a file.
#include <QProcess>
#include <QtTest>

#include <memory>

#include "library/song_item.h"
#include "shell/pstmgr.h"
#include "sound_test_support.h"
#include "test_home.h"
#include "tests/support/smf_builder.h"
#include "views/print_run.h"
#include "views/print_setting.h"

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

private:
    TestHome home_;
    std::unique_ptr<PstMgr> mgr_;
};

QTEST_MAIN(PrintedSongTest)
#include "printed_song_test.moc"
