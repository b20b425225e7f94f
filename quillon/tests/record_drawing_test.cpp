/*
 * Feeds hand-made records to the PDF writer and compares the operators it puts on the page. A
 * table of cases covers the record kinds one at a time; the tests after it draw several records to
 * check what carries over between them: fonts, colours, text objects, images and pages. Records
 * measure y downwards from the top of a page 3508 units high, while PDF measures upwards, so a y
 * of 100 appears as 3408. Where operators cannot tell the result, as with the icons' colours, the
 * page is rendered and a pixel is read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "quillon/tests/pdf_reader.h"
#include "quillon/tests/writer_fixture.h"

namespace quillontest {
namespace {

// One row of the table: a record and the pieces of page content it must and must not produce.
struct RecordCase {
    const char* name;
    // A function and not a finished record, so each record is built when its case runs.
    std::function<NoteItem()> record;
    std::vector<std::string> present;  // each a run of whole content lines
    // Searched as plain substrings over the whole page, so a short entry such as "Do" rules out
    // that operator altogether.
    std::vector<std::string> absent;
};

// Red is the lowest byte of the colour: 0x99, 0x66 and 0x33 over 256 give 0.59766, 0.39844 and
// 0.19922. The baseline lies half the size below y, at 3508 - 200 - 50 = 3258; size 101 gives the
// same, as the half is rounded down.
NoteItem Glyph(int size) {
    NoteItem item = NewRecord(kNoteItemGlyph);
    SetText(&item, u"\x0034\x0100");  // two glyphs the notation font has
    item.x[0] = 100;
    item.y[0] = 200;
    item.size = size;
    item.colour = 0x00336699;
    return item;
}

// The baseline lies size - 3 below y: 3508 - 300 - 37 = 3171.
NoteItem Text(int fontId) {
    NoteItem item = NewRecord(kNoteItemText);
    item.fontId = fontId;
    SetText(&item, u"Hi");
    item.x[0] = 100;
    item.y[0] = 300;
    item.size = 40;
    return item;
}

// Slanted on purpose, so that it is drawn as a four-point path. The band hangs 8 units below the
// line between the points: 3488 to 3480 on the left, 3468 to 3460 on the right.
NoteItem Beam(uint32_t colour) {
    NoteItem item = NewRecord(kNoteItemBeam);
    item.colour = colour;
    item.x[0] = 10;
    item.y[0] = 20;
    item.x[1] = 110;
    item.y[1] = 40;
    item.lineWidth = 8;
    return item;
}

// Point k fills x[k] and y[k] without a bounds check, so pass no more points than a record has
// room for; four is the most used here.
NoteItem Shape(int kind, std::vector<std::pair<int, int>> points, int lineWidth = 0, int fill = 0) {
    NoteItem item = NewRecord(kind);
    for (size_t k = 0; k < points.size(); ++k) {
        item.x[k] = points[k].first;
        item.y[k] = points[k].second;
    }
    item.lineWidth = lineWidth;
    item.fill = fill;
    return item;
}

// The icon type travels in the fill field. The image is 26 units square with its top at y, so its
// lower edge is at 3508 - 100 - 26 = 3382.
NoteItem Icon(int type) {
    NoteItem item = NewRecord(kNoteItemIcon);
    item.fill = type;
    item.x[0] = 100;
    item.y[0] = 100;
    return item;
}

// The sub-kind travels in the fontId field: 0 draws the logo with its top left corner at the first
// point, 4 the watermark centred between both points, (2480 - 1536) / 2 = 472 from the left and
// (3508 - 1536) / 2 = 986 from the bottom.
NoteItem Region(int subKind, int x0, int y0, int x1, int y1) {
    NoteItem item = Shape(kNoteItemRegion, {{x0, y0}, {x1, y1}});
    item.fontId = subKind;
    return item;
}

// Built on the first call and kept, which lets the test registration below use it during static
// initialisation. Upright and level bands lie on one side of their line: a line at y 100 and 2
// wide fills 3408 to 3410. A polygon stops at a point of 0,0, so 3448, the height of its last
// point, must be absent.
const std::vector<RecordCase>& Cases() {
    static const std::vector<RecordCase> cases = {
        {"glyph", [] { return Glyph(100); },
         {"/F1 34.99146 Tf\n0.59766 0.39844 0.19922 rg\n100 3258 Td\n<B0D5B1EF> Tj\nET"}, {}},
        {"glyphOddSizeHalvesDown", [] { return Glyph(101); }, {"Tf\n0.59766 0.39844 0.19922 rg\n100 3258 Td\n"}, {}},
        {"text", [] { return Text(1); }, {" 40 Tf\n100 3171 Td\n<01020103> Tj\nET"}, {}},
        {"redBeam", [] { return Beam(0x000000FF); },
         {"0 w\n0.99609 0 0 RG\n0.99609 0 0 rg\n10 3488 m\n10 3480 l\n110 3460 l\n110 3468 l\nb"}, {}},
        {"whiteBeamFillsYellow", [] { return Beam(0x00FFFFFF); },
         {"0.99609 0.99609 0.99609 RG\n0.99609 0.99609 0 rg\n"}, {}},
        {"blueBeamKeepsItsBlue", [] { return Beam(0x00800000); }, {"0 0 0.5 RG\n0 0 0.5 rg\n"}, {}},
        {"verticalLineBandToTheRight", [] { return Shape(kNoteItemLine, {{50, 100}, {50, 200}}, 3); },
         {"0 w\n50 3408 3 -100 re\nb"}, {" m\n"}},
        {"horizontalLineBandAbove", [] { return Shape(kNoteItemLine, {{10, 100}, {90, 100}}, 2); },
         {"10 3410 80 -2 re\nb"}, {" m\n"}},
        {"flatBeamIsOneRectangle", [] { return Shape(kNoteItemBeam, {{10, 20}, {110, 20}}, 8); },
         {"10 3480 100 8 re\nb"}, {" m\n"}},
        {"slantedLineBandIsAPath", [] { return Shape(kNoteItemLine, {{10, 100}, {90, 120}}, 2); },
         {"10 3408 m\n10 3408 l\n90 3388 l\n90 3388 l\nb"}, {" re\n"}},
        {"curve", [] { return Shape(kNoteItemCurve, {{10, 10}, {20, 0}, {30, 0}, {40, 10}}, 4); },
         {"4 w\n10 3498 m\n20 3508 30 3508 40 3498 c\nS"}, {}},
        {"ellipse", [] { return Shape(kNoteItemEllipse, {{10, 20}, {20, 31}}); },
         {"cm\n10 3482 m\n10 3485.31201 12.24 3488 15 3488 c\n", "f"}, {}},
        {"polygonEndsAtZeroPoint", [] { return Shape(kNoteItemPolygon, {{10, 10}, {50, 10}, {0, 0}, {60, 60}}, 2); },
         {"2 w\n10 3498 m\n50 3498 l\n10 3498 l\ns"}, {"3448"}},
        {"filledPolygon", [] { return Shape(kNoteItemPolygon, {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 5, 1); },
         {"0 w\n10 3498 m\n50 3498 l\n50 3458 l\n10 3458 l\n10 3498 l\nb"}, {}},
        {"iconOriginal", [] { return Icon(0); }, {"26 0 0 26 100 3382 cm\n/X1 Do"}, {}},
        {"iconTenor", [] { return Icon(1); }, {"26 0 0 26 100 3382 cm\n/X1 Do"}, {}},
        {"iconAlto", [] { return Icon(2); }, {"26 0 0 26 100 3382 cm\n/X1 Do"}, {}},
        {"iconOtherType", [] { return Icon(3); }, {}, {"Do"}},
        {"logo", [] { return Region(0, 100, 3300, 0, 0); }, {"617 0 0 99 100 109 cm\n/X1 Do"}, {}},
        {"watermarkCentred", [] { return Region(4, 0, 0, 2480, 3508); }, {"1536 0 0 1536 472 986 cm\n/X1 Do"}, {}},
        {"otherRegion", [] { return Region(1, 0, 0, 2480, 3508); }, {}, {"Do"}},
        {"roundedRectangle", [] { return Shape(kNoteItemRoundRect, {{10, 10}, {50, 50}}, 2); }, {}, {" m\n", "rg", "RG"}},
        {"unknownKind", [] { return Shape(10, {{10, 10}, {50, 50}}, 2); }, {}, {" m\n", "rg", "RG"}},
    };
    return cases;
}

// The parameter is an index into Cases(), not the case itself.
class RecordDrawingTest : public WriterTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(RecordDrawingTest, DrawsTheRecordsOperators) {
    const RecordCase& c = Cases()[GetParam()];
    std::string content = DrawOnePage({c.record()});
    // On failure the whole page is printed next to the missing run, to show what was drawn
    // instead.
    for (const std::string& run : c.present) EXPECT_NE(content.find(run), std::string::npos) << run << "\n---\n" << content;
    for (const std::string& text : c.absent) EXPECT_EQ(content.find(text), std::string::npos) << text << "\n---\n" << content;
    EXPECT_FALSE(TraceContains("ERROR"));
}

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, RecordDrawingTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(Cases()[info.param].name); });

// The font resource that each text object selects, in order.
std::vector<std::string> SelectedFonts(const std::string& content) {
    std::vector<std::string> fonts;
    // Matches the selecting operator alone. The writer leaves out a selection that is already in
    // force, so the list shows font changes and not the number of texts.
    static const std::regex tf("(/F\\d+) [0-9.]+ Tf");
    for (auto it = std::sregex_iterator(content.begin(), content.end(), tf); it != std::sregex_iterator(); ++it)
        fonts.push_back((*it)[1].str());
    return fonts;
}

TEST_F(WriterTest, TextFontIdsShareOneFontApartFromTheNotationFont) {
    std::string content = DrawOnePage({Text(1), Text(8), Text(9), Text(3), Glyph(100)});
    // The four texts select the text font once; the glyph selects its own.
    std::vector<std::string> fonts = SelectedFonts(content);
    // Five records but two selections: ids 1, 8, 9 and 3 all resolve to the text font.
    ASSERT_EQ(fonts.size(), 2u) << content;
    EXPECT_NE(fonts[1], fonts[0]);
    EXPECT_EQ(CountMatches(content, std::regex("> Tj\n")), 5) << content;
}

long Count(const std::string& content, const char* pattern) { return CountMatches(content, std::regex(pattern)); }

TEST_F(WriterTest, OnlyStateChangesAreWrittenAndTextsInARowShareATextObject) {
    const NoteItem red = Beam(0x000000FF);
    NoteItem empty = Text(1);
    SetText(&empty, u"");
    // The empty text stands between a text and a band to show that it adds no operator of its own.
    const std::string content = DrawOnePage({red, red, Glyph(100), Glyph(100), Text(1), empty, red, Glyph(100)});
    // The second band repeats nothing, and the glyphs and texts in between leave line width and
    // stroke colour as they were, so the third band needs neither again.
    EXPECT_EQ(Count(content, "\n0 w\n"), 1) << content;
    EXPECT_EQ(Count(content, " RG\n"), 1) << content;
    // Red band, glyph colour, black text, red band, glyph colour.
    EXPECT_EQ(Count(content, " rg\n"), 5) << content;
    // The glyph font, the text font, and the glyph font again after the band.
    EXPECT_EQ(Count(content, " Tf\n"), 3) << content;
    // Glyph, glyph and text share the first object; the band has to close it, since paths may not
    // be drawn inside a text object, and the last glyph opens the second.
    EXPECT_EQ(Count(content, "BT\n"), 2) << content;
    EXPECT_EQ(Count(content, "ET\n"), 2) << content;
    EXPECT_EQ(Count(content, "> Tj\n"), 4) << content;
    EXPECT_EQ(content.find("<> Tj"), std::string::npos) << content;
    // The second glyph moves from the first within the text object.
    EXPECT_NE(content.find("<B0D5B1EF> Tj\n0 0 Td\n<B0D5B1EF> Tj"), std::string::npos) << content;
}

TEST_F(WriterTest, EmptyTextsWriteNothing) {
    NoteItem empty = Text(1);
    SetText(&empty, u"");
    // Neither code is in the notation font, so nothing is left to show and the record must act
    // like an empty text, without even selecting a font.
    NoteItem outOfFont = Glyph(100);
    SetText(&outOfFont, u"\x0400\x0500");
    const std::string content = DrawOnePage({empty, outOfFont});
    EXPECT_EQ(content.find("BT"), std::string::npos) << content;
    EXPECT_EQ(content.find("Tf"), std::string::npos) << content;
}

// PDF resets the graphics state on each page. If the writer still believed its colour and font
// were set, the second page would lack those operators and come out black or without a font.
TEST_F(WriterTest, EachPageStartsFromTheDefaultState) {
    std::u16string path = PdfPath16();
    {
        quillon::PdfWriter writer(path.c_str());
        writer.DrawItem(Beam(0x000000FF));
        writer.DrawItem(Glyph(100));
        ASSERT_TRUE(writer.AddPage());
        writer.DrawItem(Beam(0x000000FF));
        writer.DrawItem(Glyph(100));
        ASSERT_TRUE(writer.Close());
    }
    const std::vector<std::string> pages = PageContents(ReadFileBytes(pdfPath_));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], pages[1]);
    EXPECT_EQ(Count(pages[1], " RG\n"), 1) << pages[1];
    EXPECT_EQ(Count(pages[1], " Tf\n"), 1) << pages[1];
    // The glyph is the last record of the page, so its text object has to be closed by ending the
    // page.
    EXPECT_EQ(Count(pages[1], "ET\n"), 1) << pages[1];
}

// Colour of pixel (px, py) of a square region of a rendered page, at one pixel per unit (300 dpi).
std::vector<int> RenderedColour(const std::string& pdf, int x, int y, int size, int px, int py) {
    // Renders just the square at x, y; px and py count from its corner, not from the page's.
    std::string command = "pdftoppm -r 300 -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W " +
                          std::to_string(size) + " -H " + std::to_string(size) + " " + pdf + " 2>/dev/null";
    int status = 0;
    std::string ppm = RunCommand(command, &status);
    if (status != 0) return {};
    // Header "P6\nW H\n255\n", then RGB rows.
    size_t headerEnd = 0;
    // Stops one past the third line break, at the first pixel byte. For a square of 26 the header
    // takes 13 bytes, so pixel (4, 13) starts at 13 + 3 * (13 * 26 + 4) = 1039.
    for (int lines = 0; lines < 3 && headerEnd < ppm.size(); ++headerEnd)
        if (ppm[headerEnd] == '\n') ++lines;
    size_t at = headerEnd + 3 * static_cast<size_t>(py * size + px);
    // Too little output gives an empty result, like a failed command, which the caller's size
    // check reports.
    if (at + 3 > ppm.size()) return {};
    // The casts keep bytes above 127 from turning negative where char is signed.
    return {static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
            static_cast<unsigned char>(ppm[at + 2])};
}

struct IconCase {
    int type;
    int dominant;  // 0 red, 1 green, 2 blue
};

class InstrumentIconTest : public WriterTest, public ::testing::WithParamInterface<IconCase> {};

// The rendered square is the area the icon covers, 26 units from (100, 100). The expected channel
// has to exceed both others by more than 40, so the exact shade may change.
TEST_P(InstrumentIconTest, IconsAreToldApartByColour) {
    DrawOnePage({Icon(GetParam().type)});
    // Left of the letter, inside the disc.
    std::vector<int> rgb = RenderedColour(pdfPath_, 100, 100, 26, 4, 13);
    ASSERT_EQ(rgb.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        if (c == GetParam().dominant) continue;
        EXPECT_GT(rgb[GetParam().dominant], rgb[c] + 40) << c;
    }
}

// The type indexes the names, so a new icon type needs an entry here as well.
std::string IconName(const ::testing::TestParamInfo<IconCase>& info) {
    static const char* const kNames[] = {"original", "tenor", "alto"};
    return kNames[info.param.type];
}

// 0 original (blue), 1 tenor (green), 2 alto (orange).
INSTANTIATE_TEST_SUITE_P(Types, InstrumentIconTest, ::testing::Values(IconCase{0, 2}, IconCase{1, 1}, IconCase{2, 0}),
                         IconName);

TEST_F(WriterTest, EachImageIsLoadedOncePerDocument) {
    std::string content = DrawOnePage({Icon(0), Icon(0), Region(0, 0, 3000, 0, 0), Icon(1)});
    // A first and a last match at different places mean that the icon was drawn twice under one
    // name, X1. The logo and the other icon take X2 and X3; an X4 would mean an image loaded
    // again.
    EXPECT_NE(content.find("26 0 0 26 100 3382 cm\n/X1 Do"), content.rfind("26 0 0 26 100 3382 cm\n/X1 Do"));
    EXPECT_NE(content.find("/X2 Do"), std::string::npos);
    EXPECT_NE(content.find("/X3 Do"), std::string::npos);
    EXPECT_EQ(content.find("/X4 Do"), std::string::npos);
}

// AddPage ends the first page: the band drawn before it and the glyph drawn after it must not
// share a stream.
TEST_F(WriterTest, PagesTakeTheirOwnRecords) {
    std::u16string path = PdfPath16();
    {
        quillon::PdfWriter writer(path.c_str());
        writer.DrawItem(Beam(0x000000FF));
        ASSERT_TRUE(writer.AddPage());
        writer.DrawItem(Glyph(100));
        ASSERT_TRUE(writer.Close());
    }
    std::vector<std::string> pages = PageContents(ReadFileBytes(pdfPath_));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("b\n"), std::string::npos);
    EXPECT_EQ(pages[0].find("Tj"), std::string::npos);
    EXPECT_NE(pages[1].find("<B0D5B1EF> Tj"), std::string::npos);
}

}  // namespace
}  // namespace quillontest
