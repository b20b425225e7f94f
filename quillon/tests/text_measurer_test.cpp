/*
 * Checks that PrintMeasurer measures text just as a PdfWriter does, and that the engine's
 * measuring callback is lent and given back correctly. The tests install DummyMeasure first, then
 * open and end measurers and writers in different orders, and ask which callback the engine holds.
 * MeasureNow calls MeasureTextPdf directly, so its result shows whether some measurer or writer is
 * still there to answer.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "quillon/pdf_writer.h"
#include "quillon/tests/writer_fixture.h"
#include "quillon/text_measurer.h"

namespace quillontest {
namespace {

// A recognisable earlier callback; the tests compare its address to see whether it was put back.
int DummyMeasure(const char16_t*, int, int, int, int* width, int* height) {
    *width = *height = 7;
    return 1;
}

// NX_SetCallback hands back the callback it replaces, so reading the current one means removing it
// for a moment and setting it again.
TextMeasureCallback EngineMeasurer() {
    TextMeasureCallback current = NX_SetCallback(nullptr);
    NX_SetCallback(current);
    return current;
}

// The -1 values differ from a refusal, which returns 0, and from a real size.
struct Measured {
    int result = -1;
    int width = -1;
    int height = -1;
};

Measured MeasureNow(const char16_t* text, int size, int fontId) {
    Measured m;
    m.result = quillon::MeasureTextPdf(text, size, fontId, 0, &m.width, &m.height);
    return m;
}

// Glyphs in the notation font and texts in the text font, as the engine asks for them.
struct Probe {
    const char16_t* text;
    int size;
    int fontId;
};
constexpr Probe kProbes[] = {{u"\x0034\x0100", 100, 0}, {u"Hello", 40, 2}, {u"\xD55C Song", 60, 8}, {u"12", 33, 9}};

TEST_F(WriterTest, PrintMeasurerMeasuresAsTheWriterAndWritesNoFile) {
    const auto imagesBefore = FolderTimes(ImagesFolder());
    // Kept outside the block below, so the sizes can be compared after the measurer is gone.
    std::vector<Measured> byMeasurer;
    {
        NX_SetCallback(DummyMeasure);
        const quillon::PrintMeasurer measurer;
        EXPECT_EQ(EngineMeasurer(), &quillon::MeasureTextPdf);
        ASSERT_NE(measurer.files().staff, nullptr);
        ASSERT_NE(measurer.files().text, nullptr);
        for (const Probe& p : kProbes) byMeasurer.push_back(MeasureNow(p.text, p.size, p.fontId));
    }
    EXPECT_EQ(EngineMeasurer(), &DummyMeasure);
    // With the measurer gone and no writer open yet, MeasureTextPdf has nothing to measure with.
    EXPECT_EQ(MeasureNow(u"abc", 100, 1).result, 0);
    EXPECT_EQ(FolderTimes(ImagesFolder()), imagesBefore);

    const std::u16string path = PdfPath16();
    quillon::PdfWriter writer(path.c_str());
    for (size_t i = 0; i < std::size(kProbes); ++i) {
        const Measured w = MeasureNow(kProbes[i].text, kProbes[i].size, kProbes[i].fontId);
        EXPECT_EQ(byMeasurer[i].result, 1) << i;
        EXPECT_GT(byMeasurer[i].width, 0) << i;
        EXPECT_EQ(byMeasurer[i].width, w.width) << i;
        EXPECT_EQ(byMeasurer[i].height, w.height) << i;
    }
    EXPECT_TRUE(writer.Close());
}

TEST_F(WriterTest, AnEarlierMeasurerMeasuresAgainOnceAWriterInsideItCloses) {
    NX_SetCallback(DummyMeasure);
    const quillon::PrintMeasurer measurer;
    const Measured alone = MeasureNow(u"Hello", 40, 2);
    ASSERT_EQ(alone.result, 1);
    {
        const std::u16string path = PdfPath16();
        quillon::PdfWriter writer(path.c_str());
        EXPECT_EQ(MeasureNow(u"Hello", 40, 2).width, alone.width);
        EXPECT_TRUE(writer.Close());
    }
    // Closing the inner writer returns to the measurer that was there before it, not to
    // DummyMeasure.
    EXPECT_EQ(EngineMeasurer(), &quillon::MeasureTextPdf);
    const Measured after = MeasureNow(u"Hello", 40, 2);
    EXPECT_EQ(after.result, 1);
    EXPECT_EQ(after.width, alone.width);
}

TEST_F(WriterTest, LoansEndedOutOfOrderLeaveTheLastLivingOneMeasuring) {
    NX_SetCallback(DummyMeasure);
    auto outer = std::make_unique<quillon::PrintMeasurer>();
    const std::u16string path = PdfPath16();
    quillon::PdfWriter writer(path.c_str());
    // The first loan ends while the writer that came after it is still open, so the writer must go
    // on measuring.
    outer.reset();
    EXPECT_EQ(EngineMeasurer(), &quillon::MeasureTextPdf);
    EXPECT_EQ(MeasureNow(u"Hello", 40, 2).result, 1);
    EXPECT_TRUE(writer.Close());
    // The writer must not hand back to the measurer that has already ended; what remains is the
    // callback from before both.
    EXPECT_EQ(EngineMeasurer(), &DummyMeasure);
    EXPECT_EQ(MeasureNow(u"Hello", 40, 2).result, 0);
}

}  // namespace
}  // namespace quillontest
