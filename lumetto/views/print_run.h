// Printing the open song: the engine's print sizes and margins, the printer's PDF under a
// temporary name in "<app folder>/Print", then a copy named after the song that never
// overwrites an earlier printout, opened with the desktop's PDF viewer.
#ifndef LUMETTO_VIEWS_PRINT_RUN_H
#define LUMETTO_VIEWS_PRINT_RUN_H

#include <QString>

#include <functional>

// Receives the finished PDF; the shell launcher unless replaced.
using PdfOpener = std::function<void(const QString& path)>;
void setPdfOpener(PdfOpener opener);

// "<app folder>/Print".
QString printFolder();
// One print run; false when nothing was printed (empty name, a run in progress, no PDF).
bool printSongToPdf(QString title, bool onePage);
// The path of the last PDF written, empty before the first.
QString lastPrintPath();
// Hands the last PDF to the opener again; false when there is none on disk.
bool openLastPrint();

#endif
