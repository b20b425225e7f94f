// A song whose chord markers start on its first beat shows every chord, the first included, on
// the screen page and on the printed pages, in the written key and moved by the key control.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "page_records.h"
#include "tests/support/hand_songs.h"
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

// A record's box on the page, from its position and font size: a text is about 0.6 of its size
// wide a unit (a full size for wide scripts) and a size tall; a chord symbol reaches half its
// letters' height above them, where its sharps and flats stand.
struct Box {
    int left, top, right, bottom;
    bool Overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

Box TextBox(const NoteItem& item) {
    int width = 0;
    for (const char16_t* c = item.text; *c != 0; ++c) width += *c >= 0x2E80 ? item.size : item.size * 6 / 10;
    return {item.x[0], item.y[0], item.x[0] + width, item.y[0] + item.size};
}

// The hand-made lyric song: a header of title, three credits and the key line, and "C" from its
// first beat, whose row the tempo mark would otherwise reach.
TEST_F(SongChordSymbolsTest, TheFirstChordStandsClearOfThePrintedTempoMark) {
    const std::string path = testsupport::TempPath("song_chords_header") + ".mid";
    const std::vector<testsupport::HandSong> songs = testsupport::BuildHandSongs();
    const auto lyricSong = std::find_if(songs.begin(), songs.end(), [](const auto& s) { return s.name == "lyric_song"; });
    ASSERT_NE(lyricSong, songs.end());
    ASSERT_TRUE(testsupport::WriteFile(path, lyricSong->bytes));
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
            const Box box = TextBox(item);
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
            EXPECT_FALSE(TextBox(item).Overlaps(chord)) << "header text at " << item.x[0] << "," << item.y[0];
        }
        EXPECT_TRUE(tempo) << "the tempo mark is printed";
    }
}

}  // namespace
