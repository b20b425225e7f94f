// Printer: text widths in the printer's fonts, lent to the engine as its text measurer.
#include "quillon/text_measurer.h"

#include <utility>

#include "quillon/print_files.h"
#include "quillon/staff_encoding.h"

namespace quillon {
namespace {

constexpr size_t kMeasureTextBytes = 520;

// The loan made last that has not ended.
MeasurerLoan* activeLoan = nullptr;

}  // namespace

MeasurerLoan::MeasurerLoan(HPDF_Doc document, const PrintFonts* fonts, PageSource page)
    : document_(document), fonts_(fonts), page_(std::move(page)) {
    previousCallback_ = NX_SetCallback(MeasureTextPdf);
    previous_ = activeLoan;
    activeLoan = this;
}

MeasurerLoan::~MeasurerLoan() { End(); }

void MeasurerLoan::End() {
    if (ended_) return;
    ended_ = true;
    if (activeLoan == this) {
        NX_SetCallback(previousCallback_);
        activeLoan = previous_;
        return;
    }
    // A later loan still lives: it hands back what this one took over.
    for (MeasurerLoan* loan = activeLoan; loan != nullptr; loan = loan->previous_) {
        if (loan->previous_ == this) {
            loan->previous_ = previous_;
            loan->previousCallback_ = previousCallback_;
            return;
        }
    }
    NX_SetCallback(previousCallback_);
}

int MeasurerLoan::Measure(const char16_t* text, int size, int fontId, int* width, int* height) const {
    HPDF_Page page = page_ ? page_() : nullptr;
    if (document_ == nullptr || page == nullptr || fonts_ == nullptr) return 0;
    char bytes[kMeasureTextBytes] = {};
    HPDF_Font font;
    double fontSize;
    if (fontId == 0) {
        font = fonts_->staff;
        fontSize = size / kGlyphSizeDivisor;
        GlyphTextToStaffCodes(text, sizeof bytes, bytes);
    } else {
        font = fonts_->TextFontFor(fontId);
        fontSize = size;
        WideToUtf8(text, bytes, sizeof bytes);
    }
    double measured = 0;
    if (HPDF_Page_BeginText(page) == HPDF_OK) {
        if (HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(fontSize)) == HPDF_OK)
            measured = HPDF_Page_TextWidth(page, bytes) * HPDF_Page_GetTextMatrix(page).a;
        ClearDocumentError(document_);
        HPDF_Page_EndText(page);
    }
    ClearDocumentError(document_);
    if (width != nullptr) *width = static_cast<int>(measured + 0.5);
    if (height != nullptr) *height = size;
    return 1;
}

int MeasureTextPdf(const char16_t* text, int size, int fontId, int, int* width, int* height) {
    return activeLoan != nullptr ? activeLoan->Measure(text, size, fontId, width, height) : 0;
}

PrintMeasurer::PrintMeasurer()
    : document_(HPDF_New(HaruErrorHandler, nullptr)),
      page_(document_ != nullptr ? HPDF_AddPage(document_) : nullptr),
      fonts_(LoadPrintFonts(document_)),
      loan_(document_, &fonts_, [this] { return page_; }) {
    ClearDocumentError(document_);
}

PrintMeasurer::~PrintMeasurer() {
    loan_.End();
    if (document_ != nullptr) HPDF_Free(document_);
}

}  // namespace quillon
