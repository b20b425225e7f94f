// Printer: measures texts with the printer's fonts and lends the engine that measurer.
#ifndef QUILLON_TEXT_MEASURER_H
#define QUILLON_TEXT_MEASURER_H

#include <hpdf.h>

#include <functional>

#include "notarix.h"
#include "quillon/print_fonts.h"

namespace quillon {

// Notation glyph sizes are layout pixels; the font size is that divided by this.
constexpr double kGlyphSizeDivisor = 2.85784;

// The engine's text measurer while a loan lives: measures with the fonts of the loan made last.
// 0 without a loan, or when the loan has no document or page.
int MeasureTextPdf(const char16_t* text, int size, int fontId, int style, int* width, int* height);

// Lends the engine MeasureTextPdf over fonts of a document, measured on the page that `page`
// answers at each call; every measuring leaves an empty text object on that page. When the loan
// ends the engine gets its previous measurer back, and an earlier loan measures again.
class MeasurerLoan {
public:
    using PageSource = std::function<HPDF_Page()>;
    MeasurerLoan(HPDF_Doc document, const PrintFonts* fonts, PageSource page);
    ~MeasurerLoan();
    MeasurerLoan(const MeasurerLoan&) = delete;
    MeasurerLoan& operator=(const MeasurerLoan&) = delete;

    // Gives the previous measurer back; later calls do nothing.
    void End();

    int Measure(const char16_t* text, int size, int fontId, int* width, int* height) const;

private:
    friend int MeasureTextPdf(const char16_t*, int, int, int, int*, int*);

    HPDF_Doc document_;
    const PrintFonts* fonts_;
    PageSource page_;
    TextMeasureCallback previousCallback_ = nullptr;
    MeasurerLoan* previous_ = nullptr;
    bool ended_ = false;
};

// The printer's fonts in a document of its own, lent to the engine as its text measurer while
// it lives, so that a layout measures as the printed pages will. Writes no file.
class PrintMeasurer {
public:
    PrintMeasurer();
    ~PrintMeasurer();
    PrintMeasurer(const PrintMeasurer&) = delete;
    PrintMeasurer& operator=(const PrintMeasurer&) = delete;

    const PrintFonts& fonts() const { return fonts_; }

private:
    HPDF_Doc document_ = nullptr;
    HPDF_Page page_ = nullptr;
    PrintFonts fonts_;
    MeasurerLoan loan_;
};

}  // namespace quillon

#endif
