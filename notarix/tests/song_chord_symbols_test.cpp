// A song whose chord markers start on its first beat shows every chord, the first included, on
// the screen page and on the printed pages, in the written key and moved by the key control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "page_records.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kQuarter = 480;
constexpr int kBar = 4 * kQuarter;
const std::vector<std::string> kChords = {"C", "F", "G7", "C", "Am", "Dm", "G", "C"};

// One chord a bar from tick 0 on, over a tune of quarter notes in C major.
std::vector<uint8_t> BuildChordSong() {
    testsupport::SmfBuilder smf;
    smf.Format(1).Division(kQuarter);
    auto& conductor = smf.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).KeySignature(0, 0);
    for (size_t b = 0; b < kChords.size(); ++b) conductor.Marker(b == 0 ? 0 : kBar, kChords[b]);
    conductor.EndOfTrack(kBar);
    auto& melody = smf.Track().Name("Melody").Program(0, 0, 0);
    const int tune[] = {60, 64, 67, 64};
    for (size_t n = 0; n < 4 * kChords.size(); ++n) melody.NoteOn(0, 0, tune[n % 4], 90).NoteOff(kQuarter, 0, tune[n % 4]);
    melody.EndOfTrack();
    return smf.Build();
}

std::vector<NoteItem> PrintedItems() {
    std::vector<NoteItem> items;
    const int pages = NX_BeginPrinting(3, 0, 1, 1, 3, 0, 1);
    EXPECT_GE(pages, 1);
    for (int page = 1; page <= pages; ++page) {
        const int count = NX_UpdatePrintPage(page);
        for (int i = 0; i < count; ++i) {
            NoteItem item{};
            NX_GetNoteItem(i, &item, 0);
            items.push_back(item);
        }
    }
    NX_EndPrinting();
    return items;
}

class SongChordSymbolsTest : public MeasuredEngineTest {};

TEST_F(SongChordSymbolsTest, TheFirstChordIsShownAndPrintedInEveryKey) {
    const std::string path = testsupport::TempPath("song_chords") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(path, BuildChordSong()));
    const struct {
        int shift;
        std::vector<std::string> chords;
    } keys[] = {{0, kChords}, {3, {"E#", "A#", "B#7", "E#", "Cm", "Fm", "B#", "E#"}}};
    for (const auto& key : keys) {
        SCOPED_TRACE("key " + std::to_string(key.shift));
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        NX_ResizeStaff(1400, 760);
        if (key.shift != 0) NX_SetTransposeTone(key.shift);
        const std::vector<std::string> shown = pagerecords::ChordSymbols(pagerecords::FirstPageItems());
        ASSERT_GE(shown.size(), 2u) << "on screen";
        EXPECT_EQ(shown, std::vector<std::string>(key.chords.begin(), key.chords.begin() + shown.size()))
            << "on screen";
        EXPECT_EQ(pagerecords::ChordSymbols(PrintedItems()), key.chords) << "in print";
    }
}

}  // namespace
