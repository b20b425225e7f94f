// Printer: measures texts with the printer's fonts and lends the engine that measurer.
#ifndef QUILLON_TEXT_MEASURER_H
#define QUILLON_TEXT_MEASURER_H

#include "notarix.h"
#include "quillon/print_fonts.h"

namespace quillon {

// Notation glyph sizes are layout pixels; the font size is that divided by this.
constexpr double kGlyphSizeDivisor = 2.85784;

// The engine's text measurer while a loan lives: measures with the fonts of the loan made last.
// 0 without a loan.
int MeasureTextPdf(const char16_t* text, int size, int fontId, int style, int* width, int* height);

// Lends the engine MeasureTextPdf over the metrics of the print's font files: the width of a
// text is the width libHaru gives it in those fonts, and 0 for a missing font or a font size
// libHaru refuses. When the loan ends the engine gets its previous measurer back, and an
// earlier loan measures again.
class MeasurerLoan {
public:
    explicit MeasurerLoan(const PrintFontFiles& files);
    ~MeasurerLoan();
    MeasurerLoan(const MeasurerLoan&) = delete;
    MeasurerLoan& operator=(const MeasurerLoan&) = delete;

    // Gives the previous measurer back; later calls do nothing.
    void End();

    int Measure(const char16_t* text, int size, int fontId, int* width, int* height) const;

private:
    friend int MeasureTextPdf(const char16_t*, int, int, int, int*, int*);

    const FontMetrics* staff_;
    const FontMetrics* text_;
    TextMeasureCallback previousCallback_ = nullptr;
    MeasurerLoan* previous_ = nullptr;
    bool ended_ = false;
};

// The printer's fonts lent to the engine as its text measurer while it lives, so that a layout
// measures as the printed pages will. Reads font metrics only; writes no file.
class PrintMeasurer {
public:
    PrintMeasurer();
    PrintMeasurer(const PrintMeasurer&) = delete;
    PrintMeasurer& operator=(const PrintMeasurer&) = delete;

    const PrintFontFiles& files() const { return files_; }

private:
    PrintFontFiles files_;
    MeasurerLoan loan_;
};

}  // namespace quillon

#endif
