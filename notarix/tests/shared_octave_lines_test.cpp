// An octave line holds every head under it on its staff, whichever voice the head belongs to, and
// a line carried into a new system says so with its label in parentheses: two-voice staves at
// several divisions, through the whole pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/note_item_list.h"
#include "layout/octave_runs.h"
#include "note_item_records.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

// Enough bars for an octave line to cross a system break at the view size used below, which the
// last expectation demands.
constexpr int kBars = 12;

// Times count in eighths rather than ticks, so one bar serves every division under test.
struct Note {
    int beat8;   // start in eighths
    int length;  // in eighths
    int key;
};

// One hand's two-voice bar and the single key the other hand holds. The name becomes part of the
// test name and of the temporary file's name, so it keeps to letters and digits.
struct Shape {
    const char* name;
    std::vector<Note> bar;  // the left or right hand's bar, repeated
    int steady;             // the other hand's key, a whole note a bar
};

// The left hand: eighths round F1 under half notes of an upper voice; the right hand: eighths
// round C7 over half notes of a lower voice. The held notes read within three ledger lines an
// octave away (A3, E4, F4), or the second of each bar would stand four out (B3, D4).
const Shape kShapes[] = {
    {"FarLowUnderHeldA3", {{0, 4, 57}, {4, 4, 57}, {0, 1, 29}, {1, 1, 28}, {2, 1, 29}, {3, 1, 31},
                           {4, 1, 33}, {5, 1, 31}, {6, 1, 29}, {7, 1, 28}}, 72},
    {"FarLowUnderHeldB3", {{0, 4, 57}, {4, 4, 59}, {0, 1, 29}, {1, 1, 28}, {2, 1, 29}, {3, 1, 31},
                           {4, 1, 33}, {5, 1, 31}, {6, 1, 29}, {7, 1, 28}}, 72},
    {"FarHighOverHeldE4", {{0, 4, 64}, {4, 4, 65}, {0, 1, 96}, {1, 1, 98}, {2, 1, 96}, {3, 1, 93},
                           {4, 1, 91}, {5, 1, 93}, {6, 1, 96}, {7, 1, 98}}, 48},
    {"FarHighOverHeldD4", {{0, 4, 64}, {4, 4, 62}, {0, 1, 96}, {1, 1, 98}, {2, 1, 96}, {3, 1, 93},
                           {4, 1, 91}, {5, 1, 93}, {6, 1, 96}, {7, 1, 98}}, 48},
};

// Lays the bar out kBars times as events at absolute ticks, lets the multimap sort them, then
// writes them as one piano track with delta times. At division 96 an eighth is 48 ticks, a bar 384
// and the whole song 4608. The conductor track is closed at that same tick.
std::string Write(const Shape& shape, int division) {
    testsupport::SmfBuilder b;
    b.Division(division);
    const int eighth = division / 2;
    const int bar = 8 * eighth;
    b.Track().Name(shape.name).Tempo(0, 500000).TimeSignature(0, 4, 2).EndOfTrack(kBars * bar);
    // The multimap sorts by tick alone and keeps entries of one tick in the order they were added.
    // A key struck again, such as 57 at the fourth eighth, therefore gets its release before its
    // new note-on, because the earlier note was added first.
    std::multimap<int, std::pair<bool, int>> events;  // tick: on, key; note-offs first
    for (int m = 0; m < kBars; ++m) {
        for (const Note& n : shape.bar) {
            events.emplace(m * bar + (n.beat8 + n.length) * eighth, std::make_pair(false, n.key));
            events.emplace(m * bar + n.beat8 * eighth, std::make_pair(true, n.key));
        }
        // The held key's release falls on the next bar's first tick and is added in this round,
        // ahead of the note-on that the next round adds at that tick.
        events.emplace((m + 1) * bar, std::make_pair(false, shape.steady));
        events.emplace(m * bar, std::make_pair(true, shape.steady));
    }
    auto& track = b.Track().Name("Piano").Program(0, 0, 0);
    int at = 0;
    for (const auto& [tick, event] : events) {
        if (event.first) track.NoteOn(static_cast<uint32_t>(tick - at), 0, event.second, 90);
        else track.NoteOff(static_cast<uint32_t>(tick - at), 0, event.second);
        // Each event is stored as a distance from the one before it, so the position moves on
        // after note-ons and note-offs alike.
        at = tick;
    }
    // Shape and division are both in the file name, so no two instances of the test write to the
    // same file.
    const std::string path =
        testsupport::TempPath("shared_octave_" + std::string(shape.name) + "_" + std::to_string(division)) + ".mid";
    EXPECT_TRUE(testsupport::WriteFile(path, b.Build()));
    return path;
}

class SharedOctaveLinesTest : public MeasuredEngineTest,
                              public ::testing::WithParamInterface<std::tuple<Shape, int>> {};

// Loads the song, then works measure by measure through each visible staff. It first compares the
// heads under each octave piece with the piece's shift, then draws the lines and counts the text
// and glyph records. The measure's pieces from OctaveRunPieces serve as the reference for both
// halves.
TEST_P(SharedOctaveLinesTest, NoHeadAtPitchUnderALineAndCarriedLinesSaySo) {
    const auto& [shape, division] = GetParam();
    ASSERT_EQ(NX_SetMidiFile(U16(Write(shape, division)).c_str(), 3, false, -1), 1);
    NX_ResizeStaff(1400, 760);
    const CKMidiEditor& staff = *notarix::Engine()->Staff();
    const StaffLayout& layout = staff.layout;
    int twoVoiceStaves = 0;
    int shiftedHeads = 0;
    int carriedIntoASystem = 0;
    for (int t = 0; t < staff.VisibleTrackCount(false); ++t) {
        const CKScoreTrack& track = *staff.VisibleTrack(t);
        twoVoiceStaves += !track.noteLines[1].empty();
        for (int v = 0; v < static_cast<int>(track.visibleParts.size()); ++v) {
            const CKScorePart* measure = track.GetVisiblePart(v);
            ASSERT_NE(measure, nullptr);
            NoteItemList list;
            list.font = &layout.fonts[kFontSlotNotation];
            const int y = 500;
            const auto pieces = OctaveRunPieces(track, layout, *measure);
            for (const OctaveRunPiece& piece : pieces) {
                // A piece that began in an earlier measure covers this one from its left edge, and
                // one that goes on covers it to its right edge. Only a real start or end is placed
                // by tick.
                const int from = piece.starts ? track.GetTickX(measure, piece.firstTick) : measure->x;
                const int to = piece.ends ? OctaveRunEndX(track, &list, *measure, piece) : measure->x + measure->width;
                for (int voice = 0; voice < 2; ++voice) {
                    const auto& lines = track.noteLines[voice];
                    // The range is clamped to the voice's own list at both ends, so a measure
                    // without lines in this voice gives an empty loop instead of a bad index.
                    const int end = std::min(measure->firstLine[voice] + measure->lineCount[voice],
                                             static_cast<int>(lines.size()));
                    for (int i = std::max(measure->firstLine[voice], 0); i < end; ++i) {
                        const CKScoreNoteLine& line = *lines[i];
                        // A rest has no head to shift, so it may stand under a line of any shift.
                        if (line.IsRest() || line.GetNoteCount() == 0) continue;
                        const int left = track.GetTickX(measure, line.tick);
                        const int right = left + track.GetNoteLineHeadWidth(&list, &line, nullptr);
                        // Heads that merely touch an end do not count. For a piece from 100 to
                        // 200, a head from 195 to 205 is under it and one from 200 to 210 is not.
                        const bool under = right > from && left < to;
                        if (under) {
                            EXPECT_EQ(line.octaveShift, piece.shift)
                                << "voice " << voice << " tick " << line.tick << " in measure " << v;
                        }
                        shiftedHeads += under && line.octaveShift != 0;
                    }
                }
            }
            // Every piece that is not the carried part of a line gets a label.
            const bool systemStart =
                std::find(track.systemStarts.begin(), track.systemStarts.end(), v) != track.systemStarts.end();
            const int carried = static_cast<int>(
                std::count_if(pieces.begin(), pieces.end(), [](const OctaveRunPiece& p) { return !p.starts; }));
            if (carried > 0 && !systemStart) {
                // Inside a system a carried piece must continue the last piece of the measure
                // before it, and that piece must still be open.
                const auto before = OctaveRunPieces(track, layout, *track.GetVisiblePart(v - 1));
                EXPECT_TRUE(!before.empty() && !before.back().ends) << "measure " << v << " goes on from one";
            }
            if (systemStart) carriedIntoASystem += carried;
            // The list served for measuring widths above; it is emptied so that the counts below
            // see only what DrawOctaveLines adds.
            list.Clear();
            track.DrawOctaveLines(&list, &layout, measure, y);
            int opening = 0;
            int closing = 0;
            for (const itemrecords::Rec& r : itemrecords::Records(list, kNoteItemText)) {
                opening += r.text == u"(";
                closing += r.text == u")";
            }
            // A carried piece is labelled again only at the start of a system. With two pieces,
            // one of them carried, a measure inside a system has 2 - 1 = 1 label and so 2 glyphs;
            // at a system start it has 2 labels, 4 glyphs and one pair of parentheses.
            const int labelled = static_cast<int>(pieces.size()) - (systemStart ? 0 : carried);
            EXPECT_EQ(opening, systemStart ? carried : 0) << "measure " << v;
            EXPECT_EQ(closing, opening) << "measure " << v;
            EXPECT_EQ(static_cast<int>(itemrecords::Records(list, kNoteItemGlyph).size()), 2 * labelled)
                << "measure " << v;
        }
    }
    // These totals keep the test from passing on a song that has no second voice, no shifted heads
    // or no line over a system break, where the checks above would have nothing to compare.
    EXPECT_GT(twoVoiceStaves, 0);
    EXPECT_GT(shiftedHeads, 0);
    EXPECT_GT(carriedIntoASystem, 0) << "a line crosses a system break";
}

// Four shapes at three divisions make twelve tests, named like FarLowUnderHeldA3_96. Test names
// may hold only letters, digits and underscores, hence the underscore as separator.
INSTANTIATE_TEST_SUITE_P(Shapes, SharedOctaveLinesTest,
                         ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::Values(96, 480, 1000)),
                         [](const ::testing::TestParamInfo<std::tuple<Shape, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
