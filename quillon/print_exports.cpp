// Printer: the C interface: print the loaded song or a MIDI file to PDF, and the piano-mode switch.
#include "quillon.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "notarix.h"
#include "platform/core/file_path.h"
#include "platform/core/file_replace.h"
#include "quillon/lude_info.h"
#include "quillon/lyric_print_layout.h"
#include "quillon/page_selection.h"
#include "quillon/pdf_writer.h"
#include "quillon/print_files.h"
#include "quillon/print_mode.h"

namespace quillon {
namespace {

// Must equal the id for which PdfWriter::DrawImageItem draws the watermark.
constexpr int kWatermarkFontId = 4;
constexpr int kRecordBufferSpare = 50;
constexpr int kLyricOffsetPianoStyle = 14;

// The print functions share this one writer. While it is open it holds the engine's measurer, so a
// new print drops the old writer first.
std::unique_ptr<PdfWriter> currentWriter;

// Dropping a writer that is not closed yet also saves its file, through the destructor.
void DestroyWriter() { currentWriter.reset(); }

// The box spans the whole page, so DrawImageItem centres the watermark at (1240, 1754).
NoteItem WatermarkRecord() {
    NoteItem item;
    std::memset(&item, 0, sizeof item);
    item.kind = kNoteItemRegion;
    item.fontId = kWatermarkFontId;
    item.id1 = item.id2 = -1;
    item.x[1] = kPdfPageWidth;
    item.y[1] = kPdfPageHeight;
    return item;
}

// The caller's fields of a record: ids -1, value 0, the last two bytes 0.
void ResetCallerFields(NoteItem* item) {
    item->id1 = item->id2 = -1;
    item->value = 0;
    item->flag = 0;
    item->spare = 0;
}

// Saves the PDF and leaves print layout; the page count, or 0 when no file was written.
int FinishPrint(int pageCount) {
    // Close comes first, since it gives the measurer back and settles SaveError, which must be
    // read before the writer is destroyed; only then does the engine leave print layout.
    const bool saved = currentWriter->Close();
    SetLastPrintError(saved ? std::string() : currentWriter->SaveError());
    DestroyWriter();
    NX_EndPrinting();
    return saved ? pageCount : 0;
}

// The record buffer of the lyric print, grown to the largest page seen plus spare records.
class RecordBuffer {
public:
    NoteItem* Fill(int count) {
        // A page of 100 records makes room for 150, so a following page of 120 needs no new
        // buffer. The returned pointer holds until a call grows the buffer, and only the first
        // count records belong to the page.
        if (count > static_cast<int>(records_.size())) {
            NoteItem blank;
            std::memset(&blank, 0, sizeof blank);
            ResetCallerFields(&blank);
            records_.assign(static_cast<size_t>(count) + kRecordBufferSpare, blank);
        }
        // The negated count asks for that many records in one call, where QL_PrintToPDF passes the
        // index of a single one.
        if (count > 0) NX_GetNoteItem(-count, records_.data(), 0);
        return records_.data();
    }

private:
    std::vector<NoteItem> records_;
};

std::u16string TextOf(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

}  // namespace
}  // namespace quillon

using namespace quillon;

extern "C" {

QL_API int QL_PrintToPDF(int mode, int style1, int style2, int staffStyle1, int staffStyle2, int flag,
                         int value, const char16_t* pdfPath, int page) {
    DestroyWriter();
    const int n = NX_BeginPrinting(mode, style1, style2, staffStyle1, staffStyle2, flag, value);
    currentWriter = std::make_unique<PdfWriter>(pdfPath);
    bool first = true;
    for (int i : SelectPrintPages(n, page)) {
        // The writer's constructor has already added the first page.
        if (!first) currentWriter->AddPage();
        first = false;
        // SelectPrintPages counts pages from 0, the engine from 1.
        const int m = NX_UpdatePrintPage(i + 1);
        if (PrintsWatermark(page)) currentWriter->DrawItem(WatermarkRecord());
        for (int j = 0; j < m; ++j) {
            NoteItem record;
            std::memset(&record, 0, sizeof record);
            NX_GetNoteItem(j, &record, 0);
            // Done after the engine has filled the record, so that its values in these fields do
            // not reach the writer.
            ResetCallerFields(&record);
            currentWriter->DrawItem(record);
        }
    }
    return FinishPrint(n);
}

QL_API int QL_PrintToPDF1(int mode, int style1, int style2, int staffStyle1, int staffStyle2, int flag,
                          int value, const char16_t* pdfPath,
                          int page, int lyricOffset, int lyricColor, const char16_t* lyricText, bool buildLudes) {
    DestroyWriter();
    const std::u16string text = TextOf(lyricText);
    int noteCount = 0;
    const NoteTimeInfo* rap1 = NX_GetRap1Notes(&noteCount);
    // The engine's array may change with the print layout; keep a copy.
    std::vector<NoteTimeInfo> notes;
    if (rap1 != nullptr && noteCount > 0) notes.assign(rap1, rap1 + noteCount);
    if (buildLudes) BuildLudeInfo(text, notes.data(), static_cast<int>(notes.size()));

    const int n = NX_BeginPrinting(mode, style1, style2, staffStyle1, staffStyle2, flag, value);
    currentWriter = std::make_unique<PdfWriter>(pdfPath);
    if (n > 0) {
        LyricLayoutContext context;
        context.staffSpace = NX_GetStavesSpace();
        // Style 4 takes 14 off the caller's offset: 100 becomes 86.
        context.lyricOffset = style1 == 4 ? lyricOffset - kLyricOffsetPianoStyle : lyricOffset;
        context.lyricColor = static_cast<uint32_t>(lyricColor);
        // MeasureTextPdf works over the fonts of the writer made above, so the layout needs that
        // writer to be open.
        context.measure = MeasureTextPdf;
        context.interludePos = NX_GetSkipInterludeTimePos;
        const bool lyricLayout = style1 == 0 || style1 == 4;
        RecordBuffer buffer;
        std::vector<NoteItem> list;
        bool first = true;
        for (int i : SelectPrintPages(n, page)) {
            if (!first) currentWriter->AddPage();
            first = false;
            const int m = NX_UpdatePrintPage(i + 1);
            const NoteItem* records = buffer.Fill(m);
            if (lyricLayout) {
                // Read again for each page, after the engine has switched to it.
                FontInfo font{};
                NX_GetFontInfo(&font);
                context.lyricSize = font.lyricSize;
                LayoutLyricItems(text, records, m, notes.data(), static_cast<int>(notes.size()), context, &list);
            } else {
                // A negative record count gives an empty list.
                list.assign(records, records + std::max(m, 0));
            }
            if (PrintsWatermark(page)) currentWriter->DrawItem(WatermarkRecord());
            // The walk starts afresh on each page and is given each record, in order, just before
            // it is drawn.
            LyricPageWalk walk;
            for (size_t p = 0; p < list.size(); ++p) {
                walk.Before(list, p);
                currentWriter->DrawItem(list[p]);
            }
            list.clear();
        }
    }
    return FinishPrint(n);
}

QL_API int QL_PrintMidiToPDF(int mode, int style1, int style2, int staffStyle1, int staffStyle2, int flag,
                             int value, const char16_t* midiPath, int loadMode, const char16_t* pdfPath) {
    // The song must not be overwritten by its own print.
    if (midiPath != nullptr && pdfPath != nullptr &&
        platform::SameFile(platform::PathFromUtf16(midiPath), platform::PathFromUtf16(pdfPath))) {
        SetLastPrintError("the output file is the input file");
        return 0;
    }
    NX_Init();
    if (NX_SetMidiFile(midiPath, loadMode, false, -1) == 0) {
        SetLastPrintError("the MIDI file does not load");
        return 0;
    }
    // Page -1 selects all pages and prints no watermark. The print itself ends with an engine
    // call, so NX_Terminate has to wait until it returns.
    const int n = QL_PrintToPDF(mode, style1, style2, staffStyle1, staffStyle2, flag, value, pdfPath, -1);
    NX_Terminate();
    return n;
}

// Returns the new state, not the previous one. A writer reads the mode in its constructor, so a
// change applies from the next print.
QL_API bool QL_SetPianoMode(bool on) {
    SetPianoMode(on);
    return on;
}

}  // extern "C"
