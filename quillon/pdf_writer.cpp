// Printer: turns the engine's drawing records into a PDF file.
#include "quillon/pdf_writer.h"

#include <hpdf_pages.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "midi/debug_trace.h"
#include "midi/text_encoding.h"
#include "platform/core/file_replace.h"
#include "quillon/content_line.h"
#include "quillon/page_compression.h"
#include "quillon/print_files.h"
#include "quillon/print_mode.h"
#include "quillon/staff_encoding.h"

namespace quillon {
namespace {

// Buffer size of the drawing conversions.
constexpr size_t kDrawTextBytes = 128;
constexpr const char* kNotBuilt = "the PDF could not be built";

// Red sits in the low byte, green at bit 8 and blue at bit 16. Dividing by 256 keeps every result
// below 1: 0xFF gives 255 / 256 = 0.99609375.
double Channel(uint32_t colour, int shift) { return static_cast<double>((colour >> shift) & 0xFF) / 256.0; }

// libHaru's limit for colour channels.
bool InUnitRange(double value) {
    const auto v = static_cast<float>(value);
    return v >= 0 && v <= 1;
}

bool IsTextKind(int kind) { return kind == kNoteItemGlyph || kind == kNoteItemText; }

// The record's text with a guaranteed terminator, whatever the record holds.
struct RecordText {
    explicit RecordText(const NoteItem& item) {
        std::memcpy(units, item.text, sizeof item.text);
        units[kNoteItemTextUnits] = 0;
    }
    char16_t units[kNoteItemTextUnits + 1];
};

// Builds the whole file in memory, then replaces the target with it, so that a failed save
// leaves an older file as it was.
bool SaveDocument(HPDF_Doc document, const std::string& path, std::string* error) {
    if (HPDF_SaveToStream(document) != HPDF_OK) {
        *error = kNotBuilt;
        return false;
    }
    std::string bytes(HPDF_GetStreamSize(document), '\0');
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    const HPDF_STATUS read = HPDF_ReadFromStream(document, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    // Reaching the end of the stream is a normal result here; the count that libHaru puts back in
    // size tells whether every byte arrived.
    if ((read != HPDF_OK && read != HPDF_STREAM_EOF) || size != bytes.size()) {
        *error = kNotBuilt;
        return false;
    }
    return platform::ReplaceFileContents(path, bytes.data(), bytes.size(), error);
}

}  // namespace

// Starts the document with one page, so drawing needs no AddPage first. A null path becomes an
// empty one. The measurer is lent last, because it works on the font files that
// SetupFontsAndImages finds.
PdfWriter::PdfWriter(const char16_t* path, std::string imagesFolder)
    : path_(path ? path : u""),
      imagesFolder_(imagesFolder.empty() ? GetEngineModuleDir() + "/Images" : std::move(imagesFolder)) {
    pianoMode_ = PianoMode();
    document_ = HPDF_New(HaruErrorHandler, this);
    if (document_ != nullptr) {
        // Set before the first page is added: a page takes its compression filter when it is
        // created, and CompressPageContents skips contents without that filter.
        HPDF_SetCompressionMode(document_, HPDF_COMP_ALL);
        AddPage();
    }
    SetupFontsAndImages();
    ClearError();
    measurer_.emplace(files_);
}

PdfWriter::~PdfWriter() { Close(); }

// The open text object belongs to the old page, so it ends before page_ moves on. The scale of 72
// / 300 = 0.24 turns 2480 units into 595.2 points. A new page starts with PDF's default graphics
// state, so the pen is reset to match.
bool PdfWriter::AddPage() {
    if (document_ == nullptr) return false;
    EndText();
    HPDF_Page page = HPDF_AddPage(document_);
    if (page != nullptr) {
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(kA4WidthPoints));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(kA4HeightPoints));
        const auto s = static_cast<HPDF_REAL>(kPointsPerUnit);
        HPDF_Page_Concat(page, s, 0, 0, s, 0, 0);
        page_ = page;
        pen_ = PenState{};
    }
    ClearError();
    return page != nullptr;
}

// The text object must be closed and the font codes finished before the pages are compressed,
// because a compressed page takes no more operators. The freed document owned the page, fonts and
// images, so their handles are cleared with it and DrawItem does nothing from then on.
bool PdfWriter::Close() {
    if (closed_) return saved_;
    closed_ = true;
    if (measurer_) measurer_->End();
    if (document_ == nullptr) {
        saveError_ = kNotBuilt;
        return false;
    }
    EndText();
    std::string path = Utf16ToUtf8String(path_.c_str());
    DebugTrace("PDF File: %s", path.c_str());
    if ((fonts_.text != nullptr || fonts_.commonText != nullptr) && !textCodes_.Finish()) DebugTrace("text font keeps libHaru's own maps");
    if (!CompressPageContents(document_)) DebugTrace("page contents left to libHaru's compression");
    ClearError();
    saved_ = SaveDocument(document_, path, &saveError_);
    if (!saved_) DebugTrace("cannot write %s: %s", path.c_str(), saveError_.c_str());
    ClearError();
    HPDF_Free(document_);
    document_ = nullptr;
    page_ = nullptr;
    fonts_ = PrintFonts{};
    textCodes_ = TextFontCodes{};
    std::fill(std::begin(images_), std::end(images_), nullptr);
    return saved_;
}

void PdfWriter::ClearError() { ClearDocumentError(document_); }

void PdfWriter::SetupFontsAndImages() {
    files_ = FindPrintFontFiles();
    fonts_ = LoadPrintFonts(document_, files_);
    textCodes_ = TextFontCodes();
}

void PdfWriter::DrawItem(const NoteItem& item) {
    if (document_ == nullptr || page_ == nullptr) return;
    // Glyphs and texts in a row share one text object.
    if (!IsTextKind(item.kind)) EndText();
    switch (item.kind) {
        case kNoteItemGlyph: DrawGlyph(item); break;
        case kNoteItemText: DrawText(item); break;
        case kNoteItemBeam: DrawBeam(item); break;
        case kNoteItemLine: DrawBar(item); break;
        case kNoteItemCurve: DrawCurve(item); break;
        case kNoteItemEllipse: DrawEllipse(item); break;
        case kNoteItemPolygon: DrawPolygon(item); break;
        case kNoteItemIcon: DrawInstrumentIcon(item); break;
        case kNoteItemRegion: DrawImageItem(item); break;
        default: break;
    }
    // libHaru refuses calls while an error is kept, so it is cleared before the path can be ended,
    // and once more in case ending it fails.
    ClearError();
    // A refused operator can leave a path open; end it for the next record.
    if (HPDF_Page_GetGMode(page_) == HPDF_GMODE_PATH_OBJECT) HPDF_Page_EndPath(page_);
    ClearError();
}

void PdfWriter::EndText() {
    if (page_ != nullptr && HPDF_Page_GetGMode(page_) == HPDF_GMODE_TEXT_OBJECT) Ok(HPDF_Page_EndText(page_));
}

// The stored width is emptied before the check: after a refusal it equals no value, so the next
// record writes its own. On success the pen counts the operator as written although it is only in
// the line, so the caller must pass the line to Write.
bool PdfWriter::SetLineWidth(double width, ContentLine& line) {
    const auto w = static_cast<float>(width);
    if (pen_.lineWidth == w) return true;
    pen_.lineWidth.reset();
    // libHaru's limit: no negative width.
    if (w < 0) return Refused();
    line.Number(w).Operator("w");
    pen_.lineWidth = w;
    return true;
}

bool PdfWriter::SetStroke(const Rgb& colour, ContentLine& line) {
    if (pen_.stroke == colour) return true;
    pen_.stroke.reset();
    if (!InUnitRange(colour.r) || !InUnitRange(colour.g) || !InUnitRange(colour.b)) return Refused();
    line.Number(colour.r).Number(colour.g).Number(colour.b).Operator("RG");
    pen_.stroke = colour;
    return true;
}

bool PdfWriter::SetFill(const Rgb& colour, ContentLine& line) {
    if (pen_.fill == colour) return true;
    pen_.fill.reset();
    if (!InUnitRange(colour.r) || !InUnitRange(colour.g) || !InUnitRange(colour.b)) return Refused();
    line.Number(colour.r).Number(colour.g).Number(colour.b).Operator("rg");
    pen_.fill = colour;
    return true;
}

// Td moves from the start of the current text line, not from the page's corner, so the move is the
// difference to the position libHaru tracks. After a text at (100, 3000), one at (160, 3000)
// writes a move of 60 0; the first text of an object moves from (0, 0).
bool PdfWriter::TextOut(double x, double y, const char* bytes) {
    const auto px = static_cast<HPDF_REAL>(x);
    const auto py = static_cast<HPDF_REAL>(y);
    auto attr = static_cast<HPDF_PageAttr>(page_->attr);
    HPDF_TransMatrix& m = attr->text_matrix;
    // Only the upright text matrix the writer keeps is moved here; libHaru moves in any other.
    if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1) return Ok(HPDF_Page_TextOut(page_, px, py, bytes));
    const HPDF_REAL dx = px - m.x;
    const HPDF_REAL dy = py - m.y;
    ContentLine line;
    line.Number(dx).Number(dy).Operator("Td");
    if (!Write(line)) return false;
    // The line start as libHaru keeps it, for the next move and the widths of the text.
    m.x = (dx * m.a + dy * m.c) + m.x;
    m.y = (dy * m.d + dx * m.b) + m.y;
    attr->text_pos = HPDF_Point{m.x, m.y};
    return Ok(HPDF_Page_ShowText(page_, bytes));
}

bool PdfWriter::Refused() {
    // Traced as libHaru traces the values it refuses.
    HaruErrorHandler(HPDF_PAGE_OUT_OF_RANGE, 0, this);
    return false;
}

bool PdfWriter::Write(ContentLine& line) {
    if (line.size() == 0 || line.WriteTo(page_)) return true;
    // What the page holds is unknown now: write every part of the pen again.
    pen_.lineWidth.reset();
    pen_.stroke.reset();
    pen_.fill.reset();
    ClearError();
    return false;
}

// The font stays in force across the text objects of a page, so records in a row with the same
// font and size write it once. A null font always goes on to libHaru, whose refusal stops the
// text.
bool PdfWriter::SetFont(HPDF_Font font, double size) {
    const auto s = static_cast<float>(size);
    if (font != nullptr && pen_.font == font && pen_.fontSize == s) return true;
    pen_.font = nullptr;
    if (!Ok(HPDF_Page_SetFontAndSize(page_, font, s))) return false;
    pen_.font = font;
    pen_.fontSize = s;
    return true;
}

bool PdfWriter::Ok(HPDF_STATUS status) {
    if (status == HPDF_OK) return true;
    // libHaru refuses every later call while the error is kept.
    ClearError();
    return false;
}

// Leaves the text object open so that the next glyph or text can join it.
bool PdfWriter::ShowTextAt(HPDF_Font font, double fontSize, uint32_t colour, const char* bytes, double x, double y) {
    if (bytes[0] == 0) return true;
    if (HPDF_Page_GetGMode(page_) != HPDF_GMODE_TEXT_OBJECT && !Ok(HPDF_Page_BeginText(page_))) return false;
    // A refused font or size must not fall back to the font of an earlier record.
    if (!SetFont(font, fontSize)) return false;
    ContentLine line;
    const bool filled = SetFill({Channel(colour, 0), Channel(colour, 8), Channel(colour, 16)}, line);
    return Write(line) && filled && TextOut(x, y, bytes);
}

void PdfWriter::DrawGlyph(const NoteItem& item) {
    char codes[kDrawTextBytes];
    GlyphTextToStaffCodes(RecordText(item).units, sizeof codes, codes);
    // The baseline lies half the size below the record's y: for y 1000 and size 80 it is 3508 -
    // 1000 - 40 = 2468.
    ShowTextAt(fonts_.staff, item.size / kGlyphSizeDivisor, item.colour, codes, item.x[0],
               Top() - item.y[0] - item.size / 2);
}

// Tries the common cut first and falls back to the whole font. Each loaded flag is set before the
// attempt, so a font that fails is not tried again for every record.
HPDF_Font PdfWriter::TextFont(const char16_t* text) {
    // Once the whole font is in the document it draws every text: the cut would only add bytes.
    if (fonts_.text == nullptr && files_.CommonTextCovers(text)) {
        if (!commonTextLoaded_) {
            commonTextLoaded_ = true;
            fonts_.commonText = LoadTextFont(document_, files_.commonTextPath);
            textCodes_.AddFont(fonts_.commonText);
        }
        if (fonts_.commonText != nullptr) return fonts_.commonText;
    }
    if (!textLoaded_) {
        textLoaded_ = true;
        fonts_.text = LoadTextFont(document_, files_.textPath);
        textCodes_.AddFont(fonts_.text);
    }
    return fonts_.text;
}

void PdfWriter::DrawText(const NoteItem& item) {
    const RecordText text(item);
    // An empty text returns before TextFont, which could load a font for nothing.
    if (text.units[0] == 0) return;
    HPDF_Font font = TextFont(text.units);
    if (font == nullptr) return;
    char bytes[kDrawTextBytes];
    textCodes_.Encode(text.units, sizeof bytes, bytes);
    // The baseline lies the full size below the record's y, raised by 3 units: for y 1000 and size
    // 40 it is 3508 - 1000 - 40 + 3 = 2471.
    ShowTextAt(font, item.size, item.colour, bytes, item.x[0], Top() - item.y[0] - item.size + 3);
}

// Stops at the first refusal, with the operators accepted so far still in the line. Adding 60
// changes blue only through a carry out of red and green: 0xFFFFFF + 60 is 0x100003B, whose blue
// byte is 0, while 0x808080 + 60 is 0x8080BC and keeps its blue.
bool PdfWriter::SetBandColours(uint32_t colour, ContentLine& line) {
    // The fill's blue is taken from colour + 60, so a white band fills yellow.
    return SetLineWidth(0, line) && SetStroke({Channel(colour, 0), Channel(colour, 8), Channel(colour, 16)}, line) &&
           SetFill({Channel(colour, 0), Channel(colour, 8), Channel(colour + 60u, 16)}, line);
}

void PdfWriter::DrawBand(uint32_t colour, const Quad& quad) {
    ContentLine line;
    if (SetBandColours(colour, line)) {
        TraceQuad(quad, line);
        line.Operator("b");
    }
    // Written even after a refusal, because the pen already counts the operators in the line: a
    // width accepted before a refused colour must still reach the page.
    Write(line);
}

// The thickness is added to the engine's y, so it grows down the page and the ends stay vertical.
// From y 100 to y 120 with thickness 10, the left end runs from 3408 to 3398 and the right end
// from 3388 to 3378.
void PdfWriter::DrawBeam(const NoteItem& item) {
    const double t = Top();
    const double w = item.lineWidth;
    const Quad quad = {{{static_cast<double>(item.x[0]), t - item.y[0]},
                        {static_cast<double>(item.x[0]), t - (item.y[0] + w)},
                        {static_cast<double>(item.x[1]), t - (item.y[1] + w)},
                        {static_cast<double>(item.x[1]), t - item.y[1]}}};
    DrawBand(item.colour, quad);
}

// The thickness goes to the right of a vertical line and upwards from a horizontal one: at y 500
// with thickness 4 the band covers 3008 to 3012. A slanted line gets none, so the band folds onto
// the line and only its thin outline shows.
void PdfWriter::DrawBar(const NoteItem& item) {
    const double t = Top();
    const double w = item.lineWidth;
    const double dx = item.x[0] == item.x[1] ? w : 0;
    const double dy = item.y[0] == item.y[1] ? w : 0;
    const Quad quad = {{{static_cast<double>(item.x[0]), t - item.y[0]},
                        {item.x[0] + dx, t - item.y[0] + dy},
                        {item.x[1] + dx, t - item.y[1] + dy},
                        {static_cast<double>(item.x[1]), t - item.y[1]}}};
    DrawBand(item.colour, quad);
}

void PdfWriter::TraceQuad(const Quad& quad, ContentLine& line) {
    // An upright rectangle is one operator; its corners keep their turning direction.
    for (int k = 0; k < 4; ++k) {
        // Each corner is tried as the start of a rectangle whose first side is horizontal, the
        // order in which re draws. The bar (100, 3008), (100, 3012), (300, 3012), (300, 3008)
        // fails at its first corner and fits at its second, giving 100 3012 200 -4 re.
        const QuadPoint& a = quad[k];
        const QuadPoint& b = quad[(k + 1) % 4];
        const QuadPoint& c = quad[(k + 2) % 4];
        const QuadPoint& d = quad[(k + 3) % 4];
        if (b.y == a.y && c.x == b.x && d.y == c.y && d.x == a.x) {
            line.Number(a.x).Number(a.y).Number(b.x - a.x).Number(d.y - a.y).Operator("re");
            return;
        }
    }
    // Any other shape is left open here; the b operator of DrawBand closes it.
    line.Number(quad[0].x).Number(quad[0].y).Operator("m");
    for (int k = 1; k < 4; ++k) line.Number(quad[k].x).Number(quad[k].y).Operator("l");
}

// The record's four points are the start, two control points and the end of one Bezier curve,
// which is stroked and not filled.
void PdfWriter::DrawCurve(const NoteItem& item) {
    const double t = Top();
    const uint32_t c = item.colour;
    ContentLine line;
    if (SetLineWidth(item.lineWidth, line) && SetStroke({Channel(c, 0), Channel(c, 8), Channel(c, 16)}, line)) {
        line.Number(item.x[0]).Number(t - item.y[0]).Operator("m");
        line.Number(item.x[1]).Number(t - item.y[1]).Number(item.x[2]).Number(t - item.y[2]);
        line.Number(item.x[3]).Number(t - item.y[3]).Operator("c").Operator("S");
    }
    Write(line);
}

// The record gives the edges of a box, and adding 1 rounds halves up: x from 100 to 121 gives
// centre 111 and radius 11. The colour is written first, because PDF takes no colour operator
// between building a path and painting it.
void PdfWriter::DrawEllipse(const NoteItem& item) {
    const int cx = (item.x[0] + item.x[1] + 1) / 2;
    const int cy = (item.y[0] + item.y[1] + 1) / 2;
    const int rx = (item.x[1] - item.x[0] + 1) / 2;
    const int ry = (item.y[1] - item.y[0] + 1) / 2;
    const uint32_t c = item.colour;
    ContentLine line;
    const bool filled = SetFill({Channel(c, 0), Channel(c, 8), Channel(c, 16)}, line);
    Write(line) && filled && Ok(HPDF_Page_Ellipse(page_, cx, Top() - cy, rx, ry)) && Ok(HPDF_Page_Fill(page_));
}

void PdfWriter::DrawPolygon(const NoteItem& item) {
    const double t = Top();
    const bool filled = item.fill == 1;
    const Rgb colour{Channel(item.colour, 0), Channel(item.colour, 8), Channel(item.colour, 16)};
    ContentLine line;
    if (SetLineWidth(filled ? 0 : item.lineWidth, line) && SetStroke(colour, line) &&
        (!filled || SetFill(colour, line))) {
        line.Number(item.x[0]).Number(t - item.y[0]).Operator("m");
        // The points end at the first (0, 0) after the start or when the array is full, so no
        // later corner can lie at (0, 0).
        for (int k = 1; k < kNoteItemPoints && !(item.x[k] == 0 && item.y[k] == 0); ++k)
            line.Number(item.x[k]).Number(t - item.y[k]).Operator("l");
        line.Number(item.x[0]).Number(t - item.y[0]).Operator("l").Operator(filled ? "b" : "s");
    }
    Write(line);
}

void PdfWriter::DrawInstrumentIcon(const NoteItem& item) {
    // Icon types are not in resource order.
    static constexpr int kIconByType[] = {kPngSaxOriginal, kPngSaxTenor, kPngSaxAlto};
    if (item.fill < 0 || item.fill > 2) return;
    PlacePngImage(kIconByType[item.fill], item.x[0], Top() - item.y[0]);
}

void PdfWriter::DrawImageItem(const NoteItem& item) {
    const double t = Top();
    if (item.fontId == 0) {
        PlacePngImage(kPngLogo, item.x[0], t - item.y[0]);
    } else if (item.fontId == 4) {
        // Engine y grows downwards, so y[1], the lower edge, becomes the rectangle's bottom.
        HPDF_Rect rect{static_cast<HPDF_REAL>(item.x[0]), static_cast<HPDF_REAL>(t - item.y[1]),
                       static_cast<HPDF_REAL>(item.x[1]), static_cast<HPDF_REAL>(t - item.y[0])};
        PlacePngImageCentered(kPngWatermark, rect);
    }
}

// Loads an image at its first use and keeps the handle, so that all pages share one copy in the
// document. images_ and imageMissing_ follow the order of kPngResources, so the index i serves all
// three.
HPDF_Image PdfWriter::Image(int resourceId) {
    for (int i = 0; i < kPngResourceCount; ++i) {
        const PngResource& resource = kPngResources[i];
        if (resource.id != resourceId) continue;
        // In piano mode only the logo is printed.
        if (pianoMode_ && resourceId != kPngLogo) {
            DebugTrace("%s is not printed in piano mode", resource.fileName);
            return nullptr;
        }
        if (images_[i] == nullptr && !imageMissing_[i]) {
            // The build leaves the images beside the engine; printing writes none.
            const std::string file = imagesFolder_ + "/" + resource.fileName;
            if (document_ != nullptr) images_[i] = HPDF_LoadPngImageFromFile(document_, file.c_str());
            ClearError();
            if (images_[i] == nullptr) {
                imageMissing_[i] = true;
                DebugTrace("print image missing, left out: %s", file.c_str());
            }
        }
        return images_[i];
    }
    return nullptr;
}

// One image pixel covers one drawing unit. The point is the top left corner while libHaru wants
// the lower left: an image 100 pixels high at y 3400 is placed at 3300.
void PdfWriter::PlacePngImage(int resourceId, double x, double y) {
    HPDF_Image image = Image(resourceId);
    if (image == nullptr) return;
    const HPDF_UINT w = HPDF_Image_GetWidth(image);
    const HPDF_UINT h = HPDF_Image_GetHeight(image);
    Ok(HPDF_Page_DrawImage(page_, image, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y - h), w, h));
}

// The image keeps its pixel size and is not fitted to the rectangle. On a full page the centre is
// (1240, 1754), so a 1000 x 1000 image starts at (740, 1254).
void PdfWriter::PlacePngImageCentered(int resourceId, const HPDF_Rect& rect) {
    HPDF_Image image = Image(resourceId);
    if (image == nullptr) return;
    const double w = HPDF_Image_GetWidth(image);
    const double h = HPDF_Image_GetHeight(image);
    const double cx = (rect.left + rect.right) / 2.0;
    const double cy = (rect.bottom + rect.top) / 2.0;
    Ok(HPDF_Page_DrawImage(page_, image, static_cast<HPDF_REAL>(cx - w / 2), static_cast<HPDF_REAL>(cy - h / 2),
                           static_cast<HPDF_REAL>(w), static_cast<HPDF_REAL>(h)));
}

}  // namespace quillon
