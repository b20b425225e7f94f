// Printer: the fonts the pages are drawn and measured with.
#ifndef QUILLON_PRINT_FONTS_H
#define QUILLON_PRINT_FONTS_H

#include <hpdf.h>

#include <string>

#include "quillon/font_metrics.h"

namespace quillon {

// The font files of a print and their metrics (null when a file is missing or unreadable).
struct PrintFontFiles {
    std::string staffPath;
    std::string textPath;
    const FontMetrics* staff = nullptr;
    const FontMetrics* text = nullptr;
};

// The engine's notation font and the first text font whose metrics read (the folder fonts
// beside the notation font, then Debian's); metrics come from the process-wide cache.
PrintFontFiles FindPrintFontFiles();

struct PrintFonts {
    HPDF_Font staff = nullptr;
    HPDF_Font text = nullptr;
    // Font ids 8 and 9 have their own slots.
    HPDF_Font text8 = nullptr;
    HPDF_Font text9 = nullptr;

    // The text font of a font id.
    HPDF_Font TextFontFor(int fontId) const;
};

// libHaru's error handler: writes the failure to the debug sink. Users clear the document's
// error after every failure so that drawing and saving go on.
void HaruErrorHandler(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data);

// Clears a failure that libHaru keeps in a document, so later calls work; nothing for null.
void ClearDocumentError(HPDF_Doc document);

// Loads the notation font ("STAFF-H") and the text font ("TEXT-H") of the files into the
// document; a null document loads nothing.
PrintFonts LoadPrintFonts(HPDF_Doc document, const PrintFontFiles& files);

}  // namespace quillon

#endif
