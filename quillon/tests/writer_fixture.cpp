/*
 * Gives each writer test a freshly started engine, a temporary font folder and a PDF path, and
 * takes them away afterwards. SetUp links the fonts into the folder before it starts the engine,
 * and attaches the trace hook last. DrawOnePage then runs a whole writer over a list of records
 * and reads the saved page back, while the trace lines gather in trace_ for TraceContains.
 */
#include "quillon/tests/writer_fixture.h"

#include <cstring>
#include <filesystem>

#include "engine/settings.h"
#include "midi/debug_trace.h"
#include "quillon/print_mode.h"
#include "quillon/tests/pdf_reader.h"
#include "tests/support/test_paths.h"

namespace quillontest {

NoteItem NewRecord(int kind) {
    NoteItem item;
    std::memset(&item, 0, sizeof item);
    item.kind = kind;
    item.id1 = -1;
    item.id2 = -1;
    return item;
}

void SetText(NoteItem* item, const std::u16string& text) {
    // At most kNoteItemTextUnits - 1 units are copied, so the text always ends in a zero and a
    // longer one is cut. The whole array is then copied over, which also clears the rest of an
    // earlier text.
    char16_t units[kNoteItemTextUnits] = {};
    text.copy(units, kNoteItemTextUnits - 1);
    std::memcpy(item->text, units, sizeof units);
}

std::filesystem::path ImagesFolder() { return std::filesystem::path(NOTATION_FONT_DIR).parent_path() / "Images"; }

std::map<std::string, std::filesystem::file_time_type> FolderTimes(const std::filesystem::path& folder) {
    std::map<std::string, std::filesystem::file_time_type> times;
    std::error_code ec;
    // The error code makes a missing folder an empty loop instead of an exception.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, ec))
        times[entry.path().filename().string()] = entry.last_write_time();
    return times;
}

namespace {

void CollectLine(const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); }

}  // namespace

void WriterTest::SetUp() {
    // Ends an engine that an earlier test may have left running, before settings and font path
    // change.
    NX_Terminate();
    notarix::ResetSettings();
    quillon::SetPianoMode(false);
    fontFolder_ = testsupport::TempPath("quillon_font");
    std::filesystem::create_directories(fontFolder_);
    for (const char* file : {"GLYVANTA.ttf", "GLYVANTA.idx"})
        std::filesystem::create_symlink(std::filesystem::path(NOTATION_FONT_DIR) / file,
                                        std::filesystem::path(fontFolder_) / file);
    UseFolderTextFont(true);
    // Widening byte by byte is correct only while the temporary path is plain ASCII.
    ASSERT_EQ(NX_SetFontPath(std::u16string(fontFolder_.begin(), fontFolder_.end()).c_str()), 0);
    ASSERT_EQ(NX_Init(), 0);
    pdfPath_ = testsupport::TempPath("quillon") + ".pdf";
    SetDebugTraceHook(CollectLine, &trace_);
}

void WriterTest::UseFolderTextFont(bool on) {
    std::filesystem::path font = std::filesystem::path(fontFolder_) / "malgun.ttf";
    std::error_code ec;
    // The old link must go first, because create_symlink throws when the name exists. Only the
    // link is removed, not the font it points to.
    std::filesystem::remove(font, ec);
    if (on) std::filesystem::create_symlink("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", font);
}

void WriterTest::TearDown() {
    NX_Terminate();
    // The hook holds a pointer to trace_, so it is taken off before the fixture is destroyed.
    SetDebugTraceHook(nullptr, nullptr);
    std::error_code ec;
    std::filesystem::remove(pdfPath_, ec);
    // Links are deleted without following them, so the real fonts stay in place.
    if (!fontFolder_.empty()) std::filesystem::remove_all(fontFolder_, ec);
    quillon::SetPianoMode(false);
    notarix::ResetSettings();
}

std::string WriterTest::DrawOnePage(const std::vector<NoteItem>& records) {
    std::u16string path = PdfPath16();
    {
        quillon::PdfWriter writer(path.c_str());
        for (const NoteItem& item : records) writer.DrawItem(item);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; for the same reason an empty page list is handled at the end.
        EXPECT_TRUE(writer.Close());
    }
    std::vector<std::string> pages = PageContents(ReadFileBytes(pdfPath_));
    EXPECT_EQ(pages.size(), 1u);
    return pages.empty() ? std::string() : pages[0];
}

bool WriterTest::TraceContains(const std::string& text) const {
    for (const std::string& line : trace_)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace quillontest
