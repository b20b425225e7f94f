// Turns the engine's drawing records into a PDF file.
#ifndef QUILLON_PDF_WRITER_H
#define QUILLON_PDF_WRITER_H

#include <hpdf.h>

#include <array>
#include <optional>
#include <string>

#include "notarix.h"
#include "quillon/content_line.h"
#include "quillon/png_resources.h"
#include "quillon/print_fonts.h"
#include "quillon/text_font_codes.h"
#include "quillon/text_measurer.h"

namespace quillon {

// Records are laid out in the units of an A4 page at 300 dpi; every PDF page is A4 in points
// and carries one scale from those units to points.
constexpr int kPdfPageWidth = 2480;
constexpr int kPdfPageHeight = 3508;
constexpr double kA4WidthPoints = 595.28;
constexpr double kA4HeightPoints = 841.89;
constexpr double kPointsPerUnit = 72.0 / 300.0;
// One PDF document of A4 pages drawn in 2480 x 3508 units, its streams compressed. While it
// lives it lends the engine MeasureTextPdf over its fonts; Close (or the destructor) gives the previous
// measurer back and saves the file. Only one writer exists at a time.
class PdfWriter {
public:
    // imagesFolder: where the print images lie; empty for the "Images" folder that the build
    // fills beside the engine. The writer only reads it.
    explicit PdfWriter(const char16_t* path, std::string imagesFolder = std::string());
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Adds an A4 page scaled to drawing units and makes it current; false when libHaru refuses.
    bool AddPage();

    // Draws one record by its kind; kinds 8 and above 9 draw nothing.
    void DrawItem(const NoteItem& item);

    // Restores the previous measurer, saves and frees the document; true when the file was
    // written whole (a failed save leaves an older file unchanged). Later calls return the first
    // result.
    bool Close();
    // Why Close wrote no file ("permission denied"); empty after a save.
    const std::string& SaveError() const { return saveError_; }

    HPDF_Doc document() const { return document_; }
    HPDF_Page page() const { return page_; }
    HPDF_Font staffFont() const { return fonts_.staff; }

    // Clears a failure that libHaru keeps in the document, so later calls and the save work.
    void ClearError();

private:
    void SetupFontsAndImages();

    // The font a text is drawn with: the common cut of the text font when it holds every
    // character and the whole text font is not loaded yet, else the text font; each is loaded
    // on first use. Null when it does not load.
    HPDF_Font TextFont(const char16_t* text);

    void DrawGlyph(const NoteItem& item);
    void DrawText(const NoteItem& item);
    void DrawBeam(const NoteItem& item);
    void DrawBar(const NoteItem& item);
    void DrawCurve(const NoteItem& item);
    void DrawEllipse(const NoteItem& item);
    void DrawPolygon(const NoteItem& item);
    void DrawInstrumentIcon(const NoteItem& item);
    void DrawImageItem(const NoteItem& item);

    // Shows bytes in a font at (x, y) in the open text object (opened when none is); nothing
    // for no bytes; false when libHaru refuses.
    bool ShowTextAt(HPDF_Font font, double fontSize, uint32_t colour, const char* bytes, double x, double y);
    bool SetBandColours(uint32_t colour, ContentLine& line);
    // Four corners of a band, in drawing order, in page points before the page's scale.
    struct QuadPoint {
        double x, y;
    };
    using Quad = std::array<QuadPoint, 4>;
    // Adds the four-cornered path to the line.
    void TraceQuad(const Quad& quad, ContentLine& line);
    // A band of line width 0 in the record's colours.
    void DrawBand(uint32_t colour, const Quad& quad);

    // The page's graphics state as written, so that records write changes only; each part
    // empty when a refused operator leaves it unknown.
    struct Rgb {
        double r, g, b;
        bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    };
    struct PenState {
        std::optional<float> lineWidth = 1.0f;
        std::optional<Rgb> stroke = Rgb{0, 0, 0};
        std::optional<Rgb> fill = Rgb{0, 0, 0};
        HPDF_Font font = nullptr;
        float fontSize = 0;
    };
    // Each adds its operator to the line when the pen changes; false for a value libHaru refuses.
    bool SetLineWidth(double width, ContentLine& line);
    bool SetStroke(const Rgb& colour, ContentLine& line);
    bool SetFill(const Rgb& colour, ContentLine& line);
    // Shows the bytes at (x, y) in the open text object as libHaru's TextOut does, writing the
    // move itself; false when libHaru refuses the text.
    bool TextOut(double x, double y, const char* bytes);
    // Traces a value libHaru would refuse; false.
    bool Refused();
    // Writes the line into the page; false (and the pen unknown) when the stream refuses.
    bool Write(ContentLine& line);
    bool SetFont(HPDF_Font font, double size);
    // Closes the page's open text object, if any.
    void EndText();
    void PlacePngImage(int resourceId, double x, double y);
    void PlacePngImageCentered(int resourceId, const HPDF_Rect& rect);
    HPDF_Image Image(int resourceId);
    // True for HPDF_OK; otherwise clears the document's error.
    bool Ok(HPDF_STATUS status);

    // Engine y grows downwards from the top of the page, in drawing units.
    double Top() const { return pageHeight_; }

    HPDF_Doc document_ = nullptr;
    HPDF_Page page_ = nullptr;
    PenState pen_;
    PrintFontFiles files_;
    PrintFonts fonts_;
    bool textLoaded_ = false;
    bool commonTextLoaded_ = false;
    TextFontCodes textCodes_;
    std::optional<MeasurerLoan> measurer_;
    int pageHeight_ = kPdfPageHeight;
    std::u16string path_;
    bool pianoMode_ = false;
    HPDF_Image images_[kPngResourceCount] = {};
    bool imageMissing_[kPngResourceCount] = {};
    std::string imagesFolder_;
    bool closed_ = false;
    bool saved_ = false;
    std::string saveError_;
};

}  // namespace quillon

#endif
