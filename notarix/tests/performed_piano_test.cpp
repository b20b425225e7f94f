// One-track two-hand pieces as a person plays them (a hand early or late, every note a little off,
// notes held short, chords rolled), on one channel and on two: shown on treble and bass as the
// same pieces played on the grid are, and practised as the file sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "layout/glyph_index.h"
#include "practice_run.h"
#include "score/score_marks.h"
#include "shown_staves.h"
#include "tests/support/performed_piano.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::PianoNote;
using testsupport::PianoPiece;
using Strikes = std::multiset<std::pair<int, int>>;  // tick, key

constexpr int kDivision = 480;
constexpr int kBassClef = 4;  // a track's clef code

// The timings of the checks: the left hand early or late, every note off by a seeded jitter,
// held 80-100 % and chords rolled.
std::vector<testsupport::Performance> Timings() {
    std::vector<testsupport::Performance> timings;
    const struct {
        int leftMs, jitterMs, heldMin, rollMs;
    } ways[] = {
        {0, 0, 100, 0},     {-10, 0, 100, 0},   {10, 0, 100, 0},    {-25, 10, 100, 0},  {15, 15, 100, 0},
        {-30, 15, 80, 0},   {30, 15, 80, 0},    {-20, 15, 80, 15},  {20, 15, 80, 25},   {0, 15, 80, 30},
    };
    unsigned seed = 1;
    for (const auto& w : ways) timings.push_back({seed++, w.leftMs, w.jitterMs, w.heldMin, 100, w.rollMs});
    return timings;
}

std::string TimingName(const PianoPiece& piece, const testsupport::Performance& how, int leftChannel) {
    return piece.name + ", seed " + std::to_string(how.seed) + ", left hand " + std::to_string(how.leftMs) + " ms, +-" + std::to_string(how.jitterMs) +
           " ms, held " + std::to_string(how.heldMinPercent) + "%, rolled " + std::to_string(how.rollMs) +
           " ms, left channel " + std::to_string(leftChannel);
}

Strikes HandStrikes(const std::vector<PianoNote>& notes, bool left) {
    Strikes strikes;
    for (const PianoNote& n : notes)
        if (n.left == left) strikes.emplace(n.tick, n.key);
    return strikes;
}

class PerformedPianoTest : public PracticeRunTest {
protected:
    std::string Write(const PianoPiece& piece, const std::vector<PianoNote>& notes, int leftChannel,
                      const std::vector<testsupport::PedalChange>& pedal = {}) {
        const std::string path = testsupport::TempPath("performed_piano") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoTrack(notes, "Piano", piece.numerator, leftChannel,
                                                                            kDivision, kUsPerQuarter, 2, pedal)));
        return path;
    }
    static Strikes StaffStrikes(int staff) {
        Strikes strikes;
        for (const auto& note : notarix::Engine()->Staff()->VisibleTrack(staff)->notes) strikes.emplace(note->tick, note->key);
        return strikes;
    }
    // The notes of the shown staves under an octave line (8va, 15ma and their lower kin).
    static int OctaveLineNotes() {
        int lines = 0;
        const CKMidiEditor& staff = *notarix::Engine()->Staff();
        for (int i = 0; i < staff.VisibleTrackCount(false); ++i)
            for (const auto& voice : staff.VisibleTrack(i)->noteLines)
                for (const auto& line : voice) lines += line->octaveShift != 0;
        return lines;
    }
    // The shown staves' note lines and rests, one text a line: staff, voice, tick, length, keys.
    static std::vector<std::string> ShownLines() {
        std::vector<std::string> shown;
        const CKMidiEditor& staff = *notarix::Engine()->Staff();
        for (int i = 0; i < staff.VisibleTrackCount(false); ++i) {
            const CKScoreTrack& track = *staff.VisibleTrack(i);
            for (int v = 0; v < 2; ++v)
                for (const auto& line : track.noteLines[v]) {
                    std::string text = std::to_string(i) + "/" + std::to_string(v) + " " + std::to_string(line->tick) +
                                       "+" + std::to_string(line->duration) + (line->IsRest() ? " rest" : "");
                    std::multiset<int> keys;
                    for (int e = 0; !line->IsRest() && e < line->GetNoteCount(); ++e)
                        if (const CKScoreNote* note = track.GetNote(line->GetNoteIndex(e))) keys.insert(note->key);
                    for (int key : keys) text += " " + std::to_string(key);
                    shown.push_back(text);
                }
        }
        return shown;
    }
    // The hands' notes as the file sounds them.
    static std::vector<Played> AsItSounds(const std::vector<PianoNote>& notes, bool right, bool left) {
        std::vector<Played> played;
        for (const PianoNote& n : notes) {
            if (n.left ? !left : !right) continue;
            played.push_back({testsupport::TickToMs(n.tick, kDivision, kUsPerQuarter), true, n.key});
            played.push_back({testsupport::TickToMs(n.tick + n.length, kDivision, kUsPerQuarter), false, n.key});
        }
        return OneKeyboard(LowNotesFirst(played));
    }
};

// Each piece, played on the grid and at every timing, on one channel and on two: the right hand on
// the treble staff and the left on the bass staff, each note once, no octave line; the key control
// moves both.
TEST_F(PerformedPianoTest, APerformedPieceShowsEachHandOnItsStaff) {
    for (const PianoPiece& piece : testsupport::TwoHandPieces())
        for (const testsupport::Performance& how : Timings())
            for (const int leftChannel : {0, 1}) {
                SCOPED_TRACE(TimingName(piece, how, leftChannel));
                const std::vector<PianoNote> notes = testsupport::Perform(piece.notes, how, kDivision, kUsPerQuarter);
                ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, notes, leftChannel)).c_str(), 3, false, -1), 1);
                ASSERT_EQ(ShownStaves(), (Staves{{"Piano", 1}, {"Piano", 4}}));
                EXPECT_EQ(StaffStrikes(0), HandStrikes(notes, false));
                EXPECT_EQ(StaffStrikes(1), HandStrikes(notes, true));
                EXPECT_EQ(OctaveLineNotes(), 0);
                // The key control moves both staves, each keeping its clef.
                NX_SetTransposeTone(-3);
                EXPECT_EQ(ShownStaves(), (Staves{{"Piano", 1}, {"Piano", 4}}));
                Strikes moved[2];
                for (const bool left : {false, true})
                    for (const auto& [tick, key] : HandStrikes(notes, left)) moved[left].emplace(tick, key - 3);
                EXPECT_EQ(StaffStrikes(0), moved[0]);
                EXPECT_EQ(StaffStrikes(1), moved[1]);
                NX_SetTransposeTone(0);
            }
}

// The lines only one of the two lists holds, marked - (only in the first) and + (only in the second).
std::string Differences(const std::vector<std::string>& shown, const std::vector<std::string>& expected) {
    const std::multiset<std::string> a(shown.begin(), shown.end()), b(expected.begin(), expected.end());
    std::string text;
    for (const std::string& line : a)
        if (a.count(line) > b.count(line)) text += " -" + line;
    for (const std::string& line : b)
        if (b.count(line) > a.count(line)) text += " +" + line;
    return text;
}

// Each piece at every timing, on one channel and on two, is written as the same piece on the grid:
// the same note lines and rests at the same ticks, of the same lengths and keys, on each staff.
TEST_F(PerformedPianoTest, APerformedPieceIsWrittenAsOnTheGrid) {
    for (const PianoPiece& piece : testsupport::TwoHandPieces())
        for (const int leftChannel : {0, 1}) {
            ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, piece.notes, leftChannel)).c_str(), 3, false, -1), 1);
            const std::vector<std::string> grid = ShownLines();
            for (const testsupport::Performance& how : Timings()) {
                SCOPED_TRACE(TimingName(piece, how, leftChannel));
                const std::vector<PianoNote> notes = testsupport::Perform(piece.notes, how, kDivision, kUsPerQuarter);
                ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, notes, leftChannel)).c_str(), 3, false, -1), 1);
                EXPECT_EQ(Differences(ShownLines(), grid), "");
            }
        }
}

// Chords rolled upward across both hands, the right hand's keys last, every note up to 10 ms off,
// on one channel and on two, are written as on the grid: a march of dotted pairs (30 ms from key
// to key at 120 BPM, 20 ms at 160, 40 ms at 120 with each key held as long as written, and 10 ms at
// 100 BPM up to 15 ms off, a key now and then before the one below it), a boogie's swung right hand
// over a straight left (40 ms at 100 BPM, and 50 ms at 160, where each swung note comes within a
// roll's reach of the left hand's 8th before it), a tune in 6/8 whose right hand strikes with the left's
// eighths off the quarter beat (80 ms at 120 BPM). So are takes with no roll: a tune in 6/8 whose
// left hand comes 40 ms late, up to 25 ms off, at 160 BPM; a bass in triplets crossing to the
// treble staff, the left hand 30 ms early; a tune over fifths and one over held chords up to 40 ms
// off at 160 BPM, the left hand first by chance on many strikes, or a chord's keys rising.
TEST_F(PerformedPianoTest, ChordsRolledAcrossBothHandsAreWrittenAsOnTheGrid) {
    const struct {
        PianoPiece piece;
        int bpm, rollMs;
        unsigned seed;
        int leftMs = 0, jitterMs = 10;
    } cases[] = {{testsupport::MarchAndFills()[0], 120, 30, 11},
                 {testsupport::MarchAndFills()[0], 160, 20, 13},
                 {testsupport::MarchAndFills()[0], 120, 40, 31},
                 {testsupport::MarchAndFills()[0], 100, 10, 48, 0, 15},
                 {testsupport::MoreShapes()[0], 100, 40, 12},
                 {testsupport::MoreShapes()[0], 160, 50, 17},
                 {testsupport::MoreShapes()[2], 120, 80, 34},
                 {testsupport::MoreShapes()[2], 160, 0, 21, 40, 25},
                 {testsupport::ThreesAndChords()[0], 160, 0, 31, -30},
                 {testsupport::TwoHandPieces()[0], 160, 0, 46, 0, 40},
                 {testsupport::TwoHandPieces()[2], 160, 0, 36, 0, 40}};
    for (const auto& c : cases)
        for (const int leftChannel : {0, 1}) {
            const int usPerQuarter = 60000000 / c.bpm;
            const auto load = [&](const std::vector<PianoNote>& notes) {
                const std::string path = testsupport::TempPath("performed_piano") + ".mid";
                EXPECT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoTrack(notes, "Piano", c.piece.numerator, leftChannel,
                                                                                    kDivision, usPerQuarter, c.piece.denominatorPower)));
                return NX_SetMidiFile(U16(path).c_str(), 3, false, -1);
            };
            SCOPED_TRACE(c.piece.name + ", left channel " + std::to_string(leftChannel));
            ASSERT_EQ(load(c.piece.notes), 1);
            const std::vector<std::string> grid = ShownLines();
            testsupport::Performance how{c.seed, c.leftMs, c.jitterMs, 90, 100, c.rollMs};
            how.rollAcross = c.rollMs != 0;
            ASSERT_EQ(load(testsupport::Perform(c.piece.notes, how, kDivision, usPerQuarter)), 1);
            EXPECT_EQ(Differences(ShownLines(), grid), "");
        }
}

// Three-key chords in each hand, rolled, a little off and the left hand late, or struck unrolled,
// in files of low and high divisions (100 is read at 200 ticks a quarter), on one channel and on
// two: each is written as the same piece on the grid at its division.
TEST_F(PerformedPianoTest, RolledChordsAreWrittenAsOnTheGridAtAnyDivision) {
    const std::vector<PianoPiece> pieces = testsupport::ThreesAndChords();
    const auto chords = std::find_if(pieces.begin(), pieces.end(), [](const PianoPiece& p) { return p.name == "chords"; });
    ASSERT_NE(chords, pieces.end());
    const testsupport::Performance timings[] = {{7, 40, 25, 70, 100, 15}, {1, 0, 25, 80, 100, 0}};
    for (const testsupport::Performance& how : timings)
        for (const int division : {96, 100, 192, 480}) {
            std::vector<PianoNote> grid = chords->notes;
            for (PianoNote& n : grid) {
                n.tick = n.tick * division / kDivision;
                n.length = n.length * division / kDivision;
            }
            for (const int leftChannel : {0, 1}) {
                SCOPED_TRACE(TimingName(*chords, how, leftChannel) + ", " + std::to_string(division) + " ticks a quarter");
                const auto shown = [&](const std::vector<PianoNote>& notes) {
                    const std::string path = testsupport::TempPath("performed_piano") + ".mid";
                    EXPECT_TRUE(testsupport::WriteFile(
                        path, testsupport::BuildPianoTrack(notes, "Piano", chords->numerator, leftChannel, division, kUsPerQuarter)));
                    EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
                    return ShownLines();
                };
                const std::vector<std::string> onGrid = shown(grid);
                EXPECT_EQ(Differences(shown(testsupport::Perform(grid, how, division, kUsPerQuarter)), onGrid), "");
            }
        }
}

// A line of one hand in many values, played by a person at several seeds, is written as the same
// line on the grid: eighth and 16th triplets, dotted values, notes held half their length, a note
// a 16th after a held one and sounding with it, a rolled chord, a whole note under a tune.
TEST_F(PerformedPianoTest, APlayedLineIsWrittenAsOnTheGrid) {
    const std::vector<PianoNote> line = {
        {0, 160, 72, false},    {160, 160, 74, false},  {320, 160, 76, false},  {480, 480, 77, false},
        {960, 240, 79, false},  {1200, 120, 77, false}, {1320, 120, 76, false}, {1440, 360, 74, false},
        {1800, 120, 72, false}, {1920, 80, 71, false},  {2000, 80, 72, false},  {2080, 80, 74, false},
        {2160, 80, 72, false},  {2240, 80, 71, false},  {2320, 80, 69, false},  {2400, 240, 67, false},
        {2880, 240, 72, false}, {3360, 240, 67, false}, {3840, 1920, 60, false}, {3960, 360, 67, false},
        {4320, 480, 69, false}, {4800, 960, 71, false}, {5760, 1920, 60, false}, {5760, 1920, 64, false},
        {5760, 1920, 67, false}, {7680, 1920, 60, false}, {7680, 480, 72, false}, {8160, 480, 74, false},
        {8640, 480, 76, false}, {9120, 480, 77, false},
    };
    const PianoPiece piece{"a line", 4, 5, line};
    ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, line, 0)).c_str(), 3, false, -1), 1);
    const std::vector<std::string> grid = ShownLines();
    for (unsigned seed = 1; seed <= 8; ++seed)
        for (const int heldMin : {80, 100}) {
            const testsupport::Performance how = {seed, 0, 10, heldMin, 100, 20};
            SCOPED_TRACE(TimingName(piece, how, 0));
            ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, testsupport::Perform(line, how, kDivision, kUsPerQuarter), 0)).c_str(),
                                     3, false, -1), 1);
            EXPECT_EQ(Differences(ShownLines(), grid), "");
        }
}

// Notes played short are written at their length on the grid: 16ths held a third of their length,
// quarters held 70-80 %, triplet 8ths held 30-70 %.
TEST_F(PerformedPianoTest, NotesPlayedShortAreWrittenAtTheirGridLength) {
    const struct {
        std::vector<std::pair<int, int>> unit;  // start, length of its notes
        int unitLength, units;
        int heldMin, heldMax;
    } cases[] = {
        {{{0, kDivision / 4}}, kDivision / 4, 16, 30, 40},
        {{{0, kDivision}}, kDivision, 16, 70, 80},
        {{{0, kDivision / 3}}, kDivision / 3, 24, 30, 70},
    };
    for (const auto& c : cases) {
        std::vector<PianoNote> line;
        for (int i = 0; i < c.units; ++i)
            for (const auto& [start, length] : c.unit)
                line.push_back({i * c.unitLength + start, length, 72 + static_cast<int>(line.size()) % 5, false});
        const PianoPiece piece{"notes of " + std::to_string(c.unit.back().second) + " ticks", 4,
                               c.units * c.unitLength / (4 * kDivision), line};
        ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, line, 0)).c_str(), 3, false, -1), 1);
        const std::vector<std::string> grid = ShownLines();
        for (unsigned seed = 1; seed <= 4; ++seed) {
            const testsupport::Performance how = {seed, 0, 10, c.heldMin, c.heldMax, 0};
            SCOPED_TRACE(TimingName(piece, how, 0) + ", held at most " + std::to_string(c.heldMax) + "%");
            ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, testsupport::Perform(line, how, kDivision, kUsPerQuarter), 0)).c_str(),
                                     3, false, -1), 1);
            EXPECT_EQ(Differences(ShownLines(), grid), "");
        }
    }
}

// A note held on under its hand's next strikes, past the first of them by more than half the way
// to it (a half note under two quarters, held 80-95 %), keeps its length: only a note held into
// the next strike by less than half the way is written to that strike.
TEST_F(PerformedPianoTest, ANoteHeldUnderItsHandsNextStrikeKeepsItsLength) {
    std::vector<PianoNote> line;
    for (int half = 0; half < 16; ++half) {
        const int tick = half * 2 * kDivision;
        line.push_back({tick, 2 * kDivision, 65 + half % 3, false});
        line.push_back({tick, kDivision, 72 + half % 5, false});
        line.push_back({tick + kDivision, kDivision, 74 + half % 4, false});
    }
    const PianoPiece piece{"half notes under quarters", 4, 8, line};
    ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, line, 0)).c_str(), 3, false, -1), 1);
    const std::vector<std::string> grid = ShownLines();
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const testsupport::Performance how = {seed, 0, 10, 80, 95, 0};
        SCOPED_TRACE(TimingName(piece, how, 0));
        ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, testsupport::Perform(line, how, kDivision, kUsPerQuarter), 0)).c_str(),
                                 3, false, -1), 1);
        EXPECT_EQ(Differences(ShownLines(), grid), "");
    }
}

// The hymn's left hand as the grid plays it.
std::vector<PianoNote> LeftHand(const std::vector<PianoNote>& notes) {
    std::vector<PianoNote> left;
    for (const PianoNote& n : notes)
        if (n.left) left.push_back(n);
    return left;
}

// A tune's quarters and half notes over a bass in triplet eighths, every key let go after 55-65 %
// of its length and each note up to 10 or 25 ms off: a note let go inside a later beat of triplets
// sounds on to that beat's end, as on the grid (not to the bass's next strike, a quarter and a
// triplet eighth).
TEST_F(PerformedPianoTest, ATuneLetGoEarlyOverTripletsKeepsItsLength) {
    const PianoPiece arpeggio = testsupport::ThreesAndChords()[0];
    ASSERT_EQ(NX_SetMidiFile(U16(Write(arpeggio, arpeggio.notes, 0)).c_str(), 3, false, -1), 1);
    const std::vector<std::string> grid = ShownLines();
    for (const testsupport::Performance& how : {testsupport::Performance{1, 0, 10, 55, 65, 0}, testsupport::Performance{2, 0, 25, 55, 65, 0}}) {
        SCOPED_TRACE(TimingName(arpeggio, how, 0));
        ASSERT_EQ(NX_SetMidiFile(U16(Write(arpeggio, testsupport::Perform(arpeggio.notes, how, kDivision, kUsPerQuarter), 0)).c_str(), 3,
                                 false, -1), 1);
        EXPECT_EQ(Differences(ShownLines(), grid), "");
    }
}

// A quarter held just past its beat into a beat of triplets whose first strike of its hand is the
// third triplet eighth (nothing of the other hand in between), every key let go at 100-104 % of its
// length and each note up to 10 ms off: the quarter ends at its beat, as on the grid, and is not
// tied on to that strike or beyond.
TEST_F(PerformedPianoTest, AQuarterHeldJustIntoATripletBeatEndsAtItsBeat) {
    testsupport::PianoPiece piece{"quarter and a late triplet", 4, 8, {}};
    constexpr int kTriplet = kDivision / 3;
    for (int bar = 0; bar < 8; ++bar) {
        const int at = bar * 4 * kDivision;
        piece.notes.push_back({at, kDivision, 72 + bar % 3, false});
        piece.notes.push_back({at + kDivision + 2 * kTriplet, kTriplet, 79, false});
        piece.notes.push_back({at + 2 * kDivision, 2 * kDivision, 76, false});
        piece.notes.push_back({at, 2 * kDivision, 48, true});
        piece.notes.push_back({at + 2 * kDivision, 2 * kDivision, 43, true});
    }
    ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, piece.notes, 0)).c_str(), 3, false, -1), 1);
    const std::vector<std::string> grid = ShownLines();
    for (const unsigned seed : {1u, 2u, 3u}) {
        const testsupport::Performance how{seed, 0, 10, 100, 104, 0};
        SCOPED_TRACE(TimingName(piece, how, 0));
        ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, testsupport::Perform(piece.notes, how, kDivision, kUsPerQuarter), 0)).c_str(), 3,
                                 false, -1), 1);
        EXPECT_EQ(Differences(ShownLines(), grid), "");
    }
}

// A hymn on one track, its keys let go after 40-70 % of their length under legato pedalling (the
// pedal let go 60 ms before each bass strike or 30 ms after it, pressed again just after it), every
// note up to 10, 25 or 40 ms off and a hand early or late: each staff split off the track is written
// as the hymn on the grid, to within 3 % of its lines, half-note chords, whole-note basses and the
// last chord included. The take's last bar is filled with a half rest on each staff, where the
// file on the grid ends with its last chord.
TEST_F(PerformedPianoTest, AHymnPlayedUnderLegatoPedallingIsWrittenAsOnTheGrid) {
    const PianoPiece hymn = testsupport::Hymn();
    ASSERT_EQ(NX_SetMidiFile(U16(Write(hymn, hymn.notes, 0)).c_str(), 3, false, -1), 1);
    ASSERT_EQ(ShownStaves(), (Staves{{"Piano", 1}, {"Piano", 4}}));
    std::vector<std::string> grid = ShownLines();
    grid.push_back("0/0 14400+960 rest");
    grid.push_back("1/0 14400+960 rest");
    const struct {
        int upMs, downMs;
    } pedals[] = {{-60, 60}, {30, 90}};
    const struct {
        int leftMs, jitterMs;
    } timings[] = {{0, 10}, {-15, 10}, {10, 25}, {-20, 25}, {0, 40}, {20, 40}};
    unsigned seed = 1;
    for (const auto& pedal : pedals)
        for (const auto& t : timings) {
            const testsupport::Performance how = {seed++, t.leftMs, t.jitterMs, 40, 70, 0};
            SCOPED_TRACE(TimingName(hymn, how, 0) + ", the pedal let go " + std::to_string(pedal.upMs) + " ms from each bass strike");
            const std::vector<PianoNote> notes = testsupport::Perform(hymn.notes, how, kDivision, kUsPerQuarter);
            const auto changes = testsupport::LegatoPedal(LeftHand(hymn.notes), pedal.upMs, pedal.downMs, kDivision, kUsPerQuarter);
            ASSERT_EQ(NX_SetMidiFile(U16(Write(hymn, notes, 0, changes)).c_str(), 3, false, -1), 1);
            ASSERT_EQ(ShownStaves(), (Staves{{"Piano", 1}, {"Piano", 4}}));
            const std::string differences = Differences(ShownLines(), grid);
            EXPECT_LE(std::count(differences.begin(), differences.end(), '+'), static_cast<long>(grid.size() * 3 / 100)) << differences;
        }
}

// The hymn pedalled legato as played (let go 40 ms before each bass strike, pressed 60 ms after it)
// while its tempo drifts 2 % and back over 96 quarters, so its last bars lie a quarter's third from
// where the file has them: the pedal moves onto the beats found with the keys, and every line is
// written as when played at one tempo.
TEST_F(PerformedPianoTest, ThePedalOfADriftingTakeMovesWithItsBeats) {
    const PianoPiece hymn = testsupport::Hymn();
    constexpr int kUs = 500000;  // 120 beats a minute
    const auto shown = [&](const std::vector<PianoNote>& notes, const std::vector<testsupport::PedalChange>& pedal) {
        const std::string path = testsupport::TempPath("drifting_pedal") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoTrack(notes, "Piano", hymn.numerator, 0, kDivision, kUs, 2, pedal)));
        EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        return ShownLines();
    };
    for (const unsigned seed : {1u, 2u, 3u}) {
        testsupport::Performance how{seed, 0, 10, 90, 100, 0};
        SCOPED_TRACE(TimingName(hymn, how, 0));
        const std::vector<PianoNote> steady = testsupport::Perform(hymn.notes, how, kDivision, kUs);
        const std::vector<std::string> atOneTempo = shown(steady, testsupport::LegatoPedal(LeftHand(steady), -40, 60, kDivision, kUs));
        how.driftPercent = 2;
        how.driftTicks = 96 * kDivision;
        const std::vector<PianoNote> drifting = testsupport::Perform(hymn.notes, how, kDivision, kUs);
        EXPECT_EQ(Differences(shown(drifting, testsupport::LegatoPedal(LeftHand(drifting), -40, 60, kDivision, kUs)), atOneTempo), "");
    }
}

// The hymn under legato pedalling, fast and slow, its left hand 40 ms late or early, every note
// up to 40 ms off, held 60-100 % and rolled: a chord of the treble staff keeps its lower voice
// with its hand when the left hand's lateness is taken out, so each staff is written as on the
// grid, to within 3 % of its lines and the take's last half rests.
TEST_F(PerformedPianoTest, AHymnPlayedWithAHandFarOffIsWrittenAsOnTheGrid) {
    const PianoPiece hymn = testsupport::Hymn();
    const struct {
        int bpm;
        testsupport::Performance how;
    } cases[] = {
        {160, {3, 40, 40, 80, 100, 0}}, {80, {1, 40, 40, 100, 100, 30}}, {120, {3, -40, 40, 60, 100, 0}},
    };
    for (const auto& c : cases) {
        const int usPerQuarter = 60000000 / c.bpm;
        SCOPED_TRACE(TimingName(hymn, c.how, 0) + ", " + std::to_string(c.bpm) + " BPM");
        const auto shown = [&](const std::vector<PianoNote>& notes, const std::vector<testsupport::PedalChange>& pedal) {
            const std::string path = testsupport::TempPath("performed_piano") + ".mid";
            EXPECT_TRUE(testsupport::WriteFile(
                path, testsupport::BuildPianoTrack(notes, "Piano", hymn.numerator, 0, kDivision, usPerQuarter, 2, pedal)));
            EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
            return ShownLines();
        };
        std::vector<std::string> grid = shown(hymn.notes, {});
        grid.push_back("0/0 14400+960 rest");
        grid.push_back("1/0 14400+960 rest");
        const auto pedal = testsupport::LegatoPedal(LeftHand(hymn.notes), -60, 60, kDivision, usPerQuarter);
        const std::string differences = Differences(shown(testsupport::Perform(hymn.notes, c.how, kDivision, usPerQuarter), pedal), grid);
        EXPECT_LE(std::count(differences.begin(), differences.end(), '+'), static_cast<long>(grid.size() * 3 / 100)) << differences;
    }
}

// The pedal signs of the shown staves, as drawn: staff, tick and "Ped." or "*" (a note's mark
// holding both draws the press).
std::multiset<std::string> PedalSigns() {
    std::multiset<std::string> signs;
    const CKMidiEditor& staff = *notarix::Engine()->Staff();
    for (int i = 0; i < staff.VisibleTrackCount(false); ++i) {
        const CKScoreTrack& track = *staff.VisibleTrack(i);
        for (const auto& voice : track.noteLines)
            for (const auto& line : voice)
                for (int e = 0; !line->IsRest() && e < line->GetNoteCount(); ++e) {
                    const CKScoreNote* note = track.GetNote(line->GetNoteIndex(e));
                    if (note == nullptr || note->mark == nullptr) continue;
                    const uint32_t flags = note->mark->flagsA;
                    if (flags & (ScoreMark::kPedalDown | ScoreMark::kPedalUp))
                        signs.insert(std::to_string(i) + " " + std::to_string(line->tick) +
                                     ((flags & ScoreMark::kPedalDown) ? " Ped." : " *"));
                }
    }
    return signs;
}

// The hymn pedalled legato (let go just before each bass strike, pressed just after it), played
// with its chords' keys a few ms apart: each chord shows the one pedal sign it shows on the grid,
// not a release drawn over a press.
TEST_F(PerformedPianoTest, AChordPedalledLegatoShowsOnePedalSign) {
    const PianoPiece hymn = testsupport::Hymn();
    const auto pedal = testsupport::LegatoPedal(LeftHand(hymn.notes), -60, 60, kDivision, kUsPerQuarter);
    ASSERT_EQ(NX_SetMidiFile(U16(Write(hymn, hymn.notes, 0, pedal)).c_str(), 3, false, -1), 1);
    const std::multiset<std::string> grid = PedalSigns();
    ASSERT_FALSE(grid.empty());
    for (const int jitterMs : {10, 40}) {
        const testsupport::Performance how = {2, 0, jitterMs, 80, 100, 0};
        SCOPED_TRACE(TimingName(hymn, how, 0));
        const std::vector<PianoNote> notes = testsupport::Perform(hymn.notes, how, kDivision, kUsPerQuarter);
        ASSERT_EQ(NX_SetMidiFile(U16(Write(hymn, notes, 0, pedal)).c_str(), 3, false, -1), 1);
        EXPECT_EQ(PedalSigns(), grid);
    }
}

// The hymn on one track pedalled legato, on the grid and played, the pedal pressed at 64, 90, 100
// or 127: every press shows its sign as at 127, the first included, and the piano's pedal signs
// stand under its bass staff.
TEST_F(PerformedPianoTest, EveryPressShowsItsSignUnderTheBassStaff) {
    const PianoPiece hymn = testsupport::Hymn();
    const std::vector<PianoNote> played = testsupport::Perform(hymn.notes, {2, 0, 10, 80, 100, 0}, kDivision, kUsPerQuarter);
    for (const bool performed : {false, true}) {
        const std::vector<PianoNote>& notes = performed ? played : hymn.notes;
        std::multiset<std::string> signs127;
        for (const int value : {127, 64, 90, 100}) {
            SCOPED_TRACE(std::string(performed ? "played" : "on the grid") + ", pressed at " + std::to_string(value));
            auto pedal = testsupport::LegatoPedal(LeftHand(hymn.notes), -60, 60, kDivision, kUsPerQuarter);
            for (auto& change : pedal) change.value = value;
            ASSERT_EQ(NX_SetMidiFile(U16(Write(hymn, notes, 0, pedal)).c_str(), 3, false, -1), 1);
            const std::multiset<std::string> signs = PedalSigns();
            if (value == 127) signs127 = signs;
            EXPECT_EQ(signs, signs127);
            ASSERT_FALSE(signs.empty());
            EXPECT_EQ(*signs.begin(), "1 0 Ped.");
            for (const std::string& sign : signs) EXPECT_EQ(sign[0], '1') << sign;
        }
    }
}

// The pedal is the piano's: a chorale and a ballad, every key let go early under legato pedalling,
// as one track on one channel and on two and as right-hand and left-hand tracks with the pedal in
// either, at 60 to 160 BPM (a close take's right hand at 60 BPM, its starts within 10 ms, placed as
// its left hand is), are written as on the grid, each key to its hand's next strike, the last bass to the
// end of its bar, the left hand's middle C crossed over ending none of the right hand's halves and,
// the top of a rolled chord, placed with its chord.
TEST_F(PerformedPianoTest, ThePianosPedalHoldsTheKeysOfBothHands) {
    struct Piece {
        PianoPiece piece;
        testsupport::Performance how;
        bool eighthHeld;  // every key let go after an eighth
    };
    const Piece pieces[] = {
        {testsupport::Chorale(), {5, 0, 10, 100, 100, 0}, true},
        {testsupport::Ballad(), {7, 30, 10, 40, 70, 20, 90, 100}, false},
    };
    const struct {
        int upMs, downMs;
    } pedals[] = {{-40, 60}, {0, 0}, {-100, 120}};
    for (const Piece& p : pieces)
        for (const int bpm : {60, 72, 100, 160}) {
            const int tempo = 60000000 / bpm;
            std::vector<PianoNote> played = testsupport::Perform(p.piece.notes, p.how, kDivision, tempo);
            if (p.eighthHeld)
                for (PianoNote& n : played) n.length = std::min(n.length, kDivision / 2);
            std::vector<PianoNote> halves;
            for (int tick = 0; tick < p.piece.bars * 4 * kDivision; tick += 2 * kDivision) halves.push_back({tick, 2 * kDivision, 0, true});
            for (int layout = 0; layout < 4; ++layout) {
                const auto shown = [&](const std::vector<PianoNote>& notes, const std::vector<testsupport::PedalChange>& pedal) {
                    const std::string path = testsupport::TempPath("piano_pedal") + ".mid";
                    EXPECT_TRUE(testsupport::WriteFile(
                        path, layout < 2 ? testsupport::BuildPianoTrack(notes, "Piano", 4, layout, kDivision, tempo, 2, pedal)
                                         : testsupport::BuildPianoHands(notes, 4, kDivision, tempo, pedal, layout == 3)));
                    EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
                    return ShownLines();
                };
                const std::vector<std::string> grid = shown(p.piece.notes, {});
                for (const auto& pedal : pedals) {
                    SCOPED_TRACE(p.piece.name + " at " + std::to_string(bpm) + " BPM, layout " + std::to_string(layout) + ", the pedal up " +
                                 std::to_string(pedal.upMs) + " ms and down " + std::to_string(pedal.downMs) + " ms from each half");
                    const auto changes = testsupport::LegatoPedal(halves, pedal.upMs, pedal.downMs, kDivision, tempo);
                    EXPECT_EQ(Differences(shown(played, changes), grid), "");
                }
            }
        }
}

// The ballad on one channel, its left hand's middle C on the treble staff as the top of a rolled
// chord, struck `after` ticks past the chord's lowest key (its middle key half way): less than a
// 16th after, it is placed with its chord; a 16th after, a strike of its own.
TEST_F(PerformedPianoTest, ACrossedKeyRolledWithinA16thIsPlacedWithItsChord) {
    const PianoPiece piece = testsupport::Ballad();
    const std::vector<PianoNote> played = testsupport::Perform(piece.notes, {3, 0, 10}, kDivision, kUsPerQuarter);
    const struct {
        int after;
        bool withChord;
    } cases[] = {{kDivision / 4 - 1, true}, {kDivision / 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("the top " + std::to_string(c.after) + " ticks after the lowest key");
        std::vector<PianoNote> notes = played;
        const auto nearest = [&](int key, int tick) {
            PianoNote* found = nullptr;
            for (PianoNote& n : notes)
                if (n.left && n.key == key && (found == nullptr || std::abs(n.tick - tick) < std::abs(found->tick - tick))) found = &n;
            return found;
        };
        for (PianoNote& top : notes) {
            if (!top.left || top.key != 60) continue;
            const int lowest = nearest(52, top.tick)->tick;
            for (const auto& [key, at] : {std::pair<int, int>{55, c.after / 2}, {60, c.after}}) {
                PianoNote& n = key == 60 ? top : *nearest(55, top.tick);
                n.length -= lowest + at - n.tick;
                n.tick = lowest + at;
            }
        }
        ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, notes, 0)).c_str(), 3, false, -1), 1);
        std::set<int> chords;  // where the lowest keys are written
        std::vector<int> tops;  // and the tops' lines on the treble staff
        for (const std::string& line : ShownLines()) {
            std::istringstream in(line);
            std::string staffVoice;
            int tick = 0;
            in >> staffVoice >> tick;
            in.ignore(16, ' ');
            for (int key = 0; in >> key;) {
                if (staffVoice[0] == '1' && key == 52) chords.insert(tick);
                if (staffVoice[0] == '0' && key == 60) tops.push_back(tick);
            }
        }
        EXPECT_GE(tops.size(), 8u);
        for (const int tick : tops) EXPECT_EQ(chords.count(tick) == 1, c.withChord) << "middle C at " << tick;
    }
}

// The pedal signs drawn on all the print pages, in drawing order: page, y, x and whether a press;
// the measures spaced by their notes (1) or in proportion to their ticks (0).
struct PrintedSign {
    int page, y, x;
    bool press;
    int size;  // the font size it is drawn in
};
std::vector<PrintedSign> PrintedPedalSigns(int spacing = 1) {
    std::vector<PrintedSign> signs;
    const char16_t press = SymbolGlyphTable[5][3], release = SymbolGlyphTable[5][4];
    const int pages = NX_BeginPrinting(-1, 0, 1, spacing, 3, 1, 1);
    for (int page = 1; page <= pages; ++page) {
        const int count = NX_UpdatePrintPage(page);
        for (int i = 0; i < count; ++i) {
            NoteItem item;
            NX_GetNoteItem(i, &item, 0);
            if (item.value == 3 && (item.text[0] == press || item.text[0] == release))
                signs.push_back({page, item.y[0], item.x[0], item.text[0] == press, item.size});
        }
    }
    NX_EndPrinting();
    return signs;
}

// The chorale played (its chords' keys apart, each let go after an eighth) and pedalled anew at
// every half over its whole-note bass, legato (let go 40 ms before and pressed 60 ms after) and at
// the strike itself: every press and release is printed once, in turn along the systems, under the
// left hand's staff in the clef of its notes, whichever track or channel carries the pedal (both
// tracks carrying the same one included).
TEST_F(PerformedPianoTest, EveryPressAndReleaseOverAWholeNoteIsDrawnUnderTheBassStaff) {
    const PianoPiece chorale = testsupport::Chorale();
    std::vector<PianoNote> halves;
    for (int tick = 0; tick < chorale.bars * 4 * kDivision; tick += 2 * kDivision) halves.push_back({tick, 2 * kDivision, 0, true});
    std::vector<PianoNote> played = testsupport::Perform(chorale.notes, {5, 0, 10, 100, 100, 30}, kDivision, kUsPerQuarter);
    for (PianoNote& n : played) n.length = std::min(n.length, kDivision / 2);
    const std::vector<testsupport::PedalChange> none;
    const char* layouts[] = {"one channel", "two channels", "pedal in the right hand's track", "pedal in the left hand's track",
                             "pedal in both tracks"};
    for (const auto& [upMs, downMs] : {std::pair{-40, 60}, std::pair{0, 0}, std::pair{0, 40}})
        for (int layout = 0; layout < 5; ++layout) {
            SCOPED_TRACE(std::string(layouts[layout]) + ", pedal up " + std::to_string(upMs) + " ms, down " + std::to_string(downMs) + " ms");
            const auto pedal = testsupport::LegatoPedal(halves, upMs, downMs, kDivision, kUsPerQuarter);
            const std::string path = testsupport::TempPath("pedal_signs") + ".mid";
            ASSERT_TRUE(testsupport::WriteFile(
                path, layout < 2 ? testsupport::BuildPianoTrack(played, "Piano", 4, layout, kDivision, kUsPerQuarter, 2, pedal)
                                 : testsupport::BuildPianoHands(played, 4, kDivision, kUsPerQuarter, layout == 3 ? none : pedal,
                                                                layout == 2 ? none : pedal)));
            ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
            EXPECT_EQ(notarix::Engine()->Staff()->VisibleTrack(1)->clef, kBassClef);
            const std::multiset<std::string> marked = PedalSigns();
            ASSERT_FALSE(marked.empty());
            for (const std::string& sign : marked) EXPECT_EQ(sign[0], '1') << sign;
            // As loaded and as rebuilt for a transposition.
            for (const int shift : {0, 2}) {
                SCOPED_TRACE("transposed " + std::to_string(shift));
                NX_SetTransposeTone(shift);
                const std::vector<PrintedSign> signs = PrintedPedalSigns();
                ASSERT_EQ(signs.size(), 2 * halves.size());
                std::map<std::pair<int, int>, std::vector<int>> rows;  // page and y: the presses' x
                for (size_t i = 0; i < signs.size(); ++i) {
                    EXPECT_EQ(signs[i].press, i % 2 == 0) << "sign " << i;
                    if (i > 0 && signs[i].page == signs[i - 1].page) {
                        EXPECT_TRUE(signs[i].x > signs[i - 1].x || signs[i].y > signs[i - 1].y) << "sign " << i;
                    }
                    if (signs[i].press) rows[{signs[i].page, signs[i].y}].push_back(signs[i].x);
                    // A release clears the press after it, whichever chord holds each (the signs are
                    // then a 25th of their font size apart at the least).
                    if (i > 0 && signs[i].press && signs[i].page == signs[i - 1].page && signs[i].y == signs[i - 1].y) {
                        EXPECT_GE(25 * (signs[i].x - signs[i - 1].x), signs[i].size) << "sign " << i;
                    }
                }
                // The presses a half apart stand evenly along a system, none crowded onto a bar line.
                for (const auto& [row, xs] : rows) {
                    if (xs.size() < 4) continue;
                    const int mean = (xs.back() - xs.front()) / static_cast<int>(xs.size() - 1);
                    for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(2 * (xs[i] - xs[i - 1]), mean) << "page " << row.first << ", y " << row.second << ", press " << i;
                }
            }
            NX_SetTransposeTone(0);
        }
}

// A release under the left hand's rest bar, after the pedal was pressed on its whole note before:
// the release stands at its beat in the rest bar, not at the whole note's bar line.
TEST_F(PerformedPianoTest, APedalChangeUnderARestIsDrawnInItsOwnBar) {
    const int bar = 4 * kDivision;
    std::vector<PianoNote> notes = {{0, bar, 48, true}, {2 * bar, bar, 48, true}};
    for (int tick = 0; tick < 3 * bar; tick += kDivision) notes.push_back({tick, kDivision, 72, false});
    const std::vector<testsupport::PedalChange> pedal = {{60, true}, {bar + 2 * kDivision, false}, {2 * bar + 60, true}, {3 * bar - 60, false}};
    const std::string path = testsupport::TempPath("pedal_rest") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoHands(notes, 4, kDivision, kUsPerQuarter, pedal, true)));
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    std::vector<PrintedSign> signs = PrintedPedalSigns();
    ASSERT_EQ(signs.size(), 4u);
    std::sort(signs.begin(), signs.end(), [](const PrintedSign& a, const PrintedSign& b) { return a.x < b.x; });
    ASSERT_TRUE(signs[0].press && !signs[1].press && signs[2].press && !signs[3].press);
    // Three quarters of the way from the first bar's press to the third's, give or take a beat.
    const int span = signs[2].x - signs[0].x;
    EXPECT_GT(8 * (signs[1].x - signs[0].x), 5 * span);
    EXPECT_LT(8 * (signs[1].x - signs[0].x), 7 * span);
}

// A piano's left hand on a channel whose voice table asks for the treble clef (MIDI channel 2)
// under the right hand's pedal: shown with every track, or both hands each in its own clef, it
// stands in the bass clef of its notes, with the pedal's signs under it.
TEST_F(PerformedPianoTest, TheLeftHandsTrackInItsOwnClefKeepsTheBassClefAndThePedal) {
    const PianoPiece hymn = testsupport::Hymn();
    const auto pedal = testsupport::LegatoPedal(LeftHand(hymn.notes), -60, 60, kDivision, kUsPerQuarter);
    const std::string path = testsupport::TempPath("left_hand_clef") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoHands(hymn.notes, 4, kDivision, kUsPerQuarter, pedal, false)));
    for (const bool everyTrack : {true, false}) {
        SCOPED_TRACE(everyTrack ? "every track" : "both hands in their own clefs");
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        const int hands[] = {0, 1}, own[] = {0, 0};
        ASSERT_TRUE(everyTrack ? NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, true) : NX_SetVisibleTracks(hands, own, 2) == 2);
        const CKMidiEditor& staff = *notarix::Engine()->Staff();
        int left = -1;
        for (int i = 0; i < staff.VisibleTrackCount(false); ++i)
            if (staff.VisibleTrack(i)->name && *staff.VisibleTrack(i)->name == "Piano LH") left = i;
        ASSERT_GE(left, 0);
        EXPECT_EQ(staff.VisibleTrack(left)->clef, kBassClef);
        const std::multiset<std::string> signs = PedalSigns();
        ASSERT_FALSE(signs.empty());
        for (const std::string& sign : signs) EXPECT_EQ(sign.substr(0, sign.find(' ')), std::to_string(left)) << sign;
        NX_SetStaffViewMode(3, true);
    }
}

class PerformedPracticeTest : public PerformedPianoTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PerformedPianoTest::SetUp());
        level_ = GetParam();
    }
};

INSTANTIATE_TEST_SUITE_P(Levels, PerformedPracticeTest, ::testing::Values(kEasyUnit, kMediumUnit), LevelName);

// "Right Hand" and "Both" played as the performed file sounds score 98 or more, on one channel
// and on two: practice asks each hand for its own notes. The kept run, reloaded and opened again
// as a song, shows each hand's staff and the keys it played under it, on treble and bass.
TEST_P(PerformedPracticeTest, RightHandAndBothPlayedAsTheFileSoundsScoreWell) {
    const testsupport::Performance how = {7, -20, 15, 80, 100, 15};
    for (const PianoPiece& piece : testsupport::TwoHandPieces())
        for (const int leftChannel : {0, 1}) {
            SCOPED_TRACE(TimingName(piece, how, leftChannel));
            const std::vector<PianoNote> notes = testsupport::Perform(piece.notes, how, kDivision, kUsPerQuarter);
            const int endMs = testsupport::TickToMs(piece.bars * piece.numerator * kDivision, kDivision, kUsPerQuarter);
            const RunResult right = RunFile(Write(piece, notes, leftChannel), endMs, kRightHand, AsItSounds(notes, true, false));
            EXPECT_GE(right.score, 98) << right.notes;
            EXPECT_EQ(right.counts[0], static_cast<int>(HandStrikes(notes, false).size()));
            const RunResult both = RunFile(Write(piece, notes, leftChannel), endMs, kBothHands, AsItSounds(notes, true, true));
            EXPECT_GE(both.score, 98) << both.notes;
            EXPECT_EQ(both.counts[0], static_cast<int>(notes.size()));
            // The kept run shows each hand and, under it, what that hand played, in its clef.
            EXPECT_EQ(both.clefs, (std::vector<int>{1, 4, 1, 4}));
            EXPECT_EQ(right.clefs, (std::vector<int>{1, 1}));
            {
                ScopedLock lock(&E().ManagerLock());
                const std::vector<const CKScoreTrack*> played = PlayedRecordTracks(*E().Staff());
                ASSERT_EQ(played.size(), 2u);
                for (const bool left : {false, true}) {
                    std::multiset<int> keys, expected;
                    for (const auto& note : played[left]->notes) keys.insert(note->key);
                    for (const PianoNote& n : notes)
                        if (n.left == left) expected.insert(n.key);
                    EXPECT_EQ(keys, expected) << (left ? "left" : "right");
                }
            }
            // Opened again as a song, the kept run shows the hands on treble and bass.
            ASSERT_EQ(NX_SetMidiFile(U16(both.songPath + "_rt.rtm").c_str(), 3, false, -1), 1);
            std::vector<int> clefs;
            for (const auto& staff : ShownStaves()) clefs.push_back(staff.second);
            EXPECT_EQ(clefs, (std::vector<int>{1, 4, 1, 4}));
        }
}

// "Both" played as the page of a hymn taken under legato pedalling shows it scores as the same
// played from the page of the hymn on the grid: the page writes the keys the pedal holds.
TEST_P(PerformedPracticeTest, APedalledTakePlayedAsThePageShowsScoresAsOnTheGrid) {
    const PianoPiece hymn = testsupport::Hymn();
    const int endMs = testsupport::TickToMs(hymn.bars * hymn.numerator * kDivision, kDivision, kUsPerQuarter);
    const auto fromThePage = [&](const std::string& path) {
        EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        const std::vector<Played> played = OnOneKeyboard(PageNotes(*E().Staff()), kDivision);
        return RunFile(path, endMs, kBothHands, played);
    };
    const RunResult grid = fromThePage(Write(hymn, hymn.notes, 0));
    const testsupport::Performance how = {3, -15, 15, 40, 70, 0};
    const std::vector<PianoNote> notes = testsupport::Perform(hymn.notes, how, kDivision, kUsPerQuarter);
    const RunResult pedalled =
        fromThePage(Write(hymn, notes, 0, testsupport::LegatoPedal(LeftHand(hymn.notes), -60, 60, kDivision, kUsPerQuarter)));
    EXPECT_FLOAT_EQ(pedalled.score, grid.score) << pedalled.notes;
    EXPECT_GE(pedalled.score, 98) << pedalled.notes;
    EXPECT_EQ(pedalled.counts[0], static_cast<int>(hymn.notes.size()));
}

// "Right Hand" and "Both" played as the page of a chorale taken under legato pedalling, every key
// let go after an eighth, as one track on one channel and on two and as two tracks with the pedal in
// either, score as the same played from the page of the chorale on the grid: the saved run keeps
// the piano's pedal with each hand.
TEST_P(PerformedPracticeTest, APedalledChoralePlayedAsThePageShowsScoresAsOnTheGrid) {
    const PianoPiece chorale = testsupport::Chorale();
    const int endMs = testsupport::TickToMs(chorale.bars * chorale.numerator * kDivision, kDivision, kUsPerQuarter);
    std::vector<PianoNote> played = testsupport::Perform(chorale.notes, {5, 0, 10, 100, 100, 30}, kDivision, kUsPerQuarter);
    for (PianoNote& n : played) n.length = std::min(n.length, kDivision / 2);
    std::vector<PianoNote> halves;
    for (int tick = 0; tick < chorale.bars * 4 * kDivision; tick += 2 * kDivision) halves.push_back({tick, 2 * kDivision, 0, true});
    const auto pedal = testsupport::LegatoPedal(halves, -40, 60, kDivision, kUsPerQuarter);
    const char* layouts[] = {"one track on one channel", "one track on two channels", "two tracks, the pedal in the right hand's",
                             "two tracks, the pedal in the left hand's"};
    for (const int mode : {kBothHands, kRightHand})
    for (const int layout : {0, 1, 2, 3}) {
        SCOPED_TRACE(std::string(layouts[layout]) + (mode == kRightHand ? ", Right Hand" : ", Both"));
        const auto fromThePage = [&](const std::vector<PianoNote>& notes, const std::vector<testsupport::PedalChange>& changes) {
            const std::string path = testsupport::TempPath("pedalled_chorale") + ".mid";
            EXPECT_TRUE(testsupport::WriteFile(
                path, layout < 2 ? testsupport::BuildPianoTrack(notes, "Piano", 4, layout, kDivision, kUsPerQuarter, 2, changes)
                                 : testsupport::BuildPianoHands(notes, 4, kDivision, kUsPerQuarter, changes, layout == 3)));
            EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
            std::vector<HeldNote> page = PageNotes(*E().Staff());
            // The right hand's keys are those above middle C.
            if (mode == kRightHand) page.erase(std::remove_if(page.begin(), page.end(), [](const HeldNote& n) { return n.key < 60; }), page.end());
            return RunFile(path, endMs, mode, OnOneKeyboard(page, kDivision));
        };
        const RunResult grid = fromThePage(chorale.notes, {});
        const RunResult pedalled = fromThePage(played, pedal);
        EXPECT_FLOAT_EQ(pedalled.score, grid.score) << pedalled.notes;
        EXPECT_EQ(pedalled.counts, grid.counts);
    }
}

// "Right Hand" played as the page of a slow chorale taken under legato pedalling, every key let
// go after an eighth, as one track, scores as the same played from the page of the chorale on the
// grid: the kept run keeps the other hand beside the right, as the page heard the piano.
TEST_P(PerformedPracticeTest, ARightHandOfASlowPedalledChoralePlayedAsThePageShowsScoresAsOnTheGrid) {
    constexpr int kSlow = 1000000;  // a quarter a second
    const PianoPiece chorale = testsupport::Chorale();
    const int endMs = testsupport::TickToMs(chorale.bars * 4 * kDivision, kDivision, kSlow);
    std::vector<PianoNote> played = testsupport::Perform(chorale.notes, {5, 0, 10, 100, 100, 0}, kDivision, kSlow);
    for (PianoNote& n : played) n.length = std::min(n.length, kDivision / 2);
    std::vector<PianoNote> halves;
    for (int tick = 0; tick < chorale.bars * 4 * kDivision; tick += 2 * kDivision) halves.push_back({tick, 2 * kDivision, 0, true});
    const auto fromThePage = [&](const std::vector<PianoNote>& notes, const std::vector<testsupport::PedalChange>& changes) {
        const std::string path = testsupport::TempPath("slow_chorale") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoTrack(notes, "Piano", 4, 0, kDivision, kSlow, 2, changes)));
        EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        std::vector<HeldNote> page = PageNotes(*E().Staff());
        page.erase(std::remove_if(page.begin(), page.end(), [](const HeldNote& n) { return n.key < 60; }), page.end());
        return RunFile(path, endMs, kRightHand, OnOneKeyboard(page, kDivision, kSlow));
    };
    const RunResult grid = fromThePage(chorale.notes, {});
    const RunResult pedalled = fromThePage(played, testsupport::LegatoPedal(halves, -40, 60, kDivision, kSlow));
    EXPECT_FLOAT_EQ(pedalled.score, grid.score) << pedalled.notes;
    EXPECT_EQ(pedalled.counts, grid.counts);
    // The page shows the right hand and what it played, not the other hand.
    EXPECT_EQ(pedalled.clefs, (std::vector<int>{1, 1}));
}

// "Both" played as the page of a one-track ballad taken by a person (the left hand 30 ms late,
// chords rolled, keys let go early), with and without the pedal on each half, scores as the same
// played from the page of the ballad on the grid: the kept run hears its two reference tracks as
// one keyboard's hands, as the page heard the piano's.
TEST_P(PerformedPracticeTest, BothHandsOfAOneTrackTakePlayedAsThePageShowScoreAsOnTheGrid) {
    const PianoPiece ballad = testsupport::Ballad();
    const int endMs = testsupport::TickToMs(ballad.bars * ballad.numerator * kDivision, kDivision, kUsPerQuarter);
    const std::vector<PianoNote> played = testsupport::Perform(ballad.notes, {7, 30, 10, 40, 70, 20, 90, 100}, kDivision, kUsPerQuarter);
    std::vector<PianoNote> halves;
    for (int tick = 0; tick < ballad.bars * ballad.numerator * kDivision; tick += 2 * kDivision) halves.push_back({tick, 2 * kDivision, 0, true});
    const auto fromThePage = [&](const std::vector<PianoNote>& notes, const std::vector<testsupport::PedalChange>& pedal) {
        const std::string path = Write(ballad, notes, 0, pedal);
        EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        return RunFile(path, endMs, kBothHands, OnOneKeyboard(PageNotes(*E().Staff()), kDivision));
    };
    const RunResult grid = fromThePage(ballad.notes, {});
    for (const bool pedalled : {false, true}) {
        SCOPED_TRACE(pedalled ? "pedalled" : "without the pedal");
        const RunResult take = fromThePage(played, pedalled ? testsupport::LegatoPedal(halves, -40, 60, kDivision, kUsPerQuarter)
                                                            : std::vector<testsupport::PedalChange>{});
        EXPECT_FLOAT_EQ(take.score, grid.score) << take.notes;
        EXPECT_EQ(take.counts, grid.counts);
    }
}

// A kept run hears its reference tracks as one keyboard's hands: a run of both hands its two, a run
// of the right hand its own and the left hand's kept beside it. A song's tracks named as those of a
// kept run are not a keyboard's hands.
TEST_F(PerformedPianoTest, OnlyAKeptRunHearsItsReferenceTracksAsHands) {
    const auto otherHands = [&] {
        std::vector<std::string> linked;
        ScopedLock lock(&E().ManagerLock());
        for (const auto& t : E().Staff()->tracks)
            if (t && t->name && t->otherHand != nullptr) linked.push_back(*t->name);
        return linked;
    };
    const PianoPiece hymn = testsupport::Hymn();
    const int endMs = testsupport::TickToMs(hymn.bars * hymn.numerator * kDivision, kDivision, kUsPerQuarter);
    const std::string song = Write(hymn, hymn.notes, 0);
    for (const int mode : {kBothHands, kRightHand}) {
        RunFile(song, endMs, mode, {});
        ASSERT_EQ(NX_SetMidiFile(U16(song + "_rt.rtm").c_str(), 3, false, -1), 1);
        EXPECT_EQ(otherHands(), mode == kBothHands ? (std::vector<std::string>{"RAP1", "RAP2"}) : (std::vector<std::string>{"RAP1", "PARTNER2"}));
    }
    for (const char* other : {"RAP2", "PARTNER2"}) {
        testsupport::SmfBuilder file;
        file.Division(kDivision);
        file.Track().Tempo(0, kUsPerQuarter).EndOfTrack();
        file.Track().Name("RAP1").NoteOn(0, 0, 72, 90).NoteOff(kDivision, 0, 72).EndOfTrack();
        file.Track().Name(other).NoteOn(0, 1, 48, 90).NoteOff(kDivision, 1, 48).EndOfTrack();
        const std::string named = testsupport::TempPath("reference_names") + ".mid";
        ASSERT_TRUE(testsupport::WriteFile(named, file.Build()));
        ASSERT_EQ(NX_SetMidiFile(U16(named).c_str(), 3, false, -1), 1);
        EXPECT_EQ(otherHands(), std::vector<std::string>{}) << other;
    }
}

// One piano track on each side of each threshold of finding two hands: strikes a window apart
// (a 16th note, or 60 ms at a fast tempo) that sound together are struck together on a performed
// track (most of its notes off the grid of 32nds and 16th triplets), never on a track on the grid;
// sounding keys beyond one hand's reach at least 4 times and on at least a quarter of the strikes;
// chords struck alone on one side taking turns with notes an octave or more from their nearest
// keys; a performed line of single notes across middle C stays one hand.
TEST_F(PerformedPianoTest, OneTrackIsTwoHandsByWhatHandsCanDo) {
    // Right-hand quarters on D4/E4 and left-hand quarters on G3/A3 (within an octave of them),
    // the right hand from tick from, the left lag ticks after it.
    const auto lagging = [](int from, int lag, int count) {
        std::vector<PianoNote> notes;
        for (int i = 0; i < count; ++i) {
            notes.push_back({i * kDivision + from, kDivision, i % 2 ? 64 : 62, false});
            notes.push_back({i * kDivision + from + lag, kDivision, i % 2 ? 57 : 55, true});
        }
        return notes;
    };
    const auto firstAt = [](std::vector<PianoNote> notes, int tick) {
        notes.front().tick = tick;
        return notes;
    };
    // Right-hand eighths on beats, left-hand eighths after the beats of the left beats; the first
    // left-hand note held over the next held beats.
    const auto heldUnder = [](int beats, const std::vector<int>& leftBeats, int held) {
        std::vector<PianoNote> notes;
        for (int i = 0; i < beats; ++i) notes.push_back({i * kDivision, kDivision / 2, 72 + i % 5, false});
        for (size_t k = 0; k < leftBeats.size(); ++k)
            notes.push_back({leftBeats[k] * kDivision + kDivision / 2, k == 0 ? held * kDivision : kDivision / 2,
                             48 + 2 * static_cast<int>(k), true});
        return notes;
    };
    // A bar of 3/4 eight times: a single note on the beat, then two chords.
    const auto waltz = [](int single, const std::vector<int>& chord) {
        std::vector<PianoNote> notes;
        for (int bar = 0; bar < 8; ++bar) {
            const int tick = bar * 3 * kDivision;
            notes.push_back({tick, kDivision, single, single < 60});
            for (int beat : {1, 2})
                for (int key : chord) notes.push_back({tick + beat * kDivision, kDivision, key, key < 60});
        }
        return notes;
    };
    // Single notes each the given ticks long: up and down C3-C5, or leaping from under middle C
    // to more than an octave over it and back.
    const auto line = [](int length, bool leaping) {
        std::vector<PianoNote> notes;
        const int keys[] = {48, 52, 55, 60, 64, 67, 72, 67, 64, 60, 55, 52};
        const int leaps[] = {48, 64, 50, 65, 52, 67, 53, 69, 55, 71, 53, 69};
        const int* steps = leaping ? leaps : keys;
        for (int i = 0; i < 48; ++i) notes.push_back({i * length, length, steps[i % 12], false});
        return notes;
    };
    const int fast = 200000;  // 300 quarters a minute: 60 ms is 144 ticks
    const struct {
        const char* what;
        std::vector<PianoNote> notes;
        int usPerQuarter;
        bool twoHands;
    } cases[] = {
        {"performed, the left hand a 16th late", lagging(7, 120, 16), kUsPerQuarter, true},
        {"performed, the left hand a 16th and a tick late", lagging(7, 121, 16), kUsPerQuarter, false},
        {"performed fast, the left hand 60 ms late", lagging(7, 144, 16), fast, true},
        {"performed fast, the left hand 60 ms and a tick late", lagging(7, 145, 16), fast, false},
        {"on the grid, the left hand a 32nd late", lagging(0, 60, 16), kUsPerQuarter, false},
        {"performed, the left hand a 32nd late", lagging(7, 60, 16), kUsPerQuarter, true},
        {"half the notes off the grid", lagging(0, 100, 16), kUsPerQuarter, false},
        {"more than half the notes off the grid", firstAt(lagging(0, 100, 16), 1), kUsPerQuarter, true},
        {"beyond a hand's reach 3 times of 12", heldUnder(9, {0, 3, 6}, 3), kUsPerQuarter, false},
        {"beyond a hand's reach 4 times of 12", heldUnder(9, {0, 3, 6}, 4), kUsPerQuarter, true},
        {"beyond a hand's reach 4 times of 16", heldUnder(13, {0, 4, 8}, 4), kUsPerQuarter, true},
        {"beyond a hand's reach 4 times of 17", heldUnder(14, {0, 4, 8}, 4), kUsPerQuarter, false},
        {"beyond a hand's reach 6 times of 24", heldUnder(20, {0, 8, 14, 18}, 6), kUsPerQuarter, true},
        {"beyond a hand's reach 6 times of 25", heldUnder(21, {0, 8, 14, 20}, 6), kUsPerQuarter, false},
        {"a waltz whose bass lies in the tenor", waltz(55, {67, 71, 74}), kUsPerQuarter, true},
        {"a waltz whose bass lies less than an octave under its chords", waltz(55, {66, 69, 74}), kUsPerQuarter, false},
        {"chords under notes an octave over their top", waltz(64, {45, 48, 52}), kUsPerQuarter, true},
        {"chords under notes less than an octave over their top", waltz(64, {46, 50, 53}), kUsPerQuarter, false},
        {"a performed line of eighths across middle C",
         testsupport::Perform(line(kDivision / 2, false), {3, 0, 15, 80, 100, 0}, kDivision, kUsPerQuarter), kUsPerQuarter, false},
        {"a performed line of 16ths leaping across middle C, each held into the next",
         testsupport::Perform(line(kDivision / 4, true), {4, 0, 15, 100, 120, 0}, kDivision, kUsPerQuarter), kUsPerQuarter, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = testsupport::TempPath("one_track") + ".mid";
        ASSERT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoTrack(c.notes, "Piano", 4, 0, kDivision, c.usPerQuarter)));
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        if (c.twoHands) EXPECT_EQ(ShownStaves(), (Staves{{"Piano", 1}, {"Piano", 4}}));
        else EXPECT_EQ(ShownStaves().size(), 1u);
    }
}

// A light left hand in one track, a few bass notes under a busy right hand, is the left hand
// whatever its share of the notes: notes below middle C sounding more than an octave under the
// tune (struck with it, held while it strikes, or struck under its held note), at least 4 times
// and on more than half of the notes below middle C. A tune dipping below middle C, a line across
// middle C and low notes struck while the tune rests stay one hand. On the grid and performed.
TEST_F(PerformedPianoTest, ALightLeftHandIsTheLeftHand) {
    constexpr int kSixteenth = kDivision / 4;
    constexpr int kBar = 4 * kDivision;
    constexpr int kBars = 8;
    // Right-hand 16ths, the keys in turn, over the given beats of each bar; a held quarter after
    // them when asked.
    const auto runs = [](const std::vector<int>& keys, int fromBeat, int beats, bool heldAfter = false) {
        std::vector<PianoNote> notes;
        size_t k = 0;
        for (int bar = 0; bar < kBars; ++bar) {
            for (int i = 0; i < beats * 4; ++i)
                notes.push_back({bar * kBar + fromBeat * kDivision + i * kSixteenth, kSixteenth, keys[k++ % keys.size()], false});
            if (heldAfter) notes.push_back({bar * kBar + (fromBeat + beats) * kDivision, kDivision, 72, false});
        }
        return notes;
    };
    // Left-hand notes every the given ticks from the given tick, the keys in turn.
    const auto basses = [](const std::vector<int>& keys, int count, int from, int every, int length) {
        std::vector<PianoNote> notes;
        for (int i = 0; i < count; ++i) notes.push_back({from + i * every, length, keys[i % keys.size()], true});
        return notes;
    };
    const auto join = [](std::vector<PianoNote> a, const std::vector<PianoNote>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<int> run = {72, 74, 76, 77, 79, 81, 79, 77, 76, 74, 72, 71, 69, 67, 69, 71};
    const std::vector<int> narrowRun = {71, 69, 67, 65, 64, 65, 67, 69};
    const std::vector<int> bass = {48, 43, 45, 41, 43, 48, 41, 43};
    // The first eight-key run dipping to A3 once a bar, and a line up and down C3-C6.
    const std::vector<int> dipping = {72, 71, 69, 67, 65, 64, 62, 60, 59, 57, 59, 60, 62, 64, 65, 67};
    std::vector<int> across;
    for (int key = 48; key < 84; key += 2) across.push_back(key);
    for (int key = 84; key > 48; key -= 2) across.push_back(key);
    const std::vector<int> lowAfterTune = {45, 43, 41, 43};
    const struct {
        const char* what;
        std::vector<PianoNote> notes;
        bool twoHands;
    } cases[] = {
        {"16th runs over a bass note each half bar", join(runs(run, 0, 4), basses(bass, 2 * kBars, 0, kBar / 2, kBar / 2)), true},
        {"16th runs over a bass note each bar", join(runs(run, 0, 4), basses(bass, kBars, 0, kBar, kBar)), true},
        {"runs from beat 2 over a bass note held from beat 1", join(runs(run, 1, 3), basses(bass, kBars, 0, kBar, kBar)), true},
        {"a bass note struck under the tune's held quarter",
         join(runs(run, 0, 3, true), basses(bass, kBars, 3 * kDivision + kDivision / 2, kBar, kDivision / 2)), true},
        {"runs over 4 bass notes", join(runs(run, 0, 4), basses(bass, 4, 0, kBar, kBar)), true},
        {"runs over 3 bass notes", join(runs(run, 0, 4), basses(bass, 3, 0, kBar, kBar)), false},
        {"bass eighths struck with B4 13 keys under", join(runs(narrowRun, 0, 4), basses({58}, kBars, 0, kBar, kDivision / 2)), true},
        {"bass eighths struck with B4 12 keys under", join(runs(narrowRun, 0, 4), basses({59}, kBars, 0, kBar, kDivision / 2)), false},
        {"runs from beat 2 up to B4 over bass notes 13 keys under", join(runs(narrowRun, 1, 3), basses({58}, kBars, 0, kBar, kBar)), true},
        {"runs from beat 2 up to B4 over bass notes 12 keys under", join(runs(narrowRun, 1, 3), basses({59}, kBars, 0, kBar, kBar)), false},
        {"4 bass notes under the runs, 3 while the tune rests",
         join(join(runs(run, 0, 3), basses(bass, 4, 0, kBar, 3 * kDivision)), basses(lowAfterTune, 3, 4 * kBar + 3 * kDivision, kBar, kDivision)), true},
        {"4 bass notes under the runs, 4 while the tune rests",
         join(join(runs(run, 0, 3), basses(bass, 4, 0, kBar, 3 * kDivision)), basses(lowAfterTune, 4, 4 * kBar + 3 * kDivision, kBar, kDivision)), false},
        {"low notes while the tune rests", join(runs(run, 0, 3), basses(lowAfterTune, kBars, 3 * kDivision, kBar, kDivision)), false},
        {"16th runs dipping to A3", runs(dipping, 0, 4), false},
        {"a line of 16ths up and down C3-C6", runs(across, 0, 4), false},
    };
    // On the grid; the left hand late and held short; early and held into the next note.
    const testsupport::Performance grid = {1, 0, 0, 100, 100, 0};
    const testsupport::Performance ways[] = {grid, {2, 25, 15, 80, 100, 0}, {3, -20, 15, 100, 120, 0}};
    for (const auto& c : cases)
        for (const testsupport::Performance& how : ways) {
            const PianoPiece piece{c.what, 4, kBars, c.notes};
            SCOPED_TRACE(TimingName(piece, how, 0));
            const std::vector<PianoNote> notes = testsupport::Perform(c.notes, how, kDivision, kUsPerQuarter);
            ASSERT_EQ(NX_SetMidiFile(U16(Write(piece, notes, 0)).c_str(), 3, false, -1), 1);
            if (!c.twoHands) {
                EXPECT_EQ(ShownStaves().size(), 1u);
                continue;
            }
            ASSERT_EQ(ShownStaves(), (Staves{{"Piano", 1}, {"Piano", 4}}));
            EXPECT_EQ(StaffStrikes(0), HandStrikes(notes, false));
            EXPECT_EQ(StaffStrikes(1), HandStrikes(notes, true));
            EXPECT_EQ(OctaveLineNotes(), 0);
        }
}

}  // namespace

// A whole-note bass in every bar, the pedal pressed on each and let go on its third beat, save the
// bar that begins the second system, a rest under which the pedal pressed in the bar before is let
// go: that release is drawn at the end of its press's bar, not at its beat in the next system nor
// past the bar, the measures spaced by their notes or by their ticks.
TEST_F(PerformedPianoTest, AReleaseInTheNextSystemIsDrawnAtTheEndOfItsPresssBar) {
    const int bar = 4 * kDivision, bars = 12;
    for (const int spacing : {1, 0}) {
        SCOPED_TRACE("spacing " + std::to_string(spacing));
        const auto load = [&](int restBar) {
            std::vector<PianoNote> notes;
            std::vector<testsupport::PedalChange> pedal;
            for (int b = 0; b < bars; ++b) {
                for (int q = 0; q < 4; ++q) notes.push_back({b * bar + q * kDivision, kDivision, 72, false});
                if (b == restBar) continue;
                notes.push_back({b * bar, bar, 48, true});
                pedal.push_back({b * bar + 60, true});
                pedal.push_back({b + 1 == restBar ? (b + 1) * bar + kDivision : b * bar + 3 * kDivision, false});
            }
            const std::string path = testsupport::TempPath("pedal_system") + ".mid";
            EXPECT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoHands(notes, 4, kDivision, kUsPerQuarter, pedal, true)));
            EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
            return PrintedPedalSigns(spacing);
        };
        const std::vector<PrintedSign> every = load(-1);
        size_t next = 2;  // the first press of the second system
        while (next < every.size() && every[next].page == every[0].page && every[next].y == every[0].y) next += 2;
        ASSERT_LT(next, every.size());
        ASSERT_GE(next, 4u);
        const std::vector<PrintedSign> signs = load(static_cast<int>(next / 2));
        ASSERT_GT(signs.size(), next);
        const PrintedSign &before = signs[next - 4], &press = signs[next - 2], &release = signs[next - 1];
        ASSERT_TRUE(press.press && !release.press);
        EXPECT_EQ(release.page, press.page);
        EXPECT_EQ(release.y, press.y);
        EXPECT_GT(2 * (release.x - press.x), press.x - before.x);
        EXPECT_LT(release.x - press.x, press.x - before.x);
    }
}

// The left hand's chords written low key first, pedalled in and between them: a chord holding a
// second (its upper head beside the stem) shows each sign where a chord of a third shows it.
TEST_F(PerformedPianoTest, APedalSignUnderAChordWithASecondStandsAsUnderAThird) {
    const int bar = 4 * kDivision;
    const auto signs = [&](int upper) {
        std::vector<PianoNote> notes;
        for (int b = 0; b < 2; ++b)
            for (int h = 0; h < 2; ++h) {
                for (int q = 0; q < 2; ++q) notes.push_back({b * bar + (2 * h + q) * kDivision, kDivision, 72, false});
                for (const int key : {48, upper}) notes.push_back({b * bar + 2 * h * kDivision, 2 * kDivision, key, true});
            }
        const std::vector<testsupport::PedalChange> pedal = {{60, true}, {kDivision, false}, {kDivision + 60, true}, {bar + 2 * kDivision + 60, false}};
        const std::string path = testsupport::TempPath("pedal_chord") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(path, testsupport::BuildPianoHands(notes, 4, kDivision, kUsPerQuarter, pedal, true)));
        EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        std::vector<std::pair<int, bool>> at;
        for (const PrintedSign& sign : PrintedPedalSigns()) at.emplace_back(sign.x, sign.press);
        return at;
    };
    const auto third = signs(52);
    ASSERT_EQ(third.size(), 4u);
    EXPECT_EQ(signs(50), third);
}

// The ballad played with its chords rolled and pedalled legato on its left hand, as loaded and
// transposed: every press and release is printed once, in turn.
TEST_F(PerformedPianoTest, EveryPedalChangeOfARolledBalladIsPrintedOnceTransposedToo) {
    const PianoPiece ballad = testsupport::Ballad();
    const auto pedal = testsupport::LegatoPedal(LeftHand(ballad.notes), -40, 40, kDivision, kUsPerQuarter);
    const std::vector<PianoNote> notes = testsupport::Perform(ballad.notes, {3, 0, 10, 80, 100, 30}, kDivision, kUsPerQuarter);
    ASSERT_EQ(NX_SetMidiFile(U16(Write(ballad, notes, 0, pedal)).c_str(), 3, false, -1), 1);
    for (const int shift : {0, 2}) {
        SCOPED_TRACE("transposed " + std::to_string(shift));
        NX_SetTransposeTone(shift);
        const std::vector<PrintedSign> signs = PrintedPedalSigns();
        ASSERT_EQ(signs.size(), pedal.size());
        for (size_t i = 0; i < signs.size(); ++i) EXPECT_EQ(signs[i].press, pedal[i].down) << "sign " << i;
    }
    NX_SetTransposeTone(0);
}
