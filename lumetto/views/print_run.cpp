/*
 * Prints the open song to a PDF and opens the result. printSongToPdf checks the name, hands text
 * sizes and margins to the engine and stores the run's name and page choice in one shared state;
 * writeAndOpenPdf reads them from there, prints to a temporary file and copies it to a free name.
 * The path is remembered only after a successful copy, so openLastPrint works from the last
 * finished printout.
 */
#include "views/print_run.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include "notarix.h"
#include "platform/core/debug_sink.h"
#include "quillon.h"
#include "base/app_globals.h"
#include "base/shell_launcher.h"
#include "base/text_utils.h"
#include "views/print_setting.h"

namespace {

// Room for the numbered suffix within the 255 bytes of a file name.
constexpr int kMaxNameBytes = 200;

struct PrintState {
    bool printing = false;
    QString printFileName;
    bool printOnePage = false;
    QString lastPrintPath;
    PdfOpener opener;
};

PrintState& state() {
    static PrintState s;
    return s;
}

QString cutToBytes(QString name) {
    // Counts UTF-8 bytes but cuts UTF-16 units, dropping a high surrogate left without its
    // partner. A name of 100 three-byte characters ends at 66, which is 198 bytes.
    while (name.toUtf8().size() > kMaxNameBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.at(name.size() - 1).isHighSurrogate()) name.chop(1);
    }
    return name;
}

// Through the opener when one is set, else with the desktop's viewer.
void openPdf(const QString& path) {
    const PrintState& s = state();
    if (s.opener) s.opener(path);
    else openExternalUrl(QUrl::fromLocalFile(path));
}

bool writeAndOpenPdf() {
    PrintState& s = state();
    const PrintSetting& p = *PrintSetting::instance();
    const QString folder = printFolder();
    QDir().mkpath(folder);
    const QString temporary = folder + "/preview.pdf";
    if (QFile::exists(temporary)) QFile::remove(temporary);

    // While this is set, printSongToPdf refuses a second run, which would write to the same
    // temporary file.
    s.printing = true;
    const int pages = QL_PrintToPDF(p.printMode, p.printStyle, p.printStyle2, p.printStaffStyle1, p.printStaffStyle2,
                                    p.repeatBars == 0 ? 1 : 0, 1, reinterpret_cast<const char16_t*>(temporary.utf16()),
                                    s.printOnePage ? 0 : -1);
    s.printing = false;
    if (pages == 0) return false;  // the printer saved no PDF

    QString final = folder + "/" + s.printFileName + ".pdf";
    // For a song named Air the names tried are Air.pdf, Air_0.pdf, Air_1.pdf and so on.
    for (int i = 0; QFile::exists(final); ++i) final = folder + "/" + s.printFileName + QString::asprintf("_%d.pdf", i);
    const bool copied = QFile::copy(temporary, final);
    QFile::remove(temporary);
    if (!copied) return false;
    s.lastPrintPath = final;
    openPdf(final);
    return true;
}

}  // namespace

void setPdfOpener(PdfOpener opener) { state().opener = std::move(opener); }

bool openLastPrint() {
    const QString path = state().lastPrintPath;
    if (path.isEmpty() || !QFile::exists(path)) return false;
    openPdf(path);
    return true;
}

QString printFolder() { return appFolderPath + "/Print"; }

QString lastPrintPath() { return state().lastPrintPath; }

bool printSongToPdf(QString title, bool onePage) {
    PrintState& s = state();
    if (s.printing) return false;
    const QString name = cutToBytes(safeFileName(title));
    if (name.isEmpty()) return false;
    const PrintSetting& p = *PrintSetting::instance();
    NX_SetPrintFontSize(p.printChordSize, p.printLyricSize);
    NX_SetPrintMargin(p.marginTop, p.marginBottom, p.marginLeft, p.marginRight);
    const QByteArray line = "MarginLeft " + QByteArray::number(p.marginLeft) + "\n";
    platform::WriteDebugText(line.constData(), static_cast<size_t>(line.size()));
    s.printFileName = name;
    s.printOnePage = onePage;
    return writeAndOpenPdf();
}
