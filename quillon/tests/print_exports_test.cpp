/*
 * Runs the exported print functions end to end: a song goes to a temporary MIDI file, is loaded
 * into the engine by the test or by QL_PrintMidiToPDF itself, is printed, and the page streams are
 * read back from the PDF. The engine is shared by the whole process, so the fixture terminates it
 * after each test. Tests that need laid-out pages or RAP1 notes skip themselves when the engine
 * supplies none. Printed text is searched as hex codes, because a page stores font codes and not
 * characters. Two tests follow lyric blocks into the engine's table of interludes and postlude.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "engine/notarix_engine.h"
#include "quillon.h"
#include "quillon/lude_info.h"
#include "quillon/print_files.h"
#include "quillon/print_mode.h"
#include "quillon/tests/pdf_reader.h"
#include "quillon/tests/writer_fixture.h"
#include "tests/support/demo_song.h"
#include "tests/support/long_song.h"
#include "tests/support/print_mode_probe.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace quillontest {
namespace {

namespace fs = std::filesystem;

// Widens byte by byte, so it is right for ASCII alone; a UTF-8 path would turn into one wrong unit
// per byte.
std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class PrintExportsTest : public WriterTest {
protected:
    // Runs after skipped and failed tests too, so neither an engine nor a song file is carried
    // into the next test.
    void TearDown() override {
        NX_Terminate();
        std::error_code ec;
        // The error_code overload keeps a file that is already gone from throwing here.
        if (!midiPath_.empty()) fs::remove(midiPath_, ec);
        WriterTest::TearDown();
    }

    // Writes the song to a temporary file and loads it into a fresh engine.
    void LoadSong(const std::vector<uint8_t>& song, const std::string& name) {
        midiPath_ = testsupport::TempPath(name) + ".mid";
        // An ASSERT leaves just this function, so callers wrap LoadSong in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_TRUE(testsupport::WriteFile(midiPath_, song));
        ASSERT_EQ(NX_Init(), 0);
        std::u16string midi = Utf16(midiPath_);
        ASSERT_NE(NX_SetMidiFile(midi.c_str(), 3, false, -1), 0);
    }

    // Writes the song without loading it, for tests where the print call does the loading. It
    // returns a value, so it has to use EXPECT: a fatal ASSERT compiles only in void functions.
    std::string WriteDemoSong() {
        midiPath_ = testsupport::TempPath("quillon_song") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(midiPath_, testsupport::BuildDemoSong()));
        return midiPath_;
    }

    // Empty until a test writes a song; TearDown deletes whatever file it names.
    std::string midiPath_;
};

// The order matters: the call with false comes last and leaves the switch off for later tests.
TEST(SetPianoModeTest, ReturnsTheValueGivenAndSetsThePrinterSwitch) {
    EXPECT_TRUE(QL_SetPianoMode(true));
    EXPECT_TRUE(quillon::PianoMode());
    EXPECT_FALSE(QL_SetPianoMode(false));
    EXPECT_FALSE(quillon::PianoMode());
}

// A failed load must leave an engine behind, unlike a successful print, which ends it; TearDown
// terminates the one left here.
TEST_F(PrintExportsTest, UnreadableMidiFileReturnsZeroWritesNoPdfAndKeepsTheEngine) {
    std::string missing = testsupport::TempPath("quillon_missing") + ".mid";
    std::u16string midi = Utf16(missing);
    std::u16string pdf = PdfPath16();
    EXPECT_EQ(QL_PrintMidiToPDF(3, 0, 1, 1, 3, 1, 1, midi.c_str(), 3, pdf.c_str()), 0);
    EXPECT_FALSE(fs::exists(pdfPath_));
    EXPECT_NE(notarix::Engine(), nullptr);
}

// The engine is started first to show that the print call ends even one it did not have to create.
TEST_F(PrintExportsTest, PrintMidiEndsTheEngineEvenWhenOneExisted) {
    ASSERT_EQ(NX_Init(), 0);
    std::u16string midi = Utf16(WriteDemoSong());
    std::u16string pdf = PdfPath16();
    const int pages = QL_PrintMidiToPDF(3, 0, 1, 1, 3, 1, 1, midi.c_str(), 3, pdf.c_str());
    EXPECT_EQ(notarix::Engine(), nullptr);
    EXPECT_TRUE(fs::exists(pdfPath_));
    // A print of zero pages still holds one blank page, hence the lower bound of 1.
    EXPECT_EQ(static_cast<int>(PageContents(ReadFileBytes(pdfPath_)).size()), std::max(pages, 1));
}

// A PDF path that names the song is refused before the engine starts or anything is written.
TEST_F(PrintExportsTest, PrintMidiRefusesToWriteOverTheSong) {
    const std::string song = WriteDemoSong();
    const std::string before = ReadFileBytes(song);
    std::u16string midi = Utf16(song);
    // Taken before the call and compared after it, so the check holds whether or not an engine
    // exists at this point.
    const CNotarix* engine = notarix::Engine();
    EXPECT_EQ(QL_PrintMidiToPDF(3, 0, 1, 1, 3, 1, 1, midi.c_str(), 3, midi.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(song), before);
    EXPECT_EQ(notarix::Engine(), engine);
    EXPECT_EQ(quillon::LastPrintError(), "the output file is the input file");
}

// No song is loaded, so there is nothing to lay out. Tj is the PDF operator that shows text; a
// page without it has no footer either.
TEST_F(PrintExportsTest, NoPagesStillWritesOneBlankPageAndReturnsZero) {
    std::u16string pdf = PdfPath16();
    EXPECT_EQ(QL_PrintToPDF(3, 0, 1, 1, 3, 1, 1, pdf.c_str(), -1), 0);
    std::vector<std::string> pages = PageContents(ReadFileBytes(pdfPath_));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].find("Tj"), std::string::npos);
}

TEST_F(PrintExportsTest, PdfThatCannotBeSavedReturnsZero) {
    // The added part names a directory that does not exist, which makes saving fail in both print
    // functions.
    std::u16string pdf = PdfPath16() + u".missing/out.pdf";
    EXPECT_EQ(QL_PrintToPDF(3, 0, 1, 1, 3, 1, 1, pdf.c_str(), -1), 0);
    EXPECT_EQ(QL_PrintToPDF1(3, 0, 1, 1, 3, 1, 1, pdf.c_str(), -1, 0, 0, u"la la", true), 0);
}

// The hex string that shows an ASCII text in the text font of the PDF file.
std::string ShownHex(const std::string& pdfPath, const std::string& text) {
    // The codes come from the ToUnicode map of the file itself, so look a text up in the same PDF
    // whose page is searched.
    return TextHex(ReadFileBytes(pdfPath), std::u16string(text.begin(), text.end()));
}

// Loads a song long enough for three pages or more, so that single pages, footers and the
// watermark can be told apart.
class PrintPagesTest : public PrintExportsTest {
protected:
    void SetUp() override {
        PrintExportsTest::SetUp();
        // A skip or failed ASSERT in SetUp also keeps the test body from running, while TearDown
        // still cleans up.
        if (!testsupport::EnginePrintsPages()) GTEST_SKIP() << "the engine lays out no print pages yet";
        midiPath_ = testsupport::TempPath("quillon_long") + ".mid";
        ASSERT_TRUE(testsupport::WriteFile(midiPath_, testsupport::BuildLongSong(kMeasures)));
        ASSERT_EQ(NX_Init(), 0);
        std::u16string midi = Utf16(midiPath_);
        ASSERT_NE(NX_SetMidiFile(midi.c_str(), 3, false, -1), 0);
    }

    // Page -1 prints every page; other values count from 0, so 2 is the third page. The count is
    // that of the whole song even when the file holds a single page.
    std::vector<std::string> Print(int page, int* count) {
        std::u16string pdf = PdfPath16();
        *count = QL_PrintToPDF(3, 0, 1, 1, 3, 1, 1, pdf.c_str(), page);
        return PageContents(ReadFileBytes(pdfPath_));
    }

    // Recognises the watermark by its size, 1536 by 1536 pixels, in the width and height columns
    // that pdfimages lists.
    bool HasWatermarkImage() const {
        int status = -1;
        return RunCommand("pdfimages -list " + pdfPath_ + " 2>/dev/null", &status).find("1536  1536") !=
               std::string::npos;
    }

    static constexpr int kMeasures = 110;
};

TEST_F(PrintPagesTest, EveryPageWithoutWatermarkEachWithItsFooter) {
    int count = 0;
    std::vector<std::string> pages = Print(-1, &count);
    ASSERT_GE(count, 3);
    ASSERT_EQ(static_cast<int>(pages.size()), count);
    EXPECT_FALSE(HasWatermarkImage());
    for (int k = 1; k <= count; ++k) {
        // Footers count from 1 while the vector counts from 0. The brackets of the hex string
        // bound the match, so "1 / 12" is not found inside "11 / 12".
        const std::string footer = std::to_string(k) + " / " + std::to_string(count);
        EXPECT_NE(pages[k - 1].find(ShownHex(pdfPath_, footer)), std::string::npos) << footer;
    }
}

TEST_F(PrintPagesTest, OnePageOverTheWatermarkDrawnFirst) {
    int count = 0;
    std::vector<std::string> pages = Print(2, &count);
    ASSERT_GE(count, 3);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(HasWatermarkImage());
    // Do paints an image. Operators paint in stream order, so an image before the first Tj lies
    // beneath the text.
    const size_t image = pages[0].find(" Do");
    ASSERT_NE(image, std::string::npos);
    EXPECT_LT(image, pages[0].find(" Tj"));
    // The footer keeps the page's place in the song, not in the one-page file: index 2 reads "3 /
    // count".
    EXPECT_NE(pages[0].find(ShownHex(pdfPath_, "3 / " + std::to_string(count))), std::string::npos);
}

TEST_F(PrintPagesTest, PageBeyondTheSongPrintsABlankPage) {
    int count = 0;
    std::vector<std::string> pages = Print(99, &count);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].find("Tj"), std::string::npos);
}

// A rap part of four notes a measure under a melody; with rests, every second measure rests.
std::vector<uint8_t> RapSong(int measures, bool rests = false) {
    testsupport::SmfBuilder song;
    // 96 ticks a quarter at 500000 microseconds make a 4/4 measure 384 ticks or 2000 ms long; the
    // times expected by the tests rest on this.
    song.Division(96);
    song.Track().Name("Rap song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    testsupport::TrackBuilder& melody = song.Track().Name("Melody");
    testsupport::TrackBuilder& rap = song.Track().Name("RAP1");
    // Ticks of rest not yet written. Event times are relative to the previous event, so a silent
    // measure has to be added to the next note's delta.
    uint32_t rest = 0;
    for (int m = 0; m < measures; ++m) {
        melody.NoteOn(0, 0, 67, 90).NoteOff(384, 0, 67);
        if (rests && m % 2 == 1) {
            rest += 384;
            continue;
        }
        // Only the first note of a measure carries the rest; the other three start where the one
        // before ended. A rest after the last note is dropped.
        for (int q = 0; q < 4; ++q) rap.NoteOn(q == 0 ? rest : 0, 1, 60 + q, 90).NoteOff(96, 1, 60 + q);
        rest = 0;
    }
    return song.Build();
}

TEST_F(PrintExportsTest, HostLyricsPrintUnderTheRapNotes) {
    if (!testsupport::EnginePrintsPages()) GTEST_SKIP() << "the engine lays out no print pages yet";
    ASSERT_NO_FATAL_FAILURE(LoadSong(RapSong(4), "quillon_rap"));
    int notes = 0;
    if (NX_GetRap1Notes(&notes) == nullptr || notes == 0) GTEST_SKIP() << "the engine hands out no RAP1 notes yet";
    std::u16string pdf = PdfPath16();
    // The literal passes a backslash before the last hyphen, which makes it part of the syllable:
    // "zu-zu" is expected as one shown string.
    const int count = QL_PrintToPDF1(3, 0, 1, 1, 3, 1, 1, pdf.c_str(), -1, 0, 0x0000FF, u"yo - ka # zu\\-zu", true);
    ASSERT_GE(count, 1);
    std::vector<std::string> pages = PageContents(ReadFileBytes(pdfPath_));
    ASSERT_EQ(static_cast<int>(pages.size()), count);
    EXPECT_NE(pages[0].find(ShownHex(pdfPath_, "yo")), std::string::npos);
    EXPECT_NE(pages[0].find(ShownHex(pdfPath_, "ka")), std::string::npos);
    EXPECT_NE(pages[0].find(ShownHex(pdfPath_, "zu-zu")), std::string::npos);
}

TEST_F(PrintExportsTest, LyricBlocksReachTheEngineAsLudes) {
    if (!testsupport::EnginePrintsPages()) GTEST_SKIP() << "the engine lays out no print pages yet";
    midiPath_ = testsupport::TempPath("quillon_rap_rests") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(midiPath_, RapSong(4, true)));
    ASSERT_EQ(NX_Init(), 0);
    std::u16string midi = Utf16(midiPath_);
    std::u16string pdf = PdfPath16();
    // The pass without a table goes first and expects -1; the second pass then shows that the flag
    // alone brings the interlude.
    for (bool build : {false, true}) {
        ASSERT_NE(NX_SetMidiFile(midi.c_str(), 3, false, -1), 0);
        int notes = 0;
        if (NX_GetRap1Notes(&notes) == nullptr) GTEST_SKIP() << "the engine hands out no RAP1 notes yet";
        // Measures 0 and 2 sound with four notes each, one for each syllable of the lyrics below.
        ASSERT_EQ(notes, 8);
        ASSERT_GE(QL_PrintToPDF1(3, 0, 1, 1, 3, 1, 1, pdf.c_str(), -1, 0, 0, u"la la la la # li li li li", build), 1);
        // The measure of rests between the two blocks (2000 to 4000 ms at 120 beats a minute).
        EXPECT_EQ(NX_GetSkipInterludeTimePos(3000), build ? 4000 : -1) << build;
    }
}

TEST_F(PrintExportsTest, LudeTableOfTheHostTextReachesTheEngine) {
    ASSERT_NO_FATAL_FAILURE(LoadSong(RapSong(5), "quillon_rap_ludes"));
    const int total = NX_GetTotalTime();
    // The postlude runs from the last note's end at 6500 to the end of the song, so the song must
    // be longer than that.
    ASSERT_GT(total, 6500);
    const NoteTimeInfo notes[] = {{1000, 1500, 60}, {2000, 2500, 62}, {5000, 5500, 64}, {6000, 6500, 65}};
    // No notes: no table, the engine keeps none.
    quillon::BuildLudeInfo(u"la la # li li", notes, 0);
    EXPECT_EQ(NX_GetSkipInterludeTimePos(3000), -1);
    EXPECT_FALSE(NX_GetPostLudeTimePos(nullptr, nullptr));

    // Two syllables a block take two notes each: the first block ends at 2500 and the second
    // starts at 5000. The interlude includes 2500 and excludes 5000, as the probes at its edges
    // check.
    quillon::BuildLudeInfo(u"la la # li li", notes, 4);
    struct Probe {
        int time, skipTo;
    };
    // Only the interlude between the blocks skips, to its end.
    for (const Probe& p : {Probe{500, -1}, Probe{1000, -1}, Probe{2499, -1}, Probe{2500, 5000}, Probe{4999, 5000},
                           Probe{5000, -1}, Probe{7000, -1}})
        EXPECT_EQ(NX_GetSkipInterludeTimePos(p.time), p.skipTo) << p.time;
    int start = 0, end = 0;
    ASSERT_TRUE(NX_GetPostLudeTimePos(&start, &end));
    EXPECT_EQ(start, 6500);
    EXPECT_EQ(end, total);
}

// The "x y" of the text move before the text is shown.
std::string TextPosition(const std::string& pdfPath, const std::string& text) {
    // Looks at the first page alone, so the text must be printed there.
    const std::string page = PageContents(ReadFileBytes(pdfPath))[0];
    const size_t shown = page.find(ShownHex(pdfPath, text) + " Tj");
    if (shown == std::string::npos) return "";
    const size_t td = page.rfind(" Td", shown);
    // The operands stand between the line break and " Td": with the break at 20 and " Td" at 29,
    // eight characters from 21 are taken. Without a break, the unsigned arithmetic wraps and gives
    // the length from the start of the page.
    const size_t line = page.rfind('\n', td);
    return td == std::string::npos ? "" : page.substr(line == std::string::npos ? 0 : line + 1, td - line - 1);
}

TEST_F(PrintExportsTest, NumberedStyleRaisesTheLyricsFourteenSixthsLess) {
    if (!testsupport::EnginePrintsPages()) GTEST_SKIP() << "the engine lays out no print pages yet";
    ASSERT_NO_FATAL_FAILURE(LoadSong(RapSong(4), "quillon_rap_offset"));
    int notes = 0;
    if (NX_GetRap1Notes(&notes) == nullptr || notes == 0) GTEST_SKIP() << "the engine hands out no RAP1 notes yet";
    std::u16string pdf = PdfPath16();
    // Each call prints over the same file, so the position is read out before the next print.
    auto syllableAt = [&](int style, int lyricOffset) {
        EXPECT_GE(QL_PrintToPDF1(3, style, 1, 1, 3, 1, 1, pdf.c_str(), 0, lyricOffset, 0, u"yo ka", false), 1);
        return TextPosition(pdfPath_, "yo");
    };
    // The staff of this song sits at the same height in both styles.
    const std::string plain = syllableAt(0, 0);
    ASSERT_FALSE(plain.empty());
    // Style 4 needs an offset of 14 to land where style 0 lands with none. The two checks after it
    // show that style and offset each move the syllable, so the match does not come from ignored
    // arguments.
    EXPECT_EQ(syllableAt(4, 14), plain);
    EXPECT_NE(syllableAt(4, 0), plain);
    EXPECT_NE(syllableAt(0, 14), plain);
}

// A rap part of two-note chords, which the guitar tablature joins with rounded rectangles.
std::vector<uint8_t> RapChordSong(int measures) {
    testsupport::SmfBuilder song;
    song.Division(96);
    song.Track().Name("Rap chords").Tempo(0, 500000).TimeSignature(0, 4, 2);
    testsupport::TrackBuilder& melody = song.Track().Name("Melody");
    testsupport::TrackBuilder& rap = song.Track().Name("RAP1");
    for (int m = 0; m < measures; ++m) {
        melody.NoteOn(0, 0, 67, 90).NoteOff(384, 0, 67);
        // Two chords a measure, 192 ticks each. The zero deltas make both notes start and end
        // together; the upper note alternates between 64 and 65.
        for (int h = 0; h < 2; ++h)
            rap.NoteOn(0, 1, 48, 90).NoteOn(0, 1, 64 + h, 90).NoteOff(192, 1, 48).NoteOff(0, 1, 64 + h);
    }
    return song.Build();
}

TEST_F(PrintExportsTest, RoundedRectanglesOfThePageDrawNothing) {
    if (!testsupport::EnginePrintsPages()) GTEST_SKIP() << "the engine lays out no print pages yet";
    constexpr int kMelodyWithGuitarTab = 6;
    ASSERT_NO_FATAL_FAILURE(LoadSong(RapChordSong(4), "quillon_rap_chords"));

    // The engine's page records, laid out while a writer measures as in the print, with the
    // caller's fields the print resets.
    std::vector<NoteItem> others;
    int rounded = 0;
    ASSERT_EQ(NX_BeginPrinting(kMelodyWithGuitarTab, 0, 1, 1, 3, 1, 1), 1);
    {
        // This PDF is there for the text measuring during layout; its content is never looked at.
        const std::string scratch = pdfPath_ + ".measure.pdf";
        quillon::PdfWriter measuring(std::u16string(scratch.begin(), scratch.end()).c_str());
        const int m = NX_UpdatePrintPage(1);
        for (int j = 0; j < m; ++j) {
            NoteItem record = NewRecord(0);
            NX_GetNoteItem(j, &record, 0);
            record.id1 = record.id2 = -1;
            record.value = record.flag = 0;
            record.spare = 0;
            if (record.kind == kNoteItemRoundRect)
                ++rounded;
            else
                others.push_back(record);
        }
        measuring.Close();
        fs::remove(scratch);
    }
    NX_EndPrinting();
    // Without a rounded rectangle in the layout, the comparison below would prove nothing.
    ASSERT_GT(rounded, 0);
    // Drawn and copied into a string first, because the print below writes to the same PDF path.
    const std::string withoutRounded = DrawOnePage(others);

    std::u16string pdf = PdfPath16();
    // Page -1 also keeps the watermark out, which a single-page print would add to the stream.
    ASSERT_EQ(QL_PrintToPDF(kMelodyWithGuitarTab, 0, 1, 1, 3, 1, 1, pdf.c_str(), -1), 1);
    const std::vector<std::string> pages = PageContents(ReadFileBytes(pdfPath_));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], withoutRounded);
}

}  // namespace
}  // namespace quillontest
