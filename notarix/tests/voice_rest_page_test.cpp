// A second-voice rest on the page of a two-voice band piano bar (tests/fixtures/notation).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "page_records.h"
#include "score/glyph_table.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kStaffLineValue = 5;
constexpr int kHighC = 72;

class VoiceRestPageTest : public StartedEngineTest {};

// The first voice's group over the rest stems by its note farthest from the middle line (G4,
// below it), so its beam runs above the notes and the second voice's rest stands below them.
TEST_F(VoiceRestPageTest, RestBesideAnUpStemBeamStandsBelowItsNotes) {
    NX_ResizeStaff(1200, 600);
    const std::string path = testsupport::TestDataDir() + "/../fixtures/notation/rest_beside_beam.mid";
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    const std::vector<NoteItem> items = pagerecords::FirstPageItems();
    // The quarter rest of the second voice on beat 2 of bar 1: the first quarter-rest glyph.
    const char16_t quarterRest = NoteGlyphTable[16][8];
    const NoteItem* rest = nullptr;
    for (const NoteItem& r : items)
        if (r.kind == kNoteItemGlyph && r.text[0] == quarterRest && (rest == nullptr || r.x[0] < rest->x[0])) rest = &r;
    ASSERT_NE(rest, nullptr);
    // The beam of the group that starts over the rest: the one whose left end lies nearest it.
    const int restX = rest->x[0];
    const NoteItem* beam = nullptr;
    const auto left = [](const NoteItem& r) { return r.x[0] < r.x[1] ? r.x[0] : r.x[1]; };
    for (const NoteItem& r : items) {
        if (r.kind != kNoteItemBeam || r.value == kStaffLineValue || (r.lineWidth >= -2 && r.lineWidth <= 2)) continue;
        if (beam == nullptr || std::abs(left(r) - restX) < std::abs(left(*beam) - restX)) beam = &r;
    }
    ASSERT_NE(beam, nullptr);
    const int thickness = beam->lineWidth;
    EXPECT_GT(thickness, 0) << "the beam runs above the notes";
    // Below the head of the C the beam group starts with, as glyphs of one font are placed alike.
    const NoteItem* head = nullptr;
    for (const NoteItem& r : items) {
        if (r.kind != kNoteItemGlyph || r.id2 != kHighC || r.id1 < 0) continue;
        const int distance = r.x[0] > restX ? r.x[0] - restX : restX - r.x[0];
        if (head == nullptr || distance < (head->x[0] > restX ? head->x[0] - restX : restX - head->x[0])) head = &r;
    }
    ASSERT_NE(head, nullptr);
    const int restY = rest->y[0];
    const int headY = head->y[0];
    EXPECT_GT(restY, headY);
}

}  // namespace
