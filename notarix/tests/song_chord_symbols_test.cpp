// A song whose chord markers start on its first beat shows every chord, the first included, on
// the screen page and on the printed pages, in the written key and moved by the key control.
#include <gtest/gtest.h>

#include <algorithm>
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

// A text record's box on the page, as the measurer answers for its text: the code lays texts
// out by the same answers. A chord symbol reaches half its letters' height above them, where its
// sharps and flats stand.
struct Box {
    int left, top, right, bottom;
    bool Overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

Box TextBox(const NoteItem& item, const testsupport::FakeMeasurerSizes& sizes) {
    int units = 0;
    while (units < kNoteItemTextUnits && item.text[units] != 0) ++units;
    const int x = item.x[0];
    const int y = item.y[0];
    return {x, y, x + units * sizes.unitWidth, y + sizes.textHeight};
}

// The chord song with a header of title, credits, key line and a tempo text that reaches past its
// first chord, "C" on the first beat.
std::vector<uint8_t> BuildHeaderSong() {
    testsupport::SmfBuilder smf;
    smf.Format(1).Division(kQuarter);
    auto& conductor = smf.Track().Name("Evening Bells").Text(0, "Virellan/Hand Made/Choir");
    conductor.Text(0, "[tempo signature]Moderato").Tempo(0, 500000).TimeSignature(0, 4, 2).KeySignature(0, 0);
    for (size_t b = 0; b < kChords.size(); ++b) conductor.Marker(b == 0 ? 0 : kBar, kChords[b]);
    conductor.EndOfTrack(kBar);
    auto& melody = smf.Track().Name("Melody").Program(0, 0, 0);
    const int tune[] = {60, 64, 67, 64};
    for (size_t n = 0; n < 4 * kChords.size(); ++n) melody.NoteOn(0, 0, tune[n % 4], 90).NoteOff(kQuarter, 0, tune[n % 4]);
    melody.EndOfTrack();
    return smf.Build();
}

TEST_F(SongChordSymbolsTest, TheFirstChordStandsClearOfThePrintedTempoMark) {
    const std::string path = testsupport::TempPath("song_chords_header") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(path, BuildHeaderSong()));
    for (int shift : {0, 3}) {
        SCOPED_TRACE("key " + std::to_string(shift));
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        if (shift != 0) NX_SetTransposeTone(shift);
        NX_BeginPrinting(0, 0, 1, 1, 3, 0, 1);
        const int count = NX_UpdatePrintPage(1);
        std::vector<NoteItem> items(static_cast<size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i) NX_GetNoteItem(i, &items[i], 0);
        NX_EndPrinting();
        // The first chord: its records up to the empty text that ends it.
        Box chord{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const NoteItem& item : items) {
            if (item.lineTag != 0 || item.listValue != 1 || item.kind != kNoteItemText) continue;
            const Box box = TextBox(item, measurer_->Sizes());
            chord = {std::min(chord.left, box.left), std::min(chord.top, box.top - item.size / 2),
                     std::max(chord.right, box.right), std::max(chord.bottom, box.bottom)};
            if (item.text[0] == 0) break;
        }
        ASSERT_LT(chord.left, chord.right);
        // The header's texts: the key line, the tempo mark's "=" and number, the title and credits.
        bool tempo = false;
        for (const NoteItem& item : items) {
            if (item.lineTag != 1 || item.listValue != 0 || item.kind != kNoteItemText || item.text[0] == 0) continue;
            tempo = tempo || (item.text[0] == u'1' && item.text[1] == u'2' && item.text[2] == u'0');
            const Box box = TextBox(item, measurer_->Sizes());
            EXPECT_FALSE(box.Overlaps(chord)) << "header text at " << box.left << "," << box.top;
        }
        EXPECT_TRUE(tempo) << "the tempo mark is printed";
    }
}

}  // namespace
