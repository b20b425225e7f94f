/*
 * Runs the nxrecpdf tool as a separate process and checks its exit status, its one line of JSON
 * and the PDF it writes. Each test sends JSON records through Run, by file or standard input, then
 * reads the page streams back with the helpers of pdf_reader.h. Expected numbers are in PDF
 * coordinates, where y grows upwards, so record positions appear flipped. The status is 0 for
 * success, 1 when the file can't be saved and 2 for refused input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "quillon/pdf_writer.h"
#include "quillon/tests/pdf_reader.h"
#include "tests/support/test_paths.h"

namespace quillontest {
namespace {

namespace fs = std::filesystem;

class NxrecpdfTest : public ::testing::Test {
protected:
    // The error_code overload keeps remove from throwing for a file that was never written, as
    // after refused input.
    void TearDown() override {
        std::error_code ec;
        for (const std::string& path : cleanup_) fs::remove(path, ec);
    }

    // The path is noted for removal before anything creates the file, so a failing test still gets
    // cleaned up.
    std::string Temp(const std::string& stem, const std::string& suffix) {
        cleanup_.push_back(testsupport::TempPath(stem) + suffix);
        return cleanup_.back();
    }

    // Runs the tool on a JSON text given as a file (or on standard input for "-").
    std::string Run(const std::string& json, const std::string& out, const std::string& options, int* status,
                    bool viaStdin = false) {
        std::string in = Temp("nxrecpdf_in", ".json");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool reads it.
        std::ofstream(in) << json;
        std::string command = viaStdin ? std::string(NXRECPDF_PATH) + " - " + out + options + " < " + in
                                       : std::string(NXRECPDF_PATH) + " " + in + " " + out + options;
        return RunCommand(command + " 2>/dev/null", status);
    }

    std::vector<std::string> cleanup_;
};

// Text lands at 3511 - y - size: 3511 - 300 - 40 = 3171 and 3511 - 10 - 20 = 3481. The vertical
// line becomes a rectangle 3 wide that starts at 3508 - 100 = 3408 and goes down 100. The codes 72
// and 105 spell "Hi", so equal hex on both pages shows that "text" wins over "str".
TEST_F(NxrecpdfTest, DrawsEachPageOfRecordsWithNewRecordDefaults) {
    std::string out = Temp("nxrecpdf", ".pdf");
    int status = -1;
    std::string printed = Run(R"([[{"kind": 1, "str": "Hi", "x": [100], "y": [300], "size": 40}],
                                  [{"kind": 3, "x": [50, 50], "y": [100, 200], "lineWidth": 3},
                                   {"kind": 1, "text": [72, 105], "str": "ignored", "x": [10], "y": [10], "size": 20}]])",
                              out, "", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "{\"pages\":2,\"saved\":true}\n");
    std::vector<std::string> pages = PageContents(ReadFileBytes(out));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("100 3171 Td\n<01020103> Tj"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("50 3408 3 -100 re\nb"), std::string::npos) << pages[1];
    EXPECT_NE(pages[1].find("10 3481 Td\n<01020103> Tj"), std::string::npos) << pages[1];
}

// An object with page.items counts as one page, and its "calls" member does no harm. The image is
// 99 high, so its lower edge is at 3508 - 3300 - 99 = 109.
TEST_F(NxrecpdfTest, DrawsThePageItemsOfNxdumpOutputFromStandardInput) {
    std::string out = Temp("nxrecpdf", ".pdf");
    int status = -1;
    std::string printed = Run(R"({"calls": [], "page": {"items": [{"kind": 9, "fontId": 0, "x": [100, 0, 0, 0, 0, 0, 0],
                                  "y": [3300, 0, 0, 0, 0, 0, 0], "id1": -1, "id2": -1}]}})",
                              out, "", &status, true);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "{\"pages\":1,\"saved\":true}\n");
    std::vector<std::string> pages = PageContents(ReadFileBytes(out));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("617 0 0 99 100 109 cm"), std::string::npos);
}

// Feeds one tool's output to the other, so it also checks that both agree on the record format.
TEST_F(NxrecpdfTest, PrintsTheFirstPrintPageOfASongFromNxdump) {
    const std::string song = testsupport::TestDataDir() + "/demo.mid";
    int status = -1;
    const std::string dump =
        RunCommand(std::string(NXDUMP_PATH) + " --print --page 1 " + song + " 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    std::string out = Temp("nxrecpdf_song", ".pdf");
    std::string printed = Run(dump, out, "", &status, true);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "{\"pages\":1,\"saved\":true}\n");

    // One text object of notation codes per glyph record of the page.
    static const std::regex glyphRecord("\"kind\" : 0,");
    // The pattern depends on the exact spacing of the dump; if that changed, the count would be 0
    // and the check for more than 10 would fail instead of comparing nothing.
    const long glyphs = CountMatches(dump, glyphRecord);
    std::vector<std::string> pages = PageContents(ReadFileBytes(out));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_GT(glyphs, 10);
    EXPECT_EQ(CountMatches(pages[0], StaffCodeText()), glyphs);
    const std::string fonts = RunCommand("pdffonts " + out + " 2>/dev/null", &status);
    EXPECT_NE(fonts.find("GLYVANT"), std::string::npos) << fonts;
}

// "Do" is the PDF operator that paints an external object such as an image, so its absence means
// no icon was drawn.
TEST_F(NxrecpdfTest, PianoModeDrawsNoIcons) {
    std::string out = Temp("nxrecpdf", ".pdf");
    int status = -1;
    Run(R"([[{"kind": 7, "fill": 0, "x": [100], "y": [100]}]])", out, " --piano", &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> pages = PageContents(ReadFileBytes(out));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].find("Do"), std::string::npos);
}

// The page count is still reported, because the records were read before saving failed.
TEST_F(NxrecpdfTest, UnsavedFileIsReportedWithExitStatusOne) {
    int status = -1;
    std::string printed = Run("[[]]", "/nonexistent-folder/out.pdf", "", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, "{\"pages\":1,\"saved\":false}\n");
}

// The inputs are cut-off JSON, a page that is no object, a kind given as text, eight x values, a
// character code above 65535, a negative colour and a page that is no array.
TEST_F(NxrecpdfTest, BadInputIsRefusedWithoutWritingAFile) {
    for (const char* json : {"{", "{\"page\": 3}", "[[{\"kind\": \"one\"}]]", "[[{\"x\": [1,2,3,4,5,6,7,8]}]]",
                             "[[{\"text\": [70000]}]]", "[[{\"colour\": -1}]]", "[3]"}) {
        std::string out = Temp("nxrecpdf", ".pdf");
        int status = -1;
        std::string printed = Run(json, out, "", &status);
        EXPECT_EQ(status, 2) << json;
        EXPECT_EQ(printed, "") << json;
        EXPECT_FALSE(fs::exists(out)) << json;
    }
}

}  // namespace
}  // namespace quillontest
