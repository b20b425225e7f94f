// A song reads as the same music at any division: written at 96 to 1000 ticks a quarter
// (divisions whose 32nds or triplets are not whole ticks among them), its page is the page of
// the song at 480.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine_fixture.h"
#include "page_records.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kUnitsPerQuarter = 24;  // a 32nd is 3 units, a triplet eighth 8
constexpr int kUsPerQuarter = 500000;

struct Note {
    int start, length, key;  // in units
};

// Quarter chords, eighths, a dotted quarter and its eighth, triplet eighths, sixteenths and a
// 32nd pair, rests, a half note tied over the bar line; in the left hand quarter and half chords
// under rests and a whole note.
std::vector<Note> RightHand() {
    std::vector<Note> notes;
    auto chord = [&](int start, int length, std::initializer_list<int> keys) {
        for (int key : keys) notes.push_back({start, length, key});
    };
    const int q = kUnitsPerQuarter, bar = 4 * q;
    chord(0, q, {60, 64, 67});
    chord(q, q, {62, 65, 69});
    for (int i = 0; i < 4; ++i) notes.push_back({2 * q + i * q / 2, q / 2, 72 + i});
    notes.push_back({bar, q * 3 / 2, 76});
    notes.push_back({bar + q * 3 / 2, q / 2, 74});
    for (int i = 0; i < 3; ++i) notes.push_back({bar + 2 * q + i * q / 3, q / 3, 72 - 2 * i});
    notes.push_back({2 * bar, q / 4, 67});
    notes.push_back({2 * bar + q / 4, q / 4, 69});
    notes.push_back({2 * bar + q / 2, q / 8, 71});
    notes.push_back({2 * bar + q / 2 + q / 8, q / 8, 72});
    notes.push_back({2 * bar + 3 * q / 4, q / 4, 74});
    chord(2 * bar + 2 * q, 2 * q + q, {64, 72});  // into the next bar
    notes.push_back({3 * bar + q, q * 3 / 4, 71});
    notes.push_back({3 * bar + q + q * 3 / 4, q / 4, 69});
    chord(3 * bar + 2 * q, 2 * q, {60, 64, 67});
    return notes;
}

std::vector<Note> LeftHand() {
    std::vector<Note> notes;
    const int q = kUnitsPerQuarter, bar = 4 * q;
    for (int beat : {0, 1, 3})
        for (int key : {48, 52, 55}) notes.push_back({beat * q, q, key});
    for (int key : {43, 50}) notes.push_back({bar, 2 * q, key});
    notes.push_back({bar + 3 * q, q, 47});
    notes.push_back({2 * bar, 4 * q, 41});
    for (int key : {43, 47}) notes.push_back({3 * bar + 2 * q, 2 * q, key});
    return notes;
}

uint32_t Ticks(int units, int division) {
    return static_cast<uint32_t>((int64_t{units} * division + kUnitsPerQuarter / 2) / kUnitsPerQuarter);
}

void WriteHand(testsupport::TrackBuilder& track, int channel, const std::vector<Note>& notes, int division) {
    // (tick, on, key): note-offs before note-ons of the same tick.
    std::vector<std::tuple<uint32_t, bool, int>> events;
    for (const Note& n : notes) {
        events.emplace_back(Ticks(n.start, division), true, n.key);
        events.emplace_back(Ticks(n.start + n.length, division), false, n.key);
    }
    std::sort(events.begin(), events.end());
    uint32_t now = 0;
    for (const auto& [tick, on, key] : events) {
        if (on) track.NoteOn(tick - now, channel, key, 90);
        else track.NoteOff(tick - now, channel, key);
        now = tick;
    }
}

std::string WriteSong(int division) {
    testsupport::SmfBuilder b;
    b.Division(static_cast<uint16_t>(division));
    b.Track().Tempo(0, kUsPerQuarter).TimeSignature(0, 4, 2).EndOfTrack(0);
    WriteHand(b.Track().Name("Right Hand"), 0, RightHand(), division);
    WriteHand(b.Track().Name("Left Hand"), 1, LeftHand(), division);
    const std::string path = testsupport::TempPath("division_" + std::to_string(division)) + ".mid";
    const testsupport::Bytes bytes = b.Build();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

class DivisionPagesTest : public MeasuredEngineTest {
protected:
    std::vector<NoteItem> Page(int division, bool print) {
        NX_ResizeStaff(1400, 760);
        EXPECT_EQ(NX_SetMidiFile(U16(WriteSong(division)).c_str(), 3, false, -1), 1);
        if (!print) return pagerecords::FirstPageItems();
        std::vector<NoteItem> items;
        EXPECT_GT(NX_BeginPrinting(-1, 0, 1, 1, 3, 1, 1), 0);
        const int count = NX_UpdatePrintPage(1);
        for (int i = 0; i < count; ++i) {
            NoteItem item;
            NX_GetNoteItem(i, &item, 0);
            items.push_back(item);
        }
        NX_EndPrinting();
        return items;
    }
};

// Every record of the screen page and the first print page as at 480: the same glyphs in the
// same order at the same heights. (The spacing may differ by a few pixels with the ticks' rounding,
// and a note's time by a few ms with its tick's.)
TEST_F(DivisionPagesTest, EveryDivisionDrawsThePageOf480) {
    for (bool print : {false, true}) {
        const std::vector<NoteItem> expected = Page(480, print);
        ASSERT_GT(expected.size(), 50u);
        for (int division : {96, 100, 120, 192, 250, 256, 333, 384, 960, 1000, 4100, 5001}) {
            SCOPED_TRACE("division " + std::to_string(division) + (print ? ", print" : ", screen"));
            const std::vector<NoteItem> page = Page(division, print);
            EXPECT_EQ(page.size(), expected.size());
            if (page.size() != expected.size()) continue;
            int differing = 0;
            for (size_t i = 0; i < page.size(); ++i) {
                const NoteItem& a = page[i];
                const NoteItem& b = expected[i];
                // The records are packed: their fields are read by value.
                bool same = a.kind == b.kind && a.text[0] == b.text[0] && a.value == b.value && a.id2 == b.id2 &&
                            std::abs(a.id1 - b.id1) <= 5;
                for (int k = 0; k < kNoteItemPoints; ++k) same = same && a.y[k] == b.y[k];
                if (!same && ++differing <= 5)
                    ADD_FAILURE() << "record " << i << ": kind " << int(a.kind) << " glyph " << int(a.text[0])
                                  << " at " << int(a.x[0]) << "," << int(a.y[0]) << " time " << int(a.id1)
                                  << ", at 480 kind " << int(b.kind) << " glyph " << int(b.text[0]) << " at "
                                  << int(b.x[0]) << "," << int(b.y[0]) << " time " << int(b.id1);
            }
        }
    }
}

}  // namespace
