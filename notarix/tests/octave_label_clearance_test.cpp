// An octave line's label and hook stand clear of every head, stem, beam and ledger line under
// them, their own run's and the notes' beside it, and of the labels of lines beginning under them:
// sixteenth runs climbing to F7 take an 8va and a 15ma for the top, at several divisions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "layout/octave_runs.h"
#include "layout/text_measure.h"
#include "page_records.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

struct Note {
    int start;   // in sixteenths
    int length;  // in sixteenths
    int key;
};

// Quarters up to C6; a run from C6 up to F7 and down to A6, and one up to F7 that leaps down to
// E6 and falls on at pitch, in sixteenths; then quarters down again.
std::vector<Note> Tune() {
    std::vector<Note> notes = {{0, 4, 72}, {4, 4, 76}, {8, 4, 79}, {12, 4, 84}};
    const int turn[] = {84, 86, 88, 89, 91, 93, 95, 96, 98, 100, 101, 100, 98, 96, 95, 93};
    const int fall[] = {84, 86, 88, 89, 91, 93, 95, 96, 98, 100, 101, 88, 86, 84, 83, 81};
    for (int k = 0; k < 16; ++k) notes.push_back({16 + k, 1, turn[k]});
    for (int k = 0; k < 16; ++k) notes.push_back({32 + k, 1, fall[k]});
    for (const Note& n : {Note{48, 4, 79}, Note{52, 4, 76}, Note{56, 8, 72}}) notes.push_back(n);
    return notes;
}

std::string Write(int division) {
    testsupport::SmfBuilder b;
    b.Format(1).Division(division);
    const int sixteenth = division / 4;
    b.Track().Name("Run").Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(64 * sixteenth);
    auto& track = b.Track().Name("Piano").Program(0, 0, 0);
    int at = 0;
    for (const Note& n : Tune()) {
        track.NoteOn(static_cast<uint32_t>(n.start * sixteenth - at), 0, n.key, 90);
        track.NoteOff(static_cast<uint32_t>(n.length * sixteenth), 0, n.key);
        at = (n.start + n.length) * sixteenth;
    }
    track.EndOfTrack();
    const std::string path = testsupport::TempPath("octave_label_run_" + std::to_string(division)) + ".mid";
    EXPECT_TRUE(testsupport::WriteFile(path, b.Build()));
    return path;
}

// A record's box on the page. A glyph is as wide as the measurer answers and a glyph's height
// tall about its centre, half the font's height below the record's y; a line or beam is its
// bounding box, widened by its thickness.
struct Box {
    int left, top, right, bottom;
    bool Overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

class OctaveLabelClearanceTest : public MeasuredEngineTest, public ::testing::WithParamInterface<int> {
protected:
    Box BoxOf(const NoteItem& item) {
        if (item.kind == kNoteItemGlyph) {
            const auto& widths = measurer_->Sizes().glyphWidths;
            const auto wide = widths.find(item.text[0]);
            const int width = wide != widths.end() ? wide->second : measurer_->Sizes().glyphWidth;
            const int centre = item.y[0] + (item.size + 1) / 2;
            const int half = measurer_->Sizes().glyphHeight / 2;
            return {item.x[0], centre - half, item.x[0] + width, centre + half};
        }
        // The records are packed: their fields are copied out before use.
        const int thick = std::abs(static_cast<int>(item.lineWidth)) / 2;
        const int x0 = item.x[0], x1 = item.x[1], y0 = item.y[0], y1 = item.y[1];
        return {std::min(x0, x1) - thick, std::min(y0, y1) - thick, std::max(x0, x1) + thick, std::max(y0, y1) + thick};
    }
};

TEST_P(OctaveLabelClearanceTest, LabelsAndHooksStandClearOfTheNotes) {
    // The labels' glyphs are measured about two and a half spaces wide, as the notation font's are.
    std::vector<char16_t> labelCodes;
    for (int shift : {-2, -1, 1, 2}) {
        const OctaveLabelGlyphs glyphs = OctaveLabelFor(shift);
        labelCodes.push_back(glyphs.number);
        labelCodes.push_back(glyphs.suffix);
    }
    for (char16_t code : labelCodes) measurer_->Sizes().glyphWidths[code] = 36;
    ClearGlyphSizeCache();
    ASSERT_EQ(NX_SetMidiFile(U16(Write(GetParam())).c_str(), 3, false, -1), 1);
    NX_ResizeStaff(1400, 760);
    const std::vector<NoteItem> items = pagerecords::FirstPageItems();
    const auto isLabel = [&](const NoteItem& item) {
        return item.kind == kNoteItemGlyph && std::count(labelCodes.begin(), labelCodes.end(), item.text[0]) > 0;
    };
    const OctaveLabelGlyphs twoUp = OctaveLabelFor(-2);
    const OctaveLabelGlyphs oneUp = OctaveLabelFor(-1);
    int fifteenths = 0;
    int eighths = 0;
    for (const NoteItem& label : items) {
        if (!isLabel(label)) continue;
        fifteenths += label.text[0] == twoUp.number;
        eighths += label.text[0] == oneUp.number;
        const Box box = BoxOf(label);
        const int lineY = label.y[0] + (label.size + 1) / 2;
        for (const NoteItem& item : items) {
            if (&item == &label || item.kind == kNoteItemText) continue;
            // The label's own dashes and hook start on its line, right of it.
            const bool ownLine = item.kind == kNoteItemLine && item.y[0] == lineY && item.x[0] >= box.left;
            const int x = item.x[0];
            if (ownLine) {
                EXPECT_GE(x, box.right) << "a hook or dash inside the label at x " << box.left;
                continue;
            }
            const Box ink = BoxOf(item);
            // The label's other glyph, beside it.
            if (isLabel(item) && item.y[0] == label.y[0] && (ink.left == box.right || ink.right == box.left)) continue;
            EXPECT_FALSE(box.Overlaps(ink)) << "label at " << box.left << "," << lineY << " over a record of kind "
                                            << static_cast<int>(item.kind) << " at " << ink.left << "," << ink.top;
        }
    }
    EXPECT_EQ(fifteenths, 2) << "each run's top note takes a 15ma";
    EXPECT_GE(eighths, 2) << "the notes round it take an 8va";
}

INSTANTIATE_TEST_SUITE_P(Divisions, OctaveLabelClearanceTest, ::testing::Values(96, 480, 1000));

}  // namespace
