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
    // A cut of the text font holding the characters most texts use, with the text font's
    // outlines and widths; texts it covers are drawn with it, as it loads and saves far faster.
    std::string commonTextPath;
    const FontMetrics* staff = nullptr;
    const FontMetrics* text = nullptr;
    // Null when there is no cut of the text font beside the notation font or it does not match.
    const FontMetrics* commonText = nullptr;

    // True when every unit of the text is in the common cut.
    bool CommonTextCovers(const char16_t* text) const;
};

// The engine's notation font and the first text font whose metrics read (the folder fonts
// beside the notation font, then Debian's), with the text font's common cut where one was
// built; metrics come from the process-wide cache.
PrintFontFiles FindPrintFontFiles();

// The fonts of one document; text fonts are loaded on first use.
struct PrintFonts {
    HPDF_Font staff = nullptr;
    HPDF_Font text = nullptr;
    HPDF_Font commonText = nullptr;
};

// libHaru's error handler: writes the failure to the debug sink. Users clear the document's
// error after every failure so that drawing and saving go on.
void HaruErrorHandler(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data);

// Clears a failure that libHaru keeps in a document, so later calls work; nothing for null.
void ClearDocumentError(HPDF_Doc document);

// Registers the fonts' encodings and loads the notation font ("STAFF-H") of the files into the
// document; a null document loads nothing.
PrintFonts LoadPrintFonts(HPDF_Doc document, const PrintFontFiles& files);

// Loads a text font file into the document with "TEXT-H"; null when libHaru refuses it.
HPDF_Font LoadTextFont(HPDF_Doc document, const std::string& path);

}  // namespace quillon

#endif
