// The printed pages of three songs against reference images made before the writer's
// state-keeping, font subsetting and compression: the PDFs must render the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "quillon/tests/pdf_reader.h"
#include "tests/support/piano_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace quillontest {
namespace {

namespace fs = std::filesystem;

// References: page 1 at 75 dpi in grey (pdftoppm -r 75 -gray -png).
constexpr int kReferenceDpi = 75;
// Anti-aliasing moves edge pixels by a few levels; a missing or moved mark darkens or clears
// many pixels by far more.
constexpr int kInkLevels = 64;
constexpr int kMaxDifferingPixels = 20;

struct PageCase {
    const char* name;  // reference image quillon/tests/data/print_pages/NAME.png
    std::string (*song)();
};

std::string Demo() { return testsupport::TestDataDir() + "/demo.mid"; }
std::string Melisma() { return testsupport::TestDataDir() + "/../fixtures/notation/melisma.mid"; }
std::string PianoSong() {
    const std::string path = testsupport::TempPath("print_pages_piano") + ".mid";
    return testsupport::WriteFile(path, testsupport::BuildPianoSong(12)) ? path : std::string();
}

class PrintedPageImagesTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PrintedPageImagesTest, FirstPageRendersAsTheReference) {
    int status = -1;
    RunCommand("pdftoppm -v 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "pdftoppm is not installed";
    const std::string song = GetParam().song();
    ASSERT_FALSE(song.empty());
    const std::string pdf = testsupport::TempPath(std::string("print_pages_") + GetParam().name) + ".pdf";
    // The labels of the reference page are English, as on a machine of any other language.
    RunCommand("LC_ALL=C " + std::string(NXPRINT_PATH) + " " + song + " " + pdf + " 2>&1", &status);
    ASSERT_EQ(status, 0);

    const GrayPage printed = RenderGray(pdf, kReferenceDpi);
    const GrayPage reference = ReadGrayPng(std::string(PRINT_PAGES_DIR) + "/" + GetParam().name + ".png");
    ASSERT_GT(reference.width, 0);
    ASSERT_EQ(printed.width, reference.width);
    ASSERT_EQ(printed.height, reference.height);
    int differing = 0;
    for (size_t k = 0; k < printed.pixels.size(); ++k)
        if (std::abs(static_cast<unsigned char>(printed.pixels[k]) - static_cast<unsigned char>(reference.pixels[k])) >
            kInkLevels)
            ++differing;
    EXPECT_LE(differing, kMaxDifferingPixels);
    // The reference is a page of music, not a blank one.
    EXPECT_GT(reference.InkIn(0, 0, reference.width, reference.height), 1000);
    std::error_code ec;
    fs::remove(pdf, ec);
}

INSTANTIATE_TEST_SUITE_P(Songs, PrintedPageImagesTest,
                         ::testing::Values(PageCase{"demo", Demo}, PageCase{"melisma", Melisma},
                                           PageCase{"piano_song", PianoSong}),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillontest
