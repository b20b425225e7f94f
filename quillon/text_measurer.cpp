// Printer: text widths in the printer's fonts, lent to the engine as its text measurer.
#include "quillon/text_measurer.h"

#include <hpdf_consts.h>

#include "quillon/staff_encoding.h"

namespace quillon {
namespace {

// The coded text of a measure fits this many bytes with its terminator, as in the drawing.
constexpr size_t kMeasureTextBytes = 520;

// The loan made last that has not ended.
MeasurerLoan* activeLoan = nullptr;

// UTF-8 length of a UTF-16 unit written on its own.
size_t Utf8Length(char16_t unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

uint32_t GlyphsWidth(const FontMetrics& font, const char16_t* glyphs) {
    uint32_t width = 0;
    size_t bytes = 0;
    for (size_t i = 0; glyphs[i] != 0 && kMeasureTextBytes - bytes >= 3; ++i) {
        if (glyphs[i] >= kStaffGlyphCount) continue;
        width += static_cast<uint32_t>(font.CharWidth(glyphs[i]));
        bytes += 2;
    }
    return width;
}

uint32_t TextWidth(const FontMetrics& font, const char16_t* text) {
    uint32_t width = 0;
    size_t bytes = 0;
    for (size_t i = 0; text[i] != 0; ++i) {
        bytes += Utf8Length(text[i]);
        if (bytes + 1 > kMeasureTextBytes) break;
        width += static_cast<uint32_t>(font.CharWidth(text[i]));
    }
    return width;
}

}  // namespace

MeasurerLoan::MeasurerLoan(const PrintFontFiles& files) : staff_(files.staff), text_(files.text) {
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
    const FontMetrics* font = fontId == 0 ? staff_ : text_;
    // libHaru keeps font sizes in single precision and refuses those outside (0, 600].
    const auto fontSize = static_cast<float>(fontId == 0 ? size / kGlyphSizeDivisor : size);
    double measured = 0;
    if (font != nullptr && text != nullptr && fontSize > 0 && fontSize <= HPDF_MAX_FONTSIZE)
        measured = ScaledTextWidth(fontId == 0 ? GlyphsWidth(*font, text) : TextWidth(*font, text), fontSize);
    if (width != nullptr) *width = static_cast<int>(measured + 0.5);
    if (height != nullptr) *height = size;
    return 1;
}

int MeasureTextPdf(const char16_t* text, int size, int fontId, int, int* width, int* height) {
    return activeLoan != nullptr ? activeLoan->Measure(text, size, fontId, width, height) : 0;
}

PrintMeasurer::PrintMeasurer() : files_(FindPrintFontFiles()), loan_(files_) {}

}  // namespace quillon
