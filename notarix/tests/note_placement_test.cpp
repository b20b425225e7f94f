#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "layout/midi_staff.h"
#include "score/score_track.h"
#include "tests/support/note_line_builder.h"
#include "tests/support/song_fixture.h"

namespace {

constexpr uint32_t kRunBits = 0x10 | 0x20 | 0x40;

class NotePlacementTest : public ::testing::Test {
protected:
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong();
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder build{track};

    std::vector<int> Shifts(int voice = 0) const {
        std::vector<int> out;
        for (const auto& line : track.noteLines[voice]) out.push_back(line->octaveShift);
        return out;
    }
    std::vector<uint32_t> RunFlags(int voice = 0) const {
        std::vector<uint32_t> out;
        for (const auto& line : track.noteLines[voice]) out.push_back(line->flags & kRunBits);
        return out;
    }
    void AddCode(int tick, int code) { track.AddMarkupEvent(tick, 0, 2, code); }
};

struct LimitCase {
    const char* name;
    std::vector<int> keys;  // one chord
    int shift;
    int firstPosition;      // of the lowest note after placement
};

TEST_F(NotePlacementTest, LinesBeyondOneLimitGetAnOctaveSign) {
    const LimitCase cases[] = {
        {"inside", {72}, 0, 7},
        {"one above the top", {86}, -1, 8},          // position 15, written an octave lower
        {"one below the bottom", {52}, +1, 2},       // position -5, written an octave higher
        {"two octaves below", {36}, +2, 0},          // position -14: |(-14 + 4) / 7| + 1
        {"beyond both limits", {52, 86}, 0, -5},
        // The other notes of the line stay on the staff or in the space just outside it.
        {"a chord that fits an octave lower", {74, 86}, -1, 1},
        {"a chord whose lower note would fall on a ledger line", {72, 86}, 0, 7},
        {"a chord whose lower note would fall below the staff", {67, 86}, 0, 4},
        {"two octaves above, the chord fitting one", {79, 98}, -1, 4},
        {"one below the bottom, a chord tone rising to the space above the staff", {52, 67}, +1, 2},
        {"one below the bottom, a chord tone rising above the staff", {52, 69}, 0, -5},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        track.ClearNoteLines();
        track.ClearNotes();
        std::vector<int> indices;
        for (int key : c.keys) indices.push_back(build.Note(0, key, 480));
        CKScoreNoteLine* line = build.Line(0, 0, 480, {});
        for (int index : indices) line->AddEntry(index, track.GetNote(index)->key, 480);
        build.IndexByPart();
        track.PlaceNotes();
        EXPECT_EQ(line->octaveShift, c.shift);
        EXPECT_EQ(track.GetNote(line->GetNoteIndex(0))->position, c.firstPosition);
    }
}

TEST_F(NotePlacementTest, RunsExtendBackWithinTheirMeasure) {
    // No two neighbours leap an octave: such a pair is one figure.
    build.NoteLine(0, 0, 77, 120);    // position 10: on the staff, needs no sign
    build.NoteLine(0, 120, 88, 120);  // 16
    build.NoteLine(0, 240, 86, 120);  // 15: opens the run
    build.NoteLine(0, 360, 84, 120);  // 14: an octave lower still fits, so the run goes on
    build.NoteLine(0, 480, 71, 480);  // 6: would fall below the staff
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(Shifts(), (std::vector<int>{0, -1, -1, -1, 0}));
    EXPECT_EQ(RunFlags(), (std::vector<uint32_t>{0, 0x10, 0x20, 0x40, 0}));
}

// A run takes in the lines beside it only where their notes leave the staff on its side: a note
// on the staff is never written under an octave line, though it would fit shifted.
TEST_F(NotePlacementTest, ARunTakesInOnlyLinesOffTheStaff) {
    struct Case {
        const char* name;
        int key;  // beside a run's line
        bool taken;
    };
    const Case cases[] = {
        {"8vb, G4 on the second line", 67, false},
        {"8vb, E4 on the bottom line", 64, false},
        {"8vb, D4 below the staff", 62, true},
        {"8va, F5 on the top line", 77, false},
        {"8va, G5 above the staff", 79, true},
    };
    for (const Case& c : cases) {
        for (bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (before ? ", before the run" : ", after the run"));
            track.ClearNoteLines();
            track.ClearNotes();
            const int far = c.key < 72 ? 50 : 91;  // D3 at -6 (+1), G6 at 18 (-1)
            const int shift = c.key < 72 ? 1 : -1;
            build.NoteLine(0, 0, before ? c.key : far, 240);
            build.NoteLine(0, 240, before ? far : c.key, 240);
            build.IndexByPart();
            track.PlaceNotes();
            const std::vector<int> expected =
                c.taken ? std::vector<int>{shift, shift} : (before ? std::vector<int>{0, shift} : std::vector<int>{shift, 0});
            EXPECT_EQ(Shifts(), expected);
        }
    }
}

// A lone line past the track's bounds but on or inside the second ledger line gets no sign;
// one past that line does, and so does one that a neighbour's run takes in.
TEST_F(NotePlacementTest, ALoneLineWithinTwoLedgerLinesGetsNoSign) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // one line each, a quarter apart
        std::vector<int> shifts;
    };
    const Case cases[] = {
        {"A3 on the second ledger line below", {72, 57, 72}, {0, 0, 0}},
        {"G3 below it", {72, 55, 72}, {0, 1, 0}},
        {"A3 then B3, both past the bound", {72, 57, 59}, {0, 1, 1}},
        {"C6 on the second ledger line above", {72, 84, 72}, {0, 0, 0}},
        {"D6 above it", {72, 86, 72}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        track.ClearNoteLines();
        track.ClearNotes();
        track.rangeTop = 12;
        track.rangeBottom = 0;
        for (size_t k = 0; k < c.keys.size(); ++k) build.NoteLine(0, static_cast<int>(k) * 120, c.keys[k], 120);
        build.IndexByPart();
        track.PlaceNotes();
        EXPECT_EQ(Shifts(), c.shifts);
    }
}

// An octave run covers whole figures: it never begins or ends inside a beamed group or between
// the two notes of an octave leap. A figure takes the line whole where one of its notes needs it
// and all fit under it, else its part that needs it does (here every line starts a beat).
TEST_F(NotePlacementTest, AnOctaveRunCoversWholeFigures) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // bass clef, eighths
        int beamFrom, beamTo;   // lines beamed as one group; -1 none
        std::vector<int> shifts;
    };
    // Bass clef: G1 -5, F1 -6, A1 -4, E2 0, G2 2 (bottom line), A2 4, D3 6, G3 9; the range ends at -4.
    const Case cases[] = {
        {"octave leap up from G1", {31, 43}, -1, -1, {1, 1}},
        {"octave leap down from G2", {43, 31}, -1, -1, {1, 1}},
        {"a leap of a ninth is no figure", {31, 45}, -1, -1, {1, 0}},
        {"a beamed group is covered whole", {40, 29, 43, 45}, 0, 3, {1, 1, 1, 1}},
        {"the same notes unbeamed", {40, 29, 43, 45}, -1, -1, {1, 1, 0, 0}},
        {"a group whose notes do not all fit takes the line on its far part", {29, 43, 50}, 0, 2, {1, 1, 0}},
        {"the same notes unbeamed keep the line where they need it", {29, 43, 50}, -1, -1, {1, 0, 0}},
        {"a group no note of which needs the line is left out", {29, 33, 48}, 1, 2, {1, 0, 0}},
        {"the same group not beamed", {29, 33, 48}, -1, -1, {1, 1, 0}},
        // The G2 the group took in stays under its line, though its leap to G3 cannot follow.
        {"a leap beside a covered group", {29, 43, 55}, 0, 1, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        track.ClearNoteLines();
        track.ClearNotes();
        track.clef = 4;
        std::vector<CKScoreNoteLine*> lines;
        for (size_t k = 0; k < c.keys.size(); ++k)
            lines.push_back(build.NoteLine(0, static_cast<int>(k) * 240, c.keys[k], 240, 5));
        for (int k = c.beamFrom; k >= 0 && k <= c.beamTo; ++k)
            lines[k]->flags |= k == c.beamFrom ? 0x30000 : k == c.beamTo ? 0x90000 : 0x50000;
        build.IndexByPart();
        track.PlaceNotes();
        EXPECT_EQ(Shifts(), c.shifts);
        // One run: a start, inner lines and an end.
        const auto runs = RunFlags();
        for (size_t k = 0; k < runs.size(); ++k) {
            const bool shifted = c.shifts[k] != 0;
            const bool opens = shifted && (k == 0 || c.shifts[k - 1] == 0);
            EXPECT_EQ((runs[k] & 0x10) != 0, opens) << "line " << k;
        }
    }
}

// Every note four ledger lines out stands under a line, and no tie crosses a line's edge. A
// beamed group that cannot take the line whole is parted at a beat and its far part takes the
// line; where the far note's beat cannot take it either, the beat is parted beside the far note.
// A note that needs the line but lies within four ledger lines is not parted from its beat. The
// two lines of a tie share their note and so their octave: a run takes in a chain whole.
TEST_F(NotePlacementTest, EveryFarNoteStandsUnderALineAndNoTieCrossesItsEdge) {
    struct Note {
        int tick, key, duration;
    };
    struct Case {
        const char* name;
        int clef;  // 1 treble (C4 at 0), 4 bass (C4 at 12)
        int rangeTop;
        std::vector<Note> notes;  // one line each; eighths are 60 ticks, a beat 120, a bar 480
        std::vector<std::pair<int, int>> beams, ties;  // first and last line of each
        std::vector<int> shifts;
    };
    const Case cases[] = {
        // Treble: C5 at 7 cannot go under an 8va (it would fall below the staff).
        {"G6 at the start of a group, parted inside its beat", 1, 14,
         {{0, 91, 60}, {60, 72, 60}, {120, 76, 60}, {180, 79, 60}}, {{0, 3}}, {}, {-1, 0, 0, 0}},
        {"G6 in the middle of a group", 1, 14,
         {{0, 72, 60}, {60, 91, 60}, {120, 76, 60}, {180, 79, 60}}, {{0, 3}}, {}, {0, -1, 0, 0}},
        {"A6 at the end of a group, parted at the beat", 1, 14,
         {{0, 72, 60}, {60, 76, 60}, {120, 79, 60}, {180, 93, 60}}, {{0, 3}}, {}, {0, 0, -1, -1}},
        {"D6, three ledger lines up, keeps its beat whole without a line", 1, 14,
         {{0, 72, 60}, {60, 86, 60}, {120, 76, 60}, {180, 79, 60}}, {{0, 3}}, {}, {0, 0, 0, 0}},
        {"the same notes unbeamed", 1, 14, {{0, 72, 60}, {60, 86, 60}, {120, 76, 60}, {180, 79, 60}}, {}, {},
         {0, -1, 0, 0}},
        // Bass: C3 at 5 cannot go under an 8vb (it would rise above the staff).
        {"left hand C1 C3 E3 G3, D1 D3 F3 A3", 4, 14,
         {{0, 24, 60}, {60, 48, 60}, {120, 52, 60}, {180, 55, 60},
          {240, 26, 60}, {300, 50, 60}, {360, 53, 60}, {420, 57, 60}},
         {{0, 3}, {4, 7}}, {}, {1, 0, 0, 0, 1, 0, 0, 0}},
        {"G1, three ledger lines down, keeps its beat whole without a line", 4, 14,
         {{0, 31, 60}, {60, 48, 60}, {120, 52, 60}, {180, 55, 60}}, {{0, 3}}, {}, {0, 0, 0, 0}},
        {"F1 in the middle of a bass group", 4, 14,
         {{0, 43, 60}, {60, 29, 60}, {120, 40, 60}, {180, 48, 60}}, {{0, 3}}, {}, {1, 1, 0, 0}},
        {"F1 at the end of a bass group", 4, 14,
         {{0, 48, 60}, {60, 43, 60}, {120, 36, 60}, {180, 29, 60}}, {{0, 3}}, {}, {0, 0, 1, 1}},
        // A held F4 tied over the bar to a half note that a run over the group after it reached
        // back to: the chain needs no line, so neither of its notes is under one.
        {"a held note tied over the bar beside a run", 4, 17,
         {{0, 65, 480}, {480, 65, 240}, {720, 67, 60}, {780, 71, 60}, {840, 72, 60}, {900, 72, 60}},
         {{2, 5}}, {{0, 1}}, {0, 0, -1, -1, -1, -1}},
        {"into a far register: A6 tied over the bar", 1, 14,
         {{240, 72, 60}, {300, 76, 60}, {360, 79, 60}, {420, 93, 60}, {480, 93, 120}, {600, 72, 120}},
         {{0, 3}}, {{3, 4}}, {0, 0, -1, -1, -1, 0}},
        {"out of a far register: A6 held over the bar into a group", 1, 14,
         {{0, 93, 480}, {480, 93, 60}, {540, 72, 60}, {600, 76, 60}, {660, 79, 60}},
         {{1, 4}}, {{0, 1}}, {-1, -1, 0, 0, 0}},
        {"out of a far register: F1 held over the bar into a group", 4, 14,
         {{0, 29, 480}, {480, 29, 60}, {540, 48, 60}, {600, 52, 60}, {660, 55, 60}},
         {{1, 4}}, {{0, 1}}, {1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        track.ClearNoteLines();
        track.ClearNotes();
        track.clef = c.clef;
        track.rangeTop = c.rangeTop;
        std::vector<CKScoreNoteLine*> lines;
        // The lines of a chain share one note; notes are made in tick order, as they are kept.
        std::vector<int> noteOf(c.notes.size(), -1);
        for (size_t k = 0; k < c.notes.size(); ++k) {
            const Note& n = c.notes[k];
            int length = n.duration;
            for (const auto& [from, to] : c.ties) {
                if (static_cast<int>(k) > from && static_cast<int>(k) <= to) noteOf[k] = noteOf[from];
                if (static_cast<int>(k) == from)
                    for (int t = from + 1; t <= to; ++t) length += c.notes[t].duration;
            }
            if (noteOf[k] < 0) noteOf[k] = build.Note(n.tick, n.key, length);
            const int value = n.duration == 60 ? 3 : n.duration == 120 ? 6 : n.duration == 240 ? 9 : 11;
            lines.push_back(build.Line(0, n.tick, n.duration, {noteOf[k]}, value));
        }
        for (const auto& [from, to] : c.beams)
            for (int k = from; k <= to; ++k) lines[k]->flags |= k == from ? 0x30000 : k == to ? 0x90000 : 0x50000;
        for (const auto& [from, to] : c.ties)
            for (int k = from; k <= to; ++k) lines[k]->flags |= k == from ? 0x3000 : k == to ? 0x9000 : 0x5000;
        build.IndexByPart();
        track.PlaceNotes();
        EXPECT_EQ(Shifts(), c.shifts);
        const auto runs = RunFlags();
        for (size_t k = 0; k < runs.size(); ++k) {
            const bool opens = c.shifts[k] != 0 && (k == 0 || c.shifts[k - 1] != c.shifts[k]);
            EXPECT_EQ((runs[k] & 0x10) != 0, opens) << "line " << k;
        }
        // As written: no head four ledger lines out (at 18 and above, -6 and below).
        for (const auto& line : track.noteLines[0]) {
            const int position = track.GetNote(line->GetNoteIndex(0))->position;
            EXPECT_LT(position, 18) << "line at " << line->tick;
            EXPECT_GT(position, -6) << "line at " << line->tick;
        }
    }
}

// A head of either voice under an octave line is written with the line's shift. Where the other
// voice's head would then stand four ledger lines out (18 and above, -6 and below) and no nearer
// than the line's own head at its tick would at pitch, or its tie leaves the line, the heads at
// its tick stay at pitch: the line ends before it and begins again
// after it, where what is left still reaches past the range.
TEST_F(NotePlacementTest, EveryHeadUnderALineTakesItsShiftOrTheLineGivesWay) {
    struct Line {
        int voice, tick, key, duration;  // key 0: a rest
    };
    struct Case {
        const char* name;
        int clef;  // 1 treble (C4 at 0), 4 bass (C4 at 12)
        std::vector<Line> lines;
        std::vector<std::pair<int, int>> ties;  // first and last line of each, one voice
        std::vector<int> shifts[2];
    };
    const std::vector<Line> lowRun = {{1, 0, 29, 60}, {1, 60, 28, 60}, {1, 120, 29, 60}, {1, 180, 31, 60}};
    const auto with = [&](std::vector<Line> more) {
        more.insert(more.end(), lowRun.begin(), lowRun.end());
        return more;
    };
    const std::vector<Line> highRun = {{0, 0, 91, 60}, {0, 60, 93, 60}, {0, 120, 95, 60}, {0, 180, 93, 60}};
    const auto over = [&](std::vector<Line> more) {
        more.insert(more.end(), highRun.begin(), highRun.end());
        return more;
    };
    const Case cases[] = {
        {"A3 held over F1s: written A4, three ledger lines up", 4, with({{0, 0, 57, 240}}), {},
         {{1}, {1, 1, 1, 1}}},
        {"A3 held over G1, three ledger lines down: written A4", 4,
         {{0, 0, 57, 240}, {1, 0, 31, 60}, {1, 60, 28, 60}, {1, 120, 29, 60}, {1, 180, 31, 60}}, {},
         {{1}, {1, 1, 1, 1}}},
        {"B3 held over F1s would stand four up: its beat at pitch", 4, with({{0, 0, 59, 240}}), {},
         {{0}, {0, 1, 1, 1}}},
        {"B3 held over C1, which at pitch would stand farther out: both under the line", 4,
         {{0, 0, 59, 240}, {1, 0, 24, 240}}, {}, {{1}, {1}}},
        {"B3 struck inside the run parts it", 4,
         {{0, 0, 0, 120}, {0, 120, 59, 120}, {1, 0, 29, 60}, {1, 60, 28, 60}, {1, 120, 29, 60}, {1, 180, 31, 60},
          {1, 240, 28, 60}},
         {}, {{0}, {1, 1, 0, 1, 1}}},
        {"A3 tied on past the run keeps its pitch", 4, with({{0, 0, 57, 240}, {0, 240, 57, 240}}), {{0, 1}},
         {{0, 0}, {0, 1, 1, 1}}},
        {"what is left after the parting needs no line", 4,
         {{0, 0, 0, 60}, {0, 60, 59, 180}, {1, 0, 29, 60}, {1, 60, 38, 60}, {1, 120, 36, 60}},
         {}, {{0}, {1, 0, 0}}},
        {"E4 held under G6s: written E3, three ledger lines down", 1, over({{1, 0, 64, 240}}), {},
         {{-1, -1, -1, -1}, {-1}}},
        {"D4 held under G6s would stand four down: its beat at pitch", 1, over({{1, 0, 62, 240}}), {},
         {{0, -1, -1, -1}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        track.ClearNoteLines();
        track.ClearNotes();
        track.clef = c.clef;
        // Notes are made in tick order, as they are kept; the lines of a chain share one note.
        std::vector<int> noteOf(c.lines.size(), -1);
        std::vector<size_t> order(c.lines.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return c.lines[a].tick < c.lines[b].tick; });
        for (size_t k : order) {
            const Line& l = c.lines[k];
            bool continued = false;
            int length = l.duration;
            for (const auto& [from, to] : c.ties) {
                continued = continued || (static_cast<int>(k) > from && static_cast<int>(k) <= to);
                if (static_cast<int>(k) == from)
                    for (int t = from + 1; t <= to; ++t) length += c.lines[t].duration;
            }
            if (l.key != 0 && !continued) noteOf[k] = build.Note(l.tick, l.key, length);
        }
        for (const auto& [from, to] : c.ties)
            for (int k = from + 1; k <= to; ++k) noteOf[k] = noteOf[from];
        std::vector<CKScoreNoteLine*> made;
        for (size_t k = 0; k < c.lines.size(); ++k) {
            const Line& l = c.lines[k];
            made.push_back(l.key == 0 ? build.Rest(l.voice, l.tick, l.duration, 6)
                                      : build.Line(l.voice, l.tick, l.duration, {noteOf[k]}, l.duration == 60 ? 3 : 9));
        }
        for (const auto& [from, to] : c.ties)
            for (int k = from; k <= to; ++k) made[k]->flags |= k == from ? 0x3000 : k == to ? 0x9000 : 0x5000;
        build.IndexByPart();
        track.PlaceNotes();
        for (int v = 0; v < 2; ++v) {
            std::vector<int> shifts;
            for (const auto& line : track.noteLines[v])
                if (!line->IsRest()) shifts.push_back(line->octaveShift);
            EXPECT_EQ(shifts, c.shifts[v]) << "voice " << v;
        }
    }
}

// Where a rest stands inside a beamed group the group's run goes on over it.
TEST_F(NotePlacementTest, ARestInsideABeamedGroupDoesNotEndItsRun) {
    track.clef = 4;
    CKScoreNoteLine* lines[] = {build.NoteLine(0, 0, 29, 240, 5), build.Rest(0, 240, 240, 5),
                                build.NoteLine(0, 480, 31, 240, 5), build.NoteLine(0, 720, 33, 240, 5)};
    lines[0]->flags |= 0x30000;
    lines[1]->flags |= 0x50000;
    lines[2]->flags |= 0x50000;
    lines[3]->flags |= 0x90000;
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(Shifts(), (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(RunFlags(), (std::vector<uint32_t>{0x10, 0, 0x20, 0x20}));
}

TEST_F(NotePlacementTest, PlacingAgainGivesTheSameSigns) {
    build.NoteLine(0, 0, 72, 240);
    build.NoteLine(0, 240, 86, 240);
    build.NoteLine(0, 480, 60, 480);
    build.IndexByPart();
    track.PlaceNotes();
    const std::vector<int> shifts = Shifts();
    const std::vector<uint32_t> runs = RunFlags();
    track.PlaceNotes();
    EXPECT_EQ(Shifts(), shifts);
    EXPECT_EQ(RunFlags(), runs);
    EXPECT_EQ(track.GetNote(1)->position, 8);
}

TEST_F(NotePlacementTest, RunsStopAtTheBarLineAndAtRests) {
    build.NoteLine(0, 240, 76, 240);  // measure 0, no octave from the next line
    build.NoteLine(0, 480, 86, 240);  // measure 1: the run does not reach back
    build.NoteLine(0, 720, 86, 240);
    build.Rest(0, 960, 240);
    build.NoteLine(0, 1200, 74, 240);  // would fit the shift, but the rest ended the run
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(Shifts(), (std::vector<int>{0, -1, -1, 0, 0}));
    EXPECT_EQ(RunFlags(), (std::vector<uint32_t>{0, 0x10, 0x40, 0, 0}));
}

TEST_F(NotePlacementTest, ARunHoldsOnlyLinesOfItsOwnShift) {
    build.NoteLine(0, 0, 86, 80);     // position 15: one octave
    build.NoteLine(0, 80, 98, 80);    // 22: two octaves, a new run
    build.NoteLine(0, 160, 96, 80);   // 21: two octaves
    build.NoteLine(0, 240, 88, 80);   // 16: back to one octave, a new run
    build.NoteLine(0, 320, 84, 80);   // 14: fits the run's shift, so it goes on
    build.NoteLine(0, 480, 60, 480);  // 0: would fall below the staff
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(Shifts(), (std::vector<int>{-1, -2, -2, -1, -1, 0}));
    EXPECT_EQ(RunFlags(), (std::vector<uint32_t>{0x10, 0x10, 0x40, 0x10, 0x40, 0}));
    int runShift = 0;
    for (const auto& line : track.noteLines[0]) {
        if (line->flags & 0x10) runShift = line->octaveShift;
        if (line->octaveShift != 0) {
            EXPECT_EQ(line->octaveShift, runShift) << "line at " << line->tick;
        }
    }
}

TEST_F(NotePlacementTest, NoAutomaticSignsWhenTheOptionIsOff) {
    staff->show8va = 0;
    build.NoteLine(0, 0, 86, 480);
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(Shifts(), (std::vector<int>{0}));
    EXPECT_EQ(track.GetNote(0)->position, 15);
}

struct MarkRunCase {
    int open;
    int close;
    int shift;
};

TEST_F(NotePlacementTest, MarkRunsShiftFromOpeningThroughClosingTick) {
    const MarkRunCase cases[] = {{0x4C, 0x4D, -1}, {0x4E, 0x4F, 1}, {0x50, 0x51, -2}, {0x52, 0x53, 2}};
    for (const MarkRunCase& c : cases) {
        SCOPED_TRACE(c.open);
        track.ClearNoteLines();
        track.ClearNotes();
        track.ClearMarks();
        track.flags = CKBaseTrack::kFixedTreble;
        for (int tick = 0; tick < 1200; tick += 240) build.NoteLine(0, tick, 67, 240);
        AddCode(240, c.open);
        AddCode(720, c.close);
        build.IndexByPart();
        track.PlaceNotes();
        EXPECT_EQ(Shifts(), (std::vector<int>{0, c.shift, c.shift, c.shift, 0}));
        EXPECT_EQ(RunFlags(), (std::vector<uint32_t>{0, 0x10, 0x20, 0x40, 0}));
        EXPECT_EQ(track.GetNote(1)->position, 4) << "marked runs keep the spelling";
    }
}

TEST_F(NotePlacementTest, MarkRunOpenedAtTickZeroKeepsItsFirstTick) {
    track.flags = CKBaseTrack::kFixedTreble;
    for (int tick = 0; tick < 960; tick += 240) build.NoteLine(0, tick, 67, 240);
    AddCode(0, 0x4C);    // opens -1 at tick 0
    AddCode(240, 0x4E);  // replaces the kind, not the tick
    AddCode(480, 0x4F);
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(Shifts(), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(RunFlags(), (std::vector<uint32_t>{0x10, 0x20, 0x40, 0}));
}

TEST_F(NotePlacementTest, MarkRunsIgnoreFlagsMergedIntoAnotherMark) {
    track.flags = CKBaseTrack::kFixedTreble;
    for (int tick = 0; tick < 960; tick += 240) build.NoteLine(0, tick, 67, 240);
    AddCode(240, 0x4E);
    track.AddMark(700, 0, 0x1, 0, 0, 0);
    AddCode(720, 0x4F);
    // Both marks attach to the note at 720; the first one then carries the closing bit too.
    for (auto& mark : track.marks)
        if (mark->endTick == 700) mark->flagsC |= 0x10000000;
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(Shifts(), (std::vector<int>{0, 1, 1, 1}));
}

TEST_F(NotePlacementTest, ClefOffsetAndFixedPosition) {
    track.clef = 4;
    const int low = build.Note(0, 48, 480);   // C one octave below key 60
    const int fixed = build.Note(0, 76, 480);
    track.GetNote(fixed)->fixedPosition = 1;
    track.PlaceNotes();
    EXPECT_EQ(track.GetNote(low)->position, 5);
    EXPECT_EQ(track.GetNote(low)->stemDir, 1);
    EXPECT_EQ(track.GetNote(fixed)->position, 3);
    EXPECT_EQ(track.GetNote(fixed)->stemDir, 1);
    track.clef = 5;
    track.PlaceNotes();
    EXPECT_EQ(track.GetNote(low)->position, 12);
    EXPECT_EQ(track.GetNote(low)->stemDir, 2);
}

// Lines take their stems while the notes still sit at their treble positions; placing them under a
// bass clef moves the notes, and the stems follow.
TEST_F(NotePlacementTest, LinesStemByTheirPlacedNotes) {
    const struct {
        int clef, key, position, direction;
    } cases[] = {
        {5, 31, 2, 1},   // G on the bottom line: up
        {5, 41, 8, 2},   // F above the middle line: down
        {5, 38, 6, 2},   // D on the middle line: down
        {4, 43, 2, 1},
        {4, 53, 8, 2},
        {1, 74, 8, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        track.ClearNoteLines();
        track.ClearNotes();
        track.clef = c.clef;
        CKScoreNoteLine* line = build.NoteLine(0, 0, c.key, 60, 3);
        track.UpdateNoteLineStem(line, 0);
        track.PlaceNotes();
        EXPECT_EQ(track.GetNote(line->GetNoteIndex(0))->position, c.position);
        EXPECT_EQ(line->stemDir2, c.direction);
        EXPECT_EQ(line->GetStemEnd(1), c.position);
        EXPECT_EQ(line->GetStemEnd(2), c.position);
    }
}

// Placing again without octave signs moves a formerly shifted line back, and its stem end with it.
TEST_F(NotePlacementTest, PlacingAgainWithoutSignsMovesTheStemBack) {
    CKScoreNoteLine* low = build.NoteLine(0, 0, 52, 480);  // position -5: written an octave higher
    build.IndexByPart();
    track.PlaceNotes();
    ASSERT_EQ(low->octaveShift, 1);
    EXPECT_EQ(low->GetStemEnd(1), 2);
    staff->show8va = 0;
    track.PlaceNotes();
    EXPECT_EQ(low->octaveShift, 0);
    EXPECT_EQ(low->GetStemEnd(1), -5);
    EXPECT_EQ(low->GetStemEnd(2), -5);
}

// A tuplet keeps one stem direction for its members after placing: that of its first note line.
TEST_F(NotePlacementTest, PlacedTupletMembersKeepOneDirection) {
    track.clef = 5;
    const int keys[] = {31, 41, 43};  // positions 2, 8 and 9
    const uint32_t roles[] = {0x300000, 0x500000, 0x900000};
    for (int k = 0; k < 3; ++k) {
        CKScoreNoteLine* line = build.NoteLine(0, 40 * k, keys[k], 40, 3);
        line->flags |= roles[k];
        track.UpdateNoteLineStem(line, 0);
    }
    track.PlaceNotes();
    for (const auto& line : track.noteLines[0]) {
        EXPECT_EQ(line->stemDir2, 1);
        EXPECT_EQ(line->stemDir, 1);
    }
    EXPECT_EQ(track.noteLines[0][2]->GetStemEnd(1), 9);
}

TEST_F(NotePlacementTest, PedalHiHatAfterOpenHiHatTakesItsPlace) {
    track.flags = CKBaseTrack::kDrumKit;
    for (auto& part : track.parts) part->staffLayout = 8;
    build.NoteLine(0, 0, 46, 240);    // open hi-hat
    build.NoteLine(0, 240, 44, 240);  // pedal hi-hat
    build.NoteLine(0, 480, 44, 240);
    build.NoteLine(0, 720, 90, 240);  // not in the kit: keeps its pitch, above the staff
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(track.GetNote(1)->position, 11);
    EXPECT_EQ(track.GetNote(1)->stemDir, 1);
    EXPECT_EQ(track.GetNote(2)->position, 1);
    EXPECT_EQ(track.GetNote(2)->stemDir, 2);
    EXPECT_EQ(track.GetNote(3)->position, 17);
    EXPECT_EQ(Shifts(), (std::vector<int>{0, 0, 0, 0})) << "drum-layout measures take no octave signs";
}

TEST_F(NotePlacementTest, CanShiftLine) {
    CKScoreNoteLine* high = build.NoteLine(0, 0, 74, 240);  // position 8
    CKScoreNoteLine* rest = build.Rest(0, 240, 240);
    CKScoreNoteLine* fixed = build.NoteLine(0, 480, 62, 240);
    track.GetNote(1)->fixedPosition = 1;
    EXPECT_TRUE(track.CanShiftLine(high, -1));   // 8 - 7 stays on the staff
    EXPECT_FALSE(track.CanShiftLine(high, -2));  // 8 - 14 does not
    EXPECT_FALSE(track.CanShiftLine(high, 1));   // 15 is above 11
    EXPECT_FALSE(track.CanShiftLine(high, 0));
    EXPECT_FALSE(track.CanShiftLine(rest, -1));
    EXPECT_FALSE(track.CanShiftLine(fixed, 1));
    track.clef = 4;
    EXPECT_FALSE(track.CanShiftLine(high, -2));  // the position is placed: the clef does not lift it again
}

// Under a bass clef a run of octave signs stops where a note would fall below the staff, as in treble.
TEST_F(NotePlacementTest, BassClefRunsStopAboveTheStaffBottom) {
    track.clef = 4;
    build.NoteLine(0, 0, 50, 120);    // position 6: an octave lower falls below the staff
    build.NoteLine(0, 120, 65, 120);  // 15: opens the run
    build.NoteLine(0, 240, 64, 120);  // 14: an octave lower still fits
    build.NoteLine(0, 360, 48, 120);  // 5: would fall below the staff
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(Shifts(), (std::vector<int>{0, -1, -1, 0}));
    std::vector<int> positions;
    for (const auto& line : track.noteLines[0]) positions.push_back(track.GetNote(line->GetNoteIndex(0))->position);
    EXPECT_EQ(positions, (std::vector<int>{6, 8, 7, 5}));
}

// A chord lists its notes by pitch; every one of them moves with the line's octave sign, whatever order
// the notes arrived in.
TEST_F(NotePlacementTest, ShiftedChordMovesEveryNote) {
    const int high = build.Note(0, 88, 480);  // position 16, arrived first
    const int low = build.Note(0, 84, 480);   // 14
    CKScoreNoteLine* chord = build.Line(0, 0, 480, {high, low});
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(chord->octaveShift, -1);
    EXPECT_EQ(track.GetNote(low)->position, 7);
    EXPECT_EQ(track.GetNote(high)->position, 9);
    EXPECT_EQ(chord->GetStemEnd(1), 9);
}

TEST_F(NotePlacementTest, ShiftedLinesRespellTheirGraceNotes) {
    const int index = build.Note(0, 86, 480);
    auto* grace = new CKGraceNote;
    grace->key = 88;
    track.InsertGraceNote(grace);
    track.GetNote(index)->firstGrace = 0;
    track.GetNote(index)->graceCount = 1;
    build.Line(0, 0, 480, {index});
    build.IndexByPart();
    track.PlaceNotes();
    EXPECT_EQ(track.noteLines[0][0]->octaveShift, -1);
    EXPECT_EQ(grace->position, 9);  // E of key 76
}

TEST_F(NotePlacementTest, ClefChangeRangesMoveNotesAndGraceNotes) {
    for (int tick = 0; tick < 1440; tick += 480) build.NoteLine(0, tick, 60, 480);
    auto* grace = new CKGraceNote;
    grace->tick = 470;
    grace->position = 2;
    track.InsertGraceNote(grace);
    track.GetNote(1)->firstGrace = 0;
    track.GetNote(1)->graceCount = 1;
    AddCode(480, 0x3E);  // to bass
    AddCode(960, 0x3D);  // back
    build.IndexByPart();
    track.PlaceNotes();
    track.ApplyClefChanges();
    EXPECT_EQ(track.GetNote(0)->position, 0);
    EXPECT_EQ(track.GetNote(1)->position, 12);
    EXPECT_EQ(track.GetNote(1)->stemDir, 2);
    EXPECT_EQ(track.GetNote(2)->position, 0);
    EXPECT_EQ(grace->position, 14);
    EXPECT_EQ(grace->clefShifted, 1);
}

TEST_F(NotePlacementTest, UnpairedClefChangeRunsToTheEnd) {
    for (int tick = 0; tick < 1440; tick += 480) build.NoteLine(0, tick, 72, 480);
    AddCode(480, 0x3D);  // to treble
    track.ApplyClefChanges();
    EXPECT_EQ(track.GetNote(0)->position, 7);
    EXPECT_EQ(track.GetNote(1)->position, -5);
    EXPECT_EQ(track.GetNote(2)->position, -5);
}

}  // namespace
