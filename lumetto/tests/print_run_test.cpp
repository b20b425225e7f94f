// Printing from the program: file names from titles, numbered copies, the printer's arguments,
// the print sizes, and runs that print nothing.
#include <QtTest>

#include <memory>

#include "fake_notarix.h"
#include "base/app_globals.h"
#include "base/text_utils.h"
#include "shell/pstmgr.h"
#include "test_home.h"
#include "views/print_run.h"
#include "views/print_setting.h"

namespace {

// Reads just the five-byte PDF signature. A missing, unreadable or shorter file gives false, so
// the check also proves that the file exists.
bool isPdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

}  // namespace

// One PstMgr serves all the tests, while init() clears the recorded engine calls, opened paths,
// print settings and print folder before each. State set on mgr_ itself, such as an open song, is
// not cleared there, so printStaffNeedsAnOpenSong() relies on no earlier test opening one.
class PrintRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        primaryScreenSize = QSize(1920, 1080);
        mgr_ = std::make_unique<PstMgr>();
        // Records the path instead of launching a viewer, so tests can compare what would have
        // been opened.
        setPdfOpener([this](const QString& path) { opened_.append(path); });
    }
    void cleanupTestCase() { mgr_.reset(); }

    void init() {
        fakenx::reset();
        opened_.clear();
        *PrintSetting::instance() = PrintSetting();
        // A leftover a_b_c_.pdf would push the next print of that title to a_b_c__0.pdf.
        QDir(printFolder()).removeRecursively();
    }

    // Characters such as / : ? become one underscore each, while control characters (tab, newline,
    // 0x7f) are dropped without a substitute.
    void safeFileNames() {
        const struct {
            const char* title;
            const char* name;
        } cases[] = {
            {"a/b:c?", "a_b_c_"},
            {"\\*\"<>|", "______"},
            {"tab\there\nnew\x7f", "tabherenew"},
            {"Arirang", "Arirang"},
        };
        for (const auto& c : cases) QCOMPARE(safeFileName(QString::fromUtf8(c.title)), QString::fromUtf8(c.name));
    }

    void printsNeverOverwriteEarlierOnes() {
        const QString folder = appFolderPath + "/Print";
        const QStringList expected = {folder + "/a_b_c_.pdf", folder + "/a_b_c__0.pdf", folder + "/a_b_c__1.pdf"};
        for (const QString& path : expected) {
            QVERIFY(printSongToPdf("a/b:c?", false));
            QCOMPARE(lastPrintPath(), path);
            QVERIFY(isPdf(path));
        }
        // The opener gets the numbered copy each time, though the engine is told to write
        // preview.pdf.
        QCOMPARE(opened_, expected);
        QVERIFY(!QFile::exists(folder + "/preview.pdf"));
        QCOMPARE(fakenx::last("QL_PrintToPDF"),
                 "QL_PrintToPDF(3, 0, 1, 1, 3, 1, 1, " + folder.toStdString() + "/preview.pdf, -1)");
        QCOMPARE(fakenx::last("NX_SetPrintMargin"), std::string("NX_SetPrintMargin(50, 50, 98, 80)"));
    }

    void printSettingsReachTheEngineAndPrinter() {
        mgr_->doDodoriInPrint(1);
        printSongToPdf("Song", true);
        // Splitting at ", " leaves "QL_PrintToPDF(3" as field 0, so field 5 is the sixth argument:
        // 1 in a default print, 0 here.
        QCOMPARE(QString::fromStdString(fakenx::last("QL_PrintToPDF")).section(", ", 5, 5), QString("0"));
        QVERIFY(fakenx::last("QL_PrintToPDF").find(", 0)") != std::string::npos);  // one page
        QCOMPARE(fakenx::last("NX_SetPrintFontSize"), std::string("NX_SetPrintFontSize(2, 4)"));
        mgr_->showLyricInPrint(1);
        printSongToPdf("Song", false);
        QCOMPARE(fakenx::last("NX_SetPrintFontSize"), std::string("NX_SetPrintFontSize(2, 0)"));
        mgr_->staffSetting().setLyricSize(7);
        mgr_->showLyricInPrint(1);
        mgr_->showLyricInPrint(0);  // "Show" brings the staff's size back
        printSongToPdf("Song", false);
        QCOMPARE(fakenx::last("NX_SetPrintFontSize"), std::string("NX_SetPrintFontSize(2, 7)"));
    }

    void runsThatPrintNothing() {
        QVERIFY(printSongToPdf("First", false));
        const QString first = lastPrintPath();
        opened_.clear();
        // Empties the call log, so the count of 1 below belongs to "Second" alone: the unnameable
        // title never reaches the engine.
        fakenx::reset();
        fakenx::state().printPages = 0;  // the printer saved no PDF
        QVERIFY(!printSongToPdf("Second", false));
        QVERIFY(!printSongToPdf("\x01\x02", false));  // nothing left of the name
        QCOMPARE(fakenx::count("QL_PrintToPDF"), 1);
        QCOMPARE(lastPrintPath(), first);
        QCOMPARE(opened_, QStringList());
        QVERIFY(!QFile::exists(appFolderPath + "/Print/Second.pdf"));
    }

    void printStaffNeedsAnOpenSong() {
        QCOMPARE(mgr_->printStaff(), false);
        QCOMPARE(fakenx::count("QL_PrintToPDF"), 0);
        mgr_->setOpenSong("/songs/x.mid", "Moon River");
        // The result is false with a song open too, so the path checked next is what shows that it
        // printed.
        QCOMPARE(mgr_->printStaff(), false);
        QCOMPARE(mgr_->getPrintFilePath(), appFolderPath + "/Print/Moon River.pdf");
    }

    void longTitlesAreCut() {
        const QString title(300, QChar(0xAC00));  // three bytes each in UTF-8
        QVERIFY(printSongToPdf(title, false));
        // The title is 900 bytes. Beside ".pdf", 204 leaves 200 bytes, room for 66 whole
        // characters (198 bytes).
        QVERIFY(QFileInfo(lastPrintPath()).fileName().toUtf8().size() <= 204);
        QVERIFY(isPdf(lastPrintPath()));
    }

private:
    // Declared before mgr_, so it is built first and destroyed last.
    TestHome home_;
    std::unique_ptr<PstMgr> mgr_;
    QStringList opened_;
};

QTEST_MAIN(PrintRunTest)
#include "print_run_test.moc"
