/*
 * Follows a PdfWriter from opening to saving: which images it draws, how it goes on after a
 * refused record or a failed save, how it lends its text measurer, and which fonts end up in the
 * file. Most checks build records with NewRecord, draw them through the WriterTest fixture and
 * look for operators in the page content or lines in the trace. Record coordinates count downwards
 * from the top of a page 3508 high, while PDF counts upwards, so expected y values are flipped.
 * The last tests call the folder and PNG helpers on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "quillon/print_files.h"
#include "quillon/png_resources.h"
#include "quillon/print_mode.h"
#include "quillon/staff_encoding.h"
#include "quillon/tests/pdf_reader.h"
#include "quillon/tests/writer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/test_paths.h"

namespace quillontest {
namespace {

namespace fs = std::filesystem;

// The defaults stand for a file that could not be read as a PNG, so they match no expected image.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = -1;  // 2 RGB, 6 RGBA
};

// The fixed PNG layout puts the chunk name IHDR at byte 12, the width at 16, the height at 20 and
// the colour type at 25, so 26 bytes are the least that can be read.
PngHeader ReadPngHeader(const fs::path& path) {
    std::string bytes = ReadFileBytes(path.string());
    PngHeader header;
    if (bytes.size() < 26 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0) return header;
    // Numbers are stored highest byte first: 00 00 02 69 gives 2 * 256 + 105 = 617. The cast to
    // unsigned char keeps bytes from 0x80 up from turning negative before the shift.
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
    };
    header.width = be32(16);
    header.height = be32(20);
    header.colourType = static_cast<unsigned char>(bytes[25]);
    return header;
}

std::vector<std::string> FolderFiles(const fs::path& folder) {
    std::vector<std::string> names;
    // Unlike FolderTimes this throws when the folder is missing.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory order is unspecified, and the callers compare with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
}

// The records that draw the print images: a saxophone icon, the page's watermark and the logo.
NoteItem IconRecord() {
    // With its other fields left at zero the record asks for sax_original.png, the name that the
    // missing image test expects in the log.
    NoteItem icon = NewRecord(kNoteItemIcon);
    icon.x[0] = icon.y[0] = 100;
    return icon;
}

NoteItem WatermarkRecord() {
    NoteItem watermark = NewRecord(kNoteItemRegion);
    // The watermark and the logo are both region records; here only the watermark sets a fontId.
    watermark.fontId = 4;
    watermark.x[1] = 2480;
    watermark.y[1] = 3508;
    return watermark;
}

NoteItem LogoRecord() {
    NoteItem logo = NewRecord(kNoteItemRegion);
    logo.x[0] = 100;
    // The logo is 99 high, so its lower edge lands at 3508 - 3300 - 99 = 109, the last number of
    // the "617 0 0 99 100 109 cm" that the tests look for.
    logo.y[0] = 3300;
    return logo;
}

TEST_F(WriterTest, TheBuildLeavesTheFiveImagesBesideTheEngineAndPrintingWritesNone) {
    ASSERT_EQ(FolderFiles(ImagesFolder()), (std::vector<std::string>{"logo.png", "sax_alto.png", "sax_original.png",
                                                                      "sax_tenor.png", "watermark.png"}));
    struct Expected {
        const char* file;
        uint32_t size;
        int colourType;
    };
    for (const Expected& e : {Expected{"logo.png", 0, 2}, Expected{"sax_original.png", 26, 6},
                              Expected{"sax_alto.png", 26, 6}, Expected{"sax_tenor.png", 26, 6},
                              Expected{"watermark.png", 1536, 6}}) {
        PngHeader header = ReadPngHeader(ImagesFolder() / e.file);
        // Size 0 marks the logo, the one image that is not square; its two sides are checked
        // separately.
        if (e.size == 0) {
            EXPECT_EQ(header.width, 617u);
            EXPECT_EQ(header.height, 99u);
        } else {
            EXPECT_EQ(header.width, e.size) << e.file;
            EXPECT_EQ(header.height, e.size) << e.file;
        }
        EXPECT_EQ(header.colourType, e.colourType) << e.file;
    }
    const auto before = FolderTimes(ImagesFolder());
    std::string content = DrawOnePage({IconRecord(), LogoRecord()});
    // The first and fourth numbers of the matrix are the drawn width and height, equal here to the
    // pixel size of the icon.
    EXPECT_NE(content.find("26 0 0 26"), std::string::npos);
    EXPECT_NE(content.find("617 0 0 99 100 109 cm"), std::string::npos);
    EXPECT_EQ(FolderTimes(ImagesFolder()), before);
}

TEST_F(WriterTest, PianoModeDrawsOnlyTheLogo) {
    // The mode is not tied to one writer; the fixture switches it off again before and after each
    // test.
    quillon::SetPianoMode(true);
    std::string content = DrawOnePage({IconRecord(), WatermarkRecord(), LogoRecord()});
    EXPECT_EQ(content.find("26 0 0 26"), std::string::npos);
    EXPECT_EQ(content.find("1536 0 0 1536"), std::string::npos);
    EXPECT_NE(content.find("617 0 0 99 100 109 cm"), std::string::npos);
}

// An image missing from the folder is left out of the page and said in the log; the rest is
// drawn and the file is saved.
TEST_F(WriterTest, AMissingImageIsLeftOutAndLogged) {
    const fs::path folder = testsupport::TempPath("quillon_images");
    fs::create_directories(folder);
    // Only the logo is copied, so the icon and the watermark cannot be found in this folder.
    fs::copy_file(ImagesFolder() / "logo.png", folder / "logo.png");
    {
        quillon::PdfWriter writer(PdfPath16().c_str(), folder.string());
        // The icon comes twice, so the count of 2 below also shows that a missing image is logged
        // once and not at every use.
        for (const NoteItem& item : {IconRecord(), WatermarkRecord(), IconRecord(), LogoRecord()}) writer.DrawItem(item);
        EXPECT_TRUE(writer.Close());
    }
    std::vector<std::string> pages = PageContents(ReadFileBytes(pdfPath_));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].find("26 0 0 26"), std::string::npos);
    EXPECT_EQ(pages[0].find("1536 0 0 1536"), std::string::npos);
    EXPECT_NE(pages[0].find("617 0 0 99 100 109 cm"), std::string::npos);
    int missing = 0;
    for (const std::string& line : trace_) missing += line.find("print image missing") != std::string::npos ? 1 : 0;
    EXPECT_EQ(missing, 2);  // once for each missing image
    EXPECT_TRUE(TraceContains((folder / "sax_original.png").string()));
    EXPECT_TRUE(TraceContains((folder / "watermark.png").string()));
    // The writer must not fill in the images it could not find.
    EXPECT_EQ(FolderFiles(folder), std::vector<std::string>{"logo.png"});
    fs::remove_all(folder);
}

// One failure case: the values that make the library refuse the record, the operator that must
// then be absent from the page, and the error number expected in the trace.
struct RefusedCase {
    const char* name;
    int kind;
    int size;
    int lineWidth;
    const char* refusedOperator;  // what the refused record would have written
    uint32_t error;
};

class RefusedRecordTest : public WriterTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedRecordTest, DrawsNothingIsTracedAndLaterRecordsAndTheFileSurvive) {
    const RefusedCase& c = GetParam();
    // One record serves all the kinds: text and size matter to texts and glyphs, the line width
    // and the points to the curve. A curve ending at x 77 and y 0 would write "77 3508 c".
    NoteItem refused = NewRecord(c.kind);
    SetText(&refused, u"\x0034\x0100");
    refused.size = c.size;
    refused.lineWidth = c.lineWidth;
    refused.x[1] = refused.x[2] = refused.x[3] = 77;
    NoteItem text = NewRecord(kNoteItemText);
    // The space has code 0101, so "ok" becomes 0102 0103. The two characters of a refused text
    // would come next as 0104 0105, which is the string that must not appear.
    SetText(&text, u"ok");
    text.size = 40;
    NoteItem after = text;
    after.x[0] = 500;
    NoteItem beam = NewRecord(kNoteItemBeam);
    beam.x[1] = 100;
    beam.lineWidth = 5;

    // Nothing may be printed to standard output; the failure belongs in the trace alone.
    testing::internal::CaptureStdout();
    std::string content = DrawOnePage({text, refused, after, beam});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(content.find(c.refusedOperator), std::string::npos) << content;
    // Within the text object of the first text, or in a new one after a refused shape.
    EXPECT_TRUE(std::regex_search(content, std::regex("\n500 (0|3471) Td\n<01020103> Tj"))) << content;
    // The beam shows that shapes are still drawn after a refusal. Its lower edge is 3508 - 0 - 5 =
    // 3503.
    EXPECT_NE(content.find("0 3503 100 5 re\nb"), std::string::npos) << content;
    char expected[64];
    std::snprintf(expected, sizeof expected, "ERROR: error_no=%04X", c.error);
    EXPECT_TRUE(TraceContains(expected)) << expected;

    int status = -1;
    // An independent reader has to open and render the file, which shows more than searching the
    // content stream.
    RunCommand("pdftoppm -r 10 -png " + pdfPath_ + " " + pdfPath_ + "_page 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(pdfPath_ + "_page-1.png"));
    fs::remove(pdfPath_ + "_page-1.png");
}

// Glyph sizes are divided by 2.85784 before they reach the font, so 2000 is needed to pass 600: it
// becomes about 699.8. Glyphs 52 and 256 have the codes B0D5 and B1EF.
INSTANTIATE_TEST_SUITE_P(
    Failures, RefusedRecordTest,
    ::testing::Values(RefusedCase{"textOver600", kNoteItemText, 700, 0, "<01040105>", 0x1050},
                      RefusedCase{"glyphOver600", kNoteItemGlyph, 2000, 0, "<B0D5B1EF>", 0x1050},
                      RefusedCase{"negativeCurveWidth", kNoteItemCurve, 0, -1, "77 3508 c", 0x1056}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Only the address matters here: it tells whether the earlier callback came back.
int DummyMeasure(const char16_t*, int, int, int, int* width, int* height) {
    *width = *height = 7;
    return 1;
}

// The engine's current measurer, left in place.
TextMeasureCallback EngineMeasurer() {
    // The engine is read by replacing the callback, so it has none until the next line restores
    // it.
    TextMeasureCallback current = NX_SetCallback(nullptr);
    NX_SetCallback(current);
    return current;
}

TEST_F(WriterTest, LendsItsMeasurerAndGivesThePreviousOneBack) {
    NX_SetCallback(DummyMeasure);
    std::u16string path = PdfPath16();
    quillon::PdfWriter writer(path.c_str());
    EXPECT_EQ(EngineMeasurer(), &quillon::MeasureTextPdf);
    EXPECT_TRUE(writer.Close());
    // The writer object still exists here, so it is Close and not the destructor that gives the
    // callback back.
    EXPECT_EQ(EngineMeasurer(), &DummyMeasure);
    EXPECT_TRUE(TraceContains("PDF File: " + pdfPath_));
}

TEST_F(WriterTest, WithoutAnEngineTextIsDrawnButNoGlyphs) {
    // Ends the engine that SetUp started, so the notation font cannot be found. TearDown ends it
    // once more.
    NX_Terminate();
    NoteItem glyph = NewRecord(kNoteItemGlyph);
    SetText(&glyph, u"\x0034");
    glyph.size = 100;
    NoteItem text = NewRecord(kNoteItemText);
    SetText(&text, u"ok");
    text.size = 40;
    std::string content = DrawOnePage({glyph, text});
    EXPECT_TRUE(TraceContains("notation font not found"));
    EXPECT_EQ(content.find("<B0D5> Tj"), std::string::npos) << content;
    EXPECT_NE(content.find("<01020103> Tj"), std::string::npos) << content;
}

TEST_F(WriterTest, FailedSaveIsReportedAndStillRestoresTheMeasurer) {
    NX_SetCallback(DummyMeasure);
    std::u16string path = u"/nonexistent-folder/out.pdf";
    quillon::PdfWriter writer(path.c_str());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A second Close neither tries to look successful nor loses the reason, which SaveError still
    // gives below.
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(EngineMeasurer(), &DummyMeasure);
    EXPECT_EQ(writer.SaveError(), "no such file or directory");
    EXPECT_TRUE(TraceContains("cannot write /nonexistent-folder/out.pdf: no such file or directory"));
}

// The disk fills during the save: the PDF saved before keeps every byte and the writer says why.
TEST_F(WriterTest, ASaveIntoAFullDiskKeepsThePreviousPdf) {
    const std::vector<NoteItem> records(40, NewRecord(kNoteItemText));
    DrawOnePage(records);
    const std::string before = ReadFileBytes(pdfPath_);
    // The saved PDF must be larger than the limit of 4096 given to the child, or the save there
    // might fit and prove nothing.
    ASSERT_GT(before.size(), 4096u);
    // The limit applies in a child process, so it does not hinder the test's own files; the
    // child's answer comes back as a string.
    const std::string answer = testsupport::RunInChild({4096, -1}, [&] {
        // Writes to the same path as the PDF saved before, with other text, so any overwriting
        // would change its bytes.
        quillon::PdfWriter writer(PdfPath16().c_str());
        for (NoteItem item : records) {
            SetText(&item, u"other");
            writer.DrawItem(item);
        }
        return writer.Close() ? std::string("saved") : writer.SaveError();
    });
    EXPECT_EQ(answer, "file too large");
    EXPECT_EQ(ReadFileBytes(pdfPath_), before);
    // No partly written file is left beside it.
    const std::string stem = "." + fs::path(pdfPath_).filename().string();
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(pdfPath_).parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(stem, 0), 0u) << entry.path();
}

TEST_F(WriterTest, MeasureTextWithoutAWriterReturnsZero) {
    // The values of -5 show that a refused measurement leaves both results untouched.
    int width = -5, height = -5;
    EXPECT_EQ(quillon::MeasureTextPdf(u"abc", 100, 1, 0, &width, &height), 0);
    EXPECT_EQ(width, -5);
    EXPECT_EQ(height, -5);
}

// Width of bytes in a font at a size, from the font's own metrics.
double FontWidth(HPDF_Font font, const char* bytes, double size) {
    // Font metrics are in thousandths of the font size, hence the division by 1000. The length
    // comes from strlen, so the bytes must hold no zero; staff codes have none.
    return HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(bytes), static_cast<HPDF_UINT>(strlen(bytes)))
               .width *
           size / 1000.0;
}

TEST_F(WriterTest, MeasuresGlyphsAtTheirFontSizeAndWritesNothingToThePage) {
    std::u16string path = PdfPath16();
    quillon::PdfWriter writer(path.c_str());
    const char16_t glyphs[] = {52, 256, 0};
    int width = 0, height = 0;
    // Taken from the engine rather than named directly, so the callback the writer lent is the one
    // being run.
    TextMeasureCallback measure = EngineMeasurer();
    ASSERT_NE(measure, nullptr);
    ASSERT_EQ(measure(glyphs, 100, 0, 0, &width, &height), 1);
    // Two glyphs need four bytes and the closing zero, so 8 are enough.
    char codes[8];
    quillon::GlyphTextToStaffCodes(glyphs, sizeof codes, codes);
    // A size of 100 means a font size of 100 / 2.85784, about 34.99. Only the width follows from
    // that; the height reported is the 100 asked for.
    double expected = FontWidth(writer.staffFont(), codes, 100 / 2.85784);
    EXPECT_GT(expected, 10);
    EXPECT_EQ(width, static_cast<int>(expected + 0.5));
    EXPECT_EQ(height, 100);

    ASSERT_EQ(quillon::MeasureTextPdf(u"Hello", 40, 2, 1, &width, &height), 1);
    EXPECT_GT(width, 40);
    EXPECT_EQ(height, 40);
    ASSERT_TRUE(writer.Close());

    std::string content = PageContents(ReadFileBytes(pdfPath_)).at(0);
    // BT opens a text object, so its absence shows that measuring left no trace on the page.
    EXPECT_EQ(content.find("BT"), std::string::npos) << content;
    EXPECT_EQ(quillon::MeasureTextPdf(u"abc", 100, 1, 0, &width, &height), 0);
}

TEST_F(WriterTest, EmbedsTheNotationFontAsCidTrueTypeBesideTheDebianTextFont) {
    // Must come before the writer is opened in DrawOnePage, so that the text font is looked for
    // outside the font folder.
    UseFolderTextFont(false);
    NoteItem glyph = NewRecord(kNoteItemGlyph);
    SetText(&glyph, u"\x0034");
    glyph.x[0] = glyph.y[0] = 300;
    glyph.size = 200;
    NoteItem song = NewRecord(kNoteItemText);
    SetText(&song, u"\xD55C\xAE00 Song");
    song.x[0] = 300;
    song.y[0] = 600;
    song.size = 60;
    DrawOnePage({glyph, song});

    int status = -1;
    std::string fonts = RunCommand("pdffonts " + pdfPath_ + " 2>/dev/null", &status);
    ASSERT_EQ(status, 0) << fonts;
    std::vector<std::string> lines;
    // Takes only lines ended by a line break; each search starts just after the previous break.
    for (size_t at = 0, end; (end = fonts.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(fonts.substr(at, end - at));
    // pdffonts prints two heading lines before the fonts, so four lines mean two fonts, and
    // lineWith starts at index 2.
    ASSERT_EQ(lines.size(), 4u) << fonts;
    auto lineWith = [&](const std::string& name) {
        for (size_t i = 2; i < lines.size(); ++i)
            if (lines[i].find(name) != std::string::npos) return lines[i];
        return std::string();
    };
    const std::string notation = lineWith("GLYVANT");
    const std::string text = lineWith("NanumGothic");
    EXPECT_NE(notation.find("CID TrueType"), std::string::npos) << fonts;
    EXPECT_NE(notation.find(" yes "), std::string::npos) << fonts;
    EXPECT_NE(text.find(" yes "), std::string::npos) << fonts;

    RunCommand("pdftoppm -r 20 -png " + pdfPath_ + " " + pdfPath_ + "_page 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(pdfPath_ + "_page-1.png"));
    fs::remove(pdfPath_ + "_page-1.png");
}

TEST(MakeDirectoryPath, CreatesMissingFoldersAndStopsAtAFile) {
    fs::path root = testsupport::TempPath("quillon_dirs");
    EXPECT_TRUE(quillon::MakeDirectoryPath((root / "a" / "b").string()));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    // A folder that already exists counts as success.
    EXPECT_TRUE(quillon::MakeDirectoryPath((root / "a").string()));
    { std::ofstream(root / "file") << "x"; }
    // A plain file stands where a folder is needed, so the path cannot be made.
    EXPECT_FALSE(quillon::MakeDirectoryPath((root / "file" / "c").string()));
    EXPECT_FALSE(quillon::MakeDirectoryPath(""));
    fs::remove_all(root);
}

TEST(WritePngResource, WritesKnownResourcesOnly) {
    std::string path = testsupport::TempPath("quillon_png") + ".png";
    // Resource 102 is the logo, recognised below by its width of 617. An unknown number, a null
    // path and a folder that does not exist all give 0 instead of 1.
    EXPECT_EQ(quillon::WritePngResource(102, path.c_str()), 1);
    EXPECT_EQ(ReadPngHeader(path).width, 617u);
    EXPECT_EQ(quillon::WritePngResource(101, path.c_str()), 0);
    EXPECT_EQ(quillon::WritePngResource(102, nullptr), 0);
    EXPECT_EQ(quillon::WritePngResource(102, "/nonexistent-folder/x.png"), 0);
    fs::remove(path);
}

}  // namespace
}  // namespace quillontest
