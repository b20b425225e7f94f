// Measure numbers of a print that leaves out a song's empty lead-in measures: they follow the
// song's numbers, as on screen.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "midi/text_encoding.h"
#include "tests/support/smf_builder.h"

namespace {

// Two empty 4/4 measures, then six measures of quarter notes.
std::string WriteLeadInSong() {
    testsupport::SmfBuilder b;
    b.Division(96);
    b.Track().Name("Lead In").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < 24; ++i) melody.NoteOn(i == 0 ? 2 * 4 * 96 : 0, 0, 60 + i % 8, 90).NoteOff(96, 0, 60 + i % 8);
    return b.WriteTempFile("lead_in_song");
}

// Texts of the page list made of digits alone, below the tempo mark's 120: the measure numbers.
std::vector<int> MeasureNumbers() {
    std::vector<int> numbers;
    const NoteItemList& page = notarix::Engine()->PrintPageList();
    for (size_t i = 0; i < page.Count(); ++i) {
        const NoteItem& item = page.Item(i);
        if (item.kind != kNoteItemText || item.text[0] == 0) continue;
        std::string text;
        for (char16_t unit : item.text) {
            if (unit == 0) break;
            text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        }
        bool digits = true;
        for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits && std::stoi(text) < 100) numbers.push_back(std::stoi(text));
    }
    return numbers;
}

class PrintMeasureNumbersTest : public MeasuredEngineTest {};

TEST_F(PrintMeasureNumbersTest, APrintWithoutTheEmptyLeadInNumbersMeasuresAsTheSong) {
    ASSERT_EQ(NX_SetMidiFile(U16(WriteLeadInSong()).c_str(), 3, false, -1), 1);
    NX_ResizeStaff(1262, 695);
    ASSERT_GT(NX_GetScorePage(), 0);
    const std::vector<int> screen = MeasureNumbers();
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.front(), 1);

    ASSERT_EQ(NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1), 1);
    ASSERT_GT(NX_UpdatePrintPage(1), 0);
    const std::vector<int> printed = MeasureNumbers();
    NX_EndPrinting();
    // The print starts at the song's third measure, and every system's number is one of the song's.
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.front(), 3);
    for (int number : printed) EXPECT_GE(number, 3);
}

}  // namespace
