// Shared set-up of the writer tests: an engine over a notation font, captured debug lines, fresh records.
#ifndef QUILLON_TESTS_WRITER_FIXTURE_H
#define QUILLON_TESTS_WRITER_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "quillon/pdf_writer.h"

namespace quillontest {

// A record as the engine starts one: caller ids -1, everything else 0.
NoteItem NewRecord(int kind);
void SetText(NoteItem* item, const std::u16string& text);

// The print images folder the build fills beside the engine library, next to its "ttf" folder.
std::filesystem::path ImagesFolder();
// The files of a folder with their times of last change; empty for no folder.
std::map<std::string, std::filesystem::file_time_type> FolderTimes(const std::filesystem::path& folder);

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::u16string PdfPath16() const { return std::u16string(pdfPath_.begin(), pdfPath_.end()); }

    // Draws the records on one page, saves, and returns the page's content stream.
    std::string DrawOnePage(const std::vector<NoteItem>& records);
    bool TraceContains(const std::string& text) const;

    // Without the folder text font the writer falls back to the Debian fonts (slower).
    void UseFolderTextFont(bool on);

    std::string fontFolder_;
    std::string pdfPath_;
    std::vector<std::string> trace_;
};

}  // namespace quillontest

#endif
