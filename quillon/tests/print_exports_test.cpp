#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/notarix_engine.h"
#include "quillon.h"
#include "quillon/print_mode.h"
#include "quillon/tests/pdf_reader.h"
#include "quillon/tests/writer_fixture.h"
#include "tests/support/demo_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace quillontest {
namespace {

namespace fs = std::filesystem;

std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class PrintExportsTest : public WriterTest {
protected:
    void TearDown() override {
        NX_Terminate();
        std::error_code ec;
        if (!midiPath_.empty()) fs::remove(midiPath_, ec);
        WriterTest::TearDown();
    }

    std::string WriteDemoSong() {
        midiPath_ = testsupport::TempPath("quillon_song") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(midiPath_, testsupport::BuildDemoSong()));
        return midiPath_;
    }

    std::string midiPath_;
};

TEST(SetPianoModeTest, ReturnsTheValueGivenAndSetsThePrinterSwitch) {
    EXPECT_TRUE(QL_SetPianoMode(true));
    EXPECT_TRUE(quillon::PianoMode());
    EXPECT_FALSE(QL_SetPianoMode(false));
    EXPECT_FALSE(quillon::PianoMode());
}

TEST_F(PrintExportsTest, UnreadableMidiFileReturnsZeroWritesNoPdfAndKeepsTheEngine) {
    std::string missing = testsupport::TempPath("quillon_missing") + ".mid";
    std::u16string midi = Utf16(missing);
    std::u16string pdf = PdfPath16();
    EXPECT_EQ(QL_PrintMidiToPDF(3, 0, 1, 1, 3, 1, 1, midi.c_str(), 3, pdf.c_str()), 0);
    EXPECT_FALSE(fs::exists(pdfPath_));
    EXPECT_NE(notarix::Engine(), nullptr);
}

TEST_F(PrintExportsTest, PrintMidiEndsTheEngineEvenWhenOneExisted) {
    ASSERT_EQ(NX_Init(), 0);
    std::u16string midi = Utf16(WriteDemoSong());
    std::u16string pdf = PdfPath16();
    const int pages = QL_PrintMidiToPDF(3, 0, 1, 1, 3, 1, 1, midi.c_str(), 3, pdf.c_str());
    EXPECT_EQ(notarix::Engine(), nullptr);
    EXPECT_TRUE(fs::exists(pdfPath_));
    EXPECT_EQ(static_cast<int>(PageContents(ReadFileBytes(pdfPath_)).size()), std::max(pages, 1));
}

TEST_F(PrintExportsTest, NoPagesStillWritesOneBlankPageAndReturnsZero) {
    std::u16string pdf = PdfPath16();
    EXPECT_EQ(QL_PrintToPDF(3, 0, 1, 1, 3, 1, 1, pdf.c_str(), -1), 0);
    std::vector<std::string> pages = PageContents(ReadFileBytes(pdfPath_));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].find("Tj"), std::string::npos);
}

TEST_F(PrintExportsTest, PdfThatCannotBeSavedReturnsZero) {
    std::u16string pdf = PdfPath16() + u".missing/out.pdf";
    EXPECT_EQ(QL_PrintToPDF(3, 0, 1, 1, 3, 1, 1, pdf.c_str(), -1), 0);
    EXPECT_EQ(QL_PrintToPDF1(3, 0, 1, 1, 3, 1, 1, pdf.c_str(), -1, 0, 0, u"la la", true), 0);
}

}  // namespace
}  // namespace quillontest
