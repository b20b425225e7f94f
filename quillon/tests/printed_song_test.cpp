#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "quillon/tests/pdf_reader.h"
#include "quillon/tests/writer_fixture.h"
#include "tests/support/test_paths.h"

namespace quillontest {
namespace {

namespace fs = std::filesystem;

int TextLength(const NoteItem& item) {
    int n = 0;
    while (n < kNoteItemTextUnits && item.text[n] != 0) ++n;
    return n;
}

struct Box {
    int left, top, right, bottom;
    bool Meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// Generous ink bounds of a record: text below its y, glyphs around it, lines between two points.
Box InkBounds(const NoteItem& item) {
    const int x = item.x[0], y = item.y[0], x1 = item.x[1], y1 = item.y[1];
    if (item.kind == kNoteItemText) return {x, y, x + item.size * TextLength(item), y + item.size};
    if (item.kind == kNoteItemGlyph) return {x - item.size, y - item.size, x + item.size, y + item.size};
    return {std::min(x, x1) - 4, std::min(y, y1) - 4, std::max(x, x1) + 4, std::max(y, y1) + 4};
}

// True when no other record may put ink into the band.
bool BandIsFree(const std::vector<NoteItem>& records, const NoteItem* self, const Box& band) {
    for (const NoteItem& other : records)
        if (&other != self && InkBounds(other).Meets(band)) return false;
    return true;
}

class PrintedSongTest : public WriterTest {
protected:
    void TearDown() override {
        std::error_code ec;
        fs::remove(barePath_, ec);
        WriterTest::TearDown();
    }

    // Page 1 of the demo song in print layout, copied out as the print functions do; the writer
    // lives from after the print layout until the page is drawn.
    std::vector<NoteItem> PrintFirstPage() {
        std::vector<NoteItem> records;
        const std::u16string song = Utf16(testsupport::TestDataDir() + "/demo.mid");
        if (NX_SetMidiFile(song.c_str(), 3, false, -1) != 1) return records;
        if (NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1) < 1) return records;
        const std::u16string path = PdfPath16();
        {
            quillon::PdfWriter writer(path.c_str());
            const int count = NX_UpdatePrintPage(1);
            for (int j = 0; j < count; ++j) {
                NoteItem item = NewRecord(0);
                NX_GetNoteItem(j, &item, 0);
                records.push_back(item);
                writer.DrawItem(item);
            }
            saved_ = writer.Close();
        }
        NX_EndPrinting();
        return records;
    }

    // The same page without glyphs and texts, to tell their ink from that of the lines.
    void WriteBarePage(const std::vector<NoteItem>& records) {
        barePath_ = pdfPath_ + "_bare.pdf";
        const std::u16string path = Utf16(barePath_);
        quillon::PdfWriter writer(path.c_str());
        for (const NoteItem& item : records)
            if (item.kind != kNoteItemGlyph && item.kind != kNoteItemText) writer.DrawItem(item);
        ASSERT_TRUE(writer.Close());
    }

    static std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

    bool saved_ = false;
    std::string barePath_;
};

TEST_F(PrintedSongTest, FirstPageOfTheDemoSongLooksLikeItsRecords) {
    const std::vector<NoteItem> records = PrintFirstPage();
    ASSERT_FALSE(records.empty());
    ASSERT_TRUE(saved_);
    WriteBarePage(records);
    EXPECT_FALSE(TraceContains("ERROR"));

    int status = -1;
    const std::string fonts = RunCommand("pdffonts " + pdfPath_ + " 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    static const std::regex embedded("CID TrueType +\\S+ +yes");
    EXPECT_EQ(CountMatches(fonts, embedded), 2) << fonts;

    // Every glyph record became a text object of notation-font codes.
    const std::string content = PageContents(ReadFileBytes(pdfPath_)).at(0);
    const long glyphObjects = CountMatches(content, StaffCodeText());

    // The engine measured the page's texts from font metrics: measuring wrote nothing to the page.
    static const std::regex measured("BT\n/F\\d+ [0-9.]+ Tf\nET");
    EXPECT_EQ(CountMatches(content, measured), 0);

    const GrayPage page = RenderGray(pdfPath_);
    const GrayPage bare = RenderGray(barePath_);
    // A4 at 300 dpi is 2480.3 x 3507.9 pixels; pdftoppm rounds up.
    ASSERT_NEAR(page.width, 2480, 1);
    ASSERT_NEAR(page.height, 3508, 1);
    ASSERT_EQ(bare.height, page.height);
    int glyphs = 0, texts = 0, staffLines = 0;
    for (const NoteItem& item : records) {
        const int x = item.x[0], y = item.y[0];
        if (item.kind == kNoteItemGlyph) {
            // Ink of the glyph around its baseline, half its size below the record's y.
            const int baseline = y + item.size / 2;
            const int box[] = {x - 2, baseline - item.size / 2, x + item.size / 2, baseline + item.size / 4};
            EXPECT_GT(page.InkIn(box[0], box[1], box[2], box[3]), bare.InkIn(box[0], box[1], box[2], box[3]) + 100)
                << "glyph at " << x << "," << y;
            ++glyphs;
        } else if (item.kind == kNoteItemText) {
            // The text stands on the line size - 3 below the record's y.
            EXPECT_GT(page.InkIn(x, y, x + item.size * TextLength(item), y + item.size), 30) << "text at " << x << "," << y;
            const Box above{x, y - item.size, x + item.size * TextLength(item), y};
            if (BandIsFree(records, &item, above)) {
                EXPECT_EQ(page.InkIn(above.left, above.top, above.right, above.bottom), 0) << "text at " << x << "," << y;
            }
            ++texts;
        } else if (item.kind == kNoteItemBeam && item.y[0] == item.y[1] && item.x[1] - x > 1000) {
            // Staff lines are solid, with white space between them.
            EXPECT_GE(bare.InkIn(x + 2, y - 1, x + 8, y + 2), 6) << "staff line at " << y;
            EXPECT_EQ(bare.InkIn(x + 2, y + 5, x + 8, y + 12), 0) << "staff line at " << y;
            ++staffLines;
        }
    }
    EXPECT_EQ(glyphObjects, glyphs);
    EXPECT_GT(glyphs, 10);
    EXPECT_GE(texts, 2);
    // The demo's melody and its piano part, on the two staves of one system.
    EXPECT_EQ(staffLines, 10);
}

TEST_F(PrintedSongTest, PageIsA4AndItsTextsCanBeSearched) {
    ASSERT_FALSE(PrintFirstPage().empty());
    ASSERT_TRUE(saved_);
    int status = -1;
    const std::string info = RunCommand("pdfinfo " + pdfPath_ + " 2>&1", &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Page size:       595.28 x 841.89 pts (A4)"), std::string::npos) << info;
    const std::string text = RunCommand("pdftotext " + pdfPath_ + " - 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    // The title and two lyric syllables of the demo song.
    for (const char* word : {"봄노래", "봄", "춤"}) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    // Poppler reports a ToUnicode map it cannot read on standard error.
    for (const std::string& tool : {"pdftotext " + pdfPath_ + " /dev/null", "pdffonts " + pdfPath_ + " >/dev/null"})
        EXPECT_EQ(RunCommand(tool + " 2>&1", &status), "") << tool;
}

}  // namespace
}  // namespace quillontest
