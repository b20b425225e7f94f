// Performed piano pieces written with the simplest values that fit: in 3/4, 4/4 and 6/8, slow and
// fast, a hand early or late, every note a little off, chords rolled, notes held legato: no 32nd
// rest, no double dot, and about as many rests, dots and ties as the same piece on the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "layout/midi_staff.h"
#include "engine/notarix_engine.h"
#include "score/score_track.h"
#include "tests/support/performed_piano.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::PianoNote;
using testsupport::PianoPiece;

constexpr int kDivision = 480;
constexpr uint32_t kTupletMember = 0x100000;

// What the shown staves write: note lines and rests, and the marks that make a page hard to read.
struct Page {
    int notes = 0;
    int rests = 0;
    int dots = 0;
    int doubleDots = 0;
    int ties = 0;
    int thirtySecondRests = 0;
    int tupletLines = 0;
    int chordLines = 0;  // lines of two notes or more
};

std::string Text(const Page& p) {
    return std::to_string(p.notes) + " notes, " + std::to_string(p.rests) + " rests (" + std::to_string(p.thirtySecondRests) +
           " 32nds), " + std::to_string(p.dots) + " dots, " + std::to_string(p.doubleDots) + " double dots, " +
           std::to_string(p.ties) + " ties, " + std::to_string(p.tupletLines) + " in tuplets";
}

// A piece and its meter: numerator over 2 to the power.
struct Meter {
    int numerator;
    int power;
};

// Eighth triplets on the first and third beats over half notes.
PianoPiece Triplets() {
    PianoPiece p{"triplets", 4, 8, {}};
    const int t = kDivision / 3;
    for (int bar = 0; bar < 8; ++bar) {
        const int at = bar * 4 * kDivision;
        for (int k = 0; k < 3; ++k) p.notes.push_back({at + k * t, t, 72 + 2 * k, false});
        p.notes.push_back({at + kDivision, kDivision, 77, false});
        for (int k = 0; k < 3; ++k) p.notes.push_back({at + 2 * kDivision + k * t, t, 76 - 2 * k, false});
        p.notes.push_back({at + 3 * kDivision, kDivision, 71, false});
        p.notes.push_back({at, 2 * kDivision, bar % 2 ? 43 : 48, true});
        p.notes.push_back({at + 2 * kDivision, 2 * kDivision, 52, true});
    }
    return p;
}

class PerformedPlacementTest : public MeasuredEngineTest {
protected:
    // The page of the notes as a file at the tempo.
    Page Written(const std::vector<PianoNote>& notes, const Meter& meter, int usPerQuarter,
                 const std::vector<testsupport::PedalChange>& pedal = {}) {
        return PageOf(testsupport::BuildPianoTrack(notes, "Piano", meter.numerator, 0, kDivision, usPerQuarter, meter.power, pedal));
    }
    // The page of a file.
    Page PageOf(const testsupport::Bytes& file) {
        const std::string path = testsupport::TempPath("performed_placement") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(path, file));
        EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        Page page;
        const CKMidiEditor& staff = *notarix::Engine()->Staff();
        for (int i = 0; i < staff.VisibleTrackCount(false); ++i)
            for (const auto& voice : staff.VisibleTrack(i)->noteLines)
                for (const auto& line : voice) {
                    const int code = line->valueCode;
                    (line->IsRest() ? page.rests : page.notes) += 1;
                    page.thirtySecondRests += line->IsRest() && code == 0;
                    page.dots += code == 2 || code == 4 || code == 7 || code == 10 || code == 12;
                    page.doubleDots += code == 5 || code == 8;
                    page.ties += (line->flags & (CKScoreNoteLine::kTieStart | CKScoreNoteLine::kTieMiddle)) != 0;
                    page.tupletLines += (line->flags & kTupletMember) != 0;
                    page.chordLines += line->GetNoteCount() > 1;
                }
        return page;
    }
};

int UsPerQuarter(int bpm) { return 60000000 / bpm; }

// Each piece at tempos of 60 to 170 beats a minute, the left hand early or late, every note off by a
// seeded jitter, chords rolled, notes held short or legato: the page holds no 32nd rest and no
// double dot, and at most a few more rests, dots and ties than the same piece on the grid.
TEST_F(PerformedPlacementTest, APerformedPieceIsWrittenInTheGridsValues) {
    const struct {
        PianoPiece piece;
        Meter meter;
    } pieces[] = {
        {testsupport::TwoHandPieces()[0], {4, 2}}, {testsupport::TwoHandPieces()[1], {3, 2}},
        {testsupport::TwoHandPieces()[2], {4, 2}}, {testsupport::TwoHandPieces()[3], {4, 2}},
        {testsupport::MoreShapes()[2], {6, 3}},
    };
    const struct {
        int bpm;
        testsupport::Performance how;
    } timings[] = {
        {60, {1, -40, 30, 90, 100, 0}},   {60, {2, 40, 20, 80, 100, 30}},  {90, {3, -30, 25, 90, 100, 0}},
        {115, {4, -20, 25, 90, 100, 0}},  {115, {5, 30, 15, 100, 100, 15}}, {140, {6, -20, 20, 85, 100, 10}},
        {140, {7, 20, 15, 90, 100, 0}},   {170, {8, -10, 15, 90, 100, 0}},  {170, {9, 10, 15, 100, 100, 10}},
    };
    for (const auto& p : pieces) {
        const Page grid = Written(p.piece.notes, p.meter, UsPerQuarter(115));
        for (const auto& t : timings) {
            const Page performed = Written(testsupport::Perform(p.piece.notes, t.how, kDivision, UsPerQuarter(t.bpm)), p.meter,
                                           UsPerQuarter(t.bpm));
            SCOPED_TRACE(p.piece.name + " at " + std::to_string(t.bpm) + ", seed " + std::to_string(t.how.seed) + ": " + Text(performed) +
                         "; on the grid " + Text(grid));
            EXPECT_EQ(performed.thirtySecondRests, 0);
            EXPECT_EQ(performed.doubleDots, 0);
            EXPECT_EQ(performed.tupletLines, 0);
            EXPECT_LE(performed.rests, grid.rests + 2);
            EXPECT_LE(performed.dots, grid.dots + 2);
            EXPECT_LE(performed.ties, grid.ties + 2);
        }
    }
}


// Triplets played a little off stay triplets, drawn as tuplets, beside quarters and half notes.
TEST_F(PerformedPlacementTest, TripletsClearlyPlayedStayTuplets) {
    const PianoPiece piece = Triplets();
    const Page grid = Written(piece.notes, {4, 2}, UsPerQuarter(100));
    ASSERT_GT(grid.tupletLines, 0) << Text(grid);
    for (const testsupport::Performance& how : {testsupport::Performance{1, -10, 10, 90, 100, 0},
                                                testsupport::Performance{2, 15, 10, 90, 100, 0},
                                                testsupport::Performance{3, 0, 12, 90, 100, 0}}) {
        const Page performed = Written(testsupport::Perform(piece.notes, how, kDivision, UsPerQuarter(100)), {4, 2}, UsPerQuarter(100));
        SCOPED_TRACE("seed " + std::to_string(how.seed) + ": " + Text(performed) + "; on the grid " + Text(grid));
        EXPECT_EQ(performed.tupletLines, grid.tupletLines);
        EXPECT_EQ(performed.thirtySecondRests, 0);
        EXPECT_LE(performed.rests, grid.rests + 2);
    }
}

// The note lines of the shown staves, one text a line: staff, voice, tick, length, rest or note.
std::multiset<std::string> ShownLines() {
    std::multiset<std::string> shown;
    const CKMidiEditor& staff = *notarix::Engine()->Staff();
    for (int i = 0; i < staff.VisibleTrackCount(false); ++i)
        for (int v = 0; v < 2; ++v)
            for (const auto& line : staff.VisibleTrack(i)->noteLines[v])
                shown.insert(std::to_string(i) + "/" + std::to_string(v) + " " + std::to_string(line->tick) + "+" +
                             std::to_string(line->duration) + (line->IsRest() ? " rest" : ""));
    return shown;
}

// How many of the lines of a differ from those of b, both ways.
size_t LinesApart(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
    std::vector<std::string> apart;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(apart));
    return apart.size();
}

// Music played in threes reads in threes, as a listener hears the whole piano: a bass in triplet
// eighths with a strike of each beat on the treble staff, and a shuffle of quarter and eighth
// triplet pairs over quarters, each beat's second strike alone on its staff. Every note a little
// off (10, 25 or 40 ms at 100 and 120 beats a minute, 10 ms at 160), the left hand 25 or 30 ms late
// at 160 with its chords rolled, keys let go at 80 % of their length at 120 and 160, on one track
// split at middle C and on a pair of hand tracks: at most one line in 25 and one tuplet member in
// 50 differ from the grid version's.
TEST_F(PerformedPlacementTest, MusicInThreesIsWrittenInThrees) {
    const struct {
        int bpm;
        testsupport::Performance how;
    } timings[] = {
        {100, {1, 0, 10, 90, 100, 0}}, {100, {2, 0, 25, 90, 100, 0}}, {100, {3, 0, 40, 90, 100, 0}},
        {160, {4, 25, 10, 90, 100, 0}}, {160, {5, 30, 15, 90, 100, 25}}, {160, {6, 0, 10, 90, 100, 20}},
        {120, {1, 0, 10, 80, 100, 0}}, {120, {1, 0, 25, 80, 100, 0}}, {120, {2, -30, 25, 80, 100, 0}},
        {160, {1, 30, 10, 80, 100, 0}}, {120, {4, 0, 40, 80, 100, 0}}, {120, {2, 0, 40, 80, 100, 0}},
    };
    for (const PianoPiece& piece : testsupport::ThreesAndChords())
        for (const bool handTracks : {false, true}) {
            const auto file = [&](const std::vector<PianoNote>& notes, int bpm) {
                return handTracks ? testsupport::BuildPianoHands(notes, 4, kDivision, UsPerQuarter(bpm))
                                  : testsupport::BuildPianoTrack(notes, "Piano", 4, 0, kDivision, UsPerQuarter(bpm));
            };
            const Page grid = PageOf(file(piece.notes, 100));
            const std::multiset<std::string> gridLines = ShownLines();
            for (const auto& t : timings) {
                const Page performed = PageOf(file(testsupport::Perform(piece.notes, t.how, kDivision, UsPerQuarter(t.bpm)), t.bpm));
                SCOPED_TRACE(piece.name + (handTracks ? " on hand tracks" : " on one track") + " at " + std::to_string(t.bpm) + ", seed " +
                             std::to_string(t.how.seed) + ": " + Text(performed) + "; on the grid " + Text(grid));
                EXPECT_LE(LinesApart(ShownLines(), gridLines) * 25, gridLines.size()) << gridLines.size() << " lines on the grid";
                EXPECT_LE((grid.tupletLines - performed.tupletLines) * 50, grid.tupletLines);
            }
        }
}

// A take as loose as 40 ms either way at 130 and 145 beats a minute, a hand on time or 30 ms early
// (strikes up to 70 ticks off, where an 8th triplet and the 16th triplet beside it are 80 apart),
// keeps its triplet accompaniment in 8th triplets: at most one line in 25 differs from the grid
// version's.
TEST_F(PerformedPlacementTest, ALooseTakeInTripletsKeepsTo8thTriplets) {
    const PianoPiece arpeggio = testsupport::ThreesAndChords()[0];
    const struct {
        int bpm;
        testsupport::Performance how;
    } timings[] = {{130, {2, -30, 40, 80, 100, 0}}, {145, {3, 0, 40, 80, 100, 0}}};
    for (const auto& t : timings) {
        const auto file = [&](const std::vector<PianoNote>& notes) {
            return testsupport::BuildPianoTrack(notes, "Piano", 4, 0, kDivision, UsPerQuarter(t.bpm));
        };
        const Page grid = PageOf(file(arpeggio.notes));
        const std::multiset<std::string> gridLines = ShownLines();
        const Page performed = PageOf(file(testsupport::Perform(arpeggio.notes, t.how, kDivision, UsPerQuarter(t.bpm))));
        SCOPED_TRACE(std::to_string(t.bpm) + " BPM, seed " + std::to_string(t.how.seed) + ": " + Text(performed) + "; on the grid " + Text(grid));
        EXPECT_LE(LinesApart(ShownLines(), gridLines) * 25, gridLines.size()) << gridLines.size() << " lines on the grid";
    }
}

// A shuffle played short, its keys let go after 60-80 % of their length, every note a little off
// and a hand early or late, at 100 to 160 beats a minute, is written as on the grid, on one track
// and on hand tracks: a key let go inside a triplet beat sounds on to its hand's next strike there
// (the bass's quarters to the next beat, not to the tune's eighth triplet). A straight tune whose
// notes are up to 40 ms off stays out of triplets.
TEST_F(PerformedPlacementTest, AShufflePlayedShortIsWrittenAsOnTheGrid) {
    const PianoPiece shuffle = testsupport::ThreesAndChords()[1];
    const PianoPiece folkTune = testsupport::TwoHandPieces()[0];
    const struct {
        const PianoPiece& piece;
        int bpm;
        testsupport::Performance how;
    } cases[] = {
        {shuffle, 160, {1, 0, 10, 60, 100, 0}},  {shuffle, 160, {2, 30, 10, 60, 80, 0}}, {shuffle, 120, {3, -30, 15, 60, 100, 0}},
        {shuffle, 100, {4, 0, 25, 60, 80, 0}},   {shuffle, 100, {5, 30, 20, 70, 90, 20}},
        {folkTune, 100, {6, 0, 40, 60, 100, 0}}, {folkTune, 160, {7, -30, 40, 80, 100, 0}},
    };
    for (const auto& c : cases)
        for (const bool handTracks : {false, true}) {
            const auto file = [&](const std::vector<PianoNote>& notes, int bpm) {
                return handTracks ? testsupport::BuildPianoHands(notes, 4, kDivision, UsPerQuarter(bpm))
                                  : testsupport::BuildPianoTrack(notes, "Piano", 4, 0, kDivision, UsPerQuarter(bpm));
            };
            const Page grid = PageOf(file(c.piece.notes, c.bpm));
            const std::multiset<std::string> gridLines = ShownLines();
            const Page performed = PageOf(file(testsupport::Perform(c.piece.notes, c.how, kDivision, UsPerQuarter(c.bpm)), c.bpm));
            SCOPED_TRACE(c.piece.name + (handTracks ? " on hand tracks" : " on one track") + " at " + std::to_string(c.bpm) +
                         ", seed " + std::to_string(c.how.seed) + ": " + Text(performed) + "; on the grid " + Text(grid));
            EXPECT_EQ(LinesApart(ShownLines(), gridLines), 0u);
            EXPECT_EQ(performed.tupletLines, grid.tupletLines);
        }
}

// A right hand of quarters over a left hand of offbeat 8ths that also strikes with the first
// pairs beats of the right, played 70 ticks late (at 480 a quarter, 100 beats a minute); on the
// grid when not played. Every strike a few ticks off.
std::vector<PianoNote> LateLeftHand(int pairs, bool played) {
    std::vector<PianoNote> notes;
    for (int beat = 0; beat < 16; ++beat) {
        const int at = beat * kDivision;
        const int off = played ? beat * 5 % 7 - 3 : 0;
        const int late = played ? 70 : 0;
        notes.push_back({at + off, kDivision, 72 + beat % 5, false});
        if (beat < pairs) notes.push_back({at + late - off, kDivision / 2, 48 + beat % 3, true});
        notes.push_back({at + kDivision / 2 + late + off, kDivision / 2, 55, true});
    }
    for (PianoNote& n : notes) n.tick = std::max(n.tick, 0);
    return notes;
}

// The left hand's lateness is taken out when it strikes with the right at least 8 times: 8 such
// strikes 70 ticks late are written as on the grid, 7 are left where they were played.
TEST_F(PerformedPlacementTest, TheLeftHandsLatenessIsTakenOutFrom8StrikesWithTheRight) {
    for (const int pairs : {7, 8}) {
        PageOf(testsupport::BuildPianoHands(LateLeftHand(pairs, false), 4, kDivision, UsPerQuarter(100)));
        const std::multiset<std::string> grid = ShownLines();
        PageOf(testsupport::BuildPianoHands(LateLeftHand(pairs, true), 4, kDivision, UsPerQuarter(100)));
        EXPECT_EQ(LinesApart(ShownLines(), grid) == 0, pairs >= 8) << pairs << " strikes together: " << LinesApart(ShownLines(), grid)
                                                                   << " lines apart";
    }
}

// Chords of the given keys, length ticks long, rolled from the lowest up, each key stepTicks after
// the one before, over a bass, 32 beats at 480 ticks a quarter; played, every strike a few ticks off
// its beat and each key held heldTicks.
std::vector<PianoNote> RolledChords(const std::vector<int>& keys, int stepTicks, int length, int heldTicks, bool played) {
    std::vector<PianoNote> notes;
    for (int beat = 0; beat < 32; ++beat) {
        const int at = beat * kDivision;
        const int off = played ? beat * 7 % 11 - 5 : 0;
        for (size_t k = 0; k < keys.size(); ++k)
            notes.push_back({at + off + (played ? static_cast<int>(k) * stepTicks : 0), played ? heldTicks : length, keys[k] + beat % 3,
                             false});
        notes.push_back({at + (played ? beat * 5 % 13 - 6 : 0), kDivision, 48 + beat % 4, true});
    }
    for (PianoNote& n : notes) n.tick = std::max(n.tick, 0);
    return notes;
}

// At 160 beats a minute (a 16th is 120 ticks, 94 ms; 80 ms is 102 ticks) a chord is one strike
// when each of its keys comes within 80 ms of the one before and within a 16th of its first. Keys a
// step apart in it (a second, B and C) held near a quarter are no run, nor is a third rolled in a
// chord of short 8ths.
TEST_F(PerformedPlacementTest, AChordRolledWithinReachIsOneChord) {
    const struct {
        const char* what;
        std::vector<int> keys;
        int stepTicks;
        int length, heldTicks;
        bool oneChord;
    } cases[] = {
        {"two keys 76 ms apart", {64, 72}, 97, kDivision, kDivision, true},
        {"two keys 86 ms apart", {64, 72}, 110, kDivision, kDivision, false},
        {"three keys 43 ms apart, 86 ms over the chord", {64, 67, 72}, 55, kDivision, kDivision, true},
        {"three keys 50 ms apart, 100 ms over the chord", {64, 67, 72}, 64, kDivision, kDivision, false},
        {"a chord with a second, held 90 % of a quarter", {67, 71, 72}, 55, kDivision, 432, true},
        {"a chord of 8ths rolled up a third, held 90 %", {64, 67}, 55, kDivision / 2, 216, true},
    };
    for (const auto& c : cases) {
        PageOf(testsupport::BuildPianoTrack(RolledChords(c.keys, c.stepTicks, c.length, c.heldTicks, false), "Piano", 4, 0, kDivision,
                                            UsPerQuarter(160)));
        const std::multiset<std::string> grid = ShownLines();
        PageOf(testsupport::BuildPianoTrack(RolledChords(c.keys, c.stepTicks, c.length, c.heldTicks, true), "Piano", 4, 0, kDivision,
                                            UsPerQuarter(160)));
        EXPECT_EQ(LinesApart(ShownLines(), grid) == 0, c.oneChord) << c.what << ": " << LinesApart(ShownLines(), grid) << " lines apart";
    }
}

// A take of 128 bars is written as one of 16: its strikes are placed, with as few rests, dots and
// ties for each bar.
TEST_F(PerformedPlacementTest, ALongTakeIsPlacedAsAShortOne) {
    const PianoPiece waltz = testsupport::TwoHandPieces()[1];
    const testsupport::Performance how = {5, -20, 25, 90, 100, 0};
    for (const int bars : {16, 128}) {
        const PianoPiece piece = testsupport::Repeated(waltz, bars);
        const Page grid = Written(piece.notes, {3, 2}, UsPerQuarter(115));
        const Page performed = Written(testsupport::Perform(piece.notes, how, kDivision, UsPerQuarter(115)), {3, 2}, UsPerQuarter(115));
        SCOPED_TRACE(std::to_string(bars) + " bars: " + Text(performed) + "; on the grid " + Text(grid));
        EXPECT_EQ(performed.thirtySecondRests, 0);
        EXPECT_EQ(performed.doubleDots, 0);
        EXPECT_LE(performed.rests, grid.rests + bars / 8);
        EXPECT_LE(performed.dots, grid.dots + bars / 8);
        EXPECT_LE(performed.ties, grid.ties + bars / 8);
    }
}

// A bar of one hand's notes, each played off its place by the given ticks.
struct OffNote {
    int tick, length, off;
};

// The bar eight times over, every start moved a few ticks more (a person's scatter), or on the grid.
std::vector<PianoNote> EightBars(const std::vector<OffNote>& bar, bool performed) {
    std::vector<PianoNote> notes;
    for (int b = 0; b < 8; ++b)
        for (size_t i = 0; i < bar.size(); ++i) {
            const int scatter = static_cast<int>(b * 5 + i * 3) % 7 - 3;
            const int tick = b * 4 * kDivision + bar[i].tick + (performed ? bar[i].off + scatter : 0);
            notes.push_back({std::max(tick, 0), bar[i].length, 72 + static_cast<int>(i % 5), false});
        }
    return notes;
}

// Strikes off by up to a third of a 16th, 16ths played unevenly or with a wide spread: written in the grid's plain
// values, no triplet, no 32nd rest, no double dot.
TEST_F(PerformedPlacementTest, StrikesOffTheirPlaceKeepPlainValues) {
    const struct {
        const char* what;
        std::vector<OffNote> bar;
    } cases[] = {
        {"a 16th a third of a 16th early or late",
         {{0, 240, 0}, {240, 120, 0}, {360, 120, -36}, {480, 240, 0}, {720, 120, 0}, {840, 120, 36}, {960, 960, 0}}},
        {"16ths played unevenly, nearer triplets but not clearly",
         {{0, 120, 0}, {120, 120, 45}, {240, 120, -40}, {360, 120, 10}, {480, 480, 0}, {960, 960, 0}}},
        {"16ths of a playing spread wide",
         {{0, 120, 0}, {120, 120, 28}, {240, 120, -25}, {360, 120, 20}, {480, 120, -22}, {600, 120, 26}, {720, 120, -18},
          {840, 120, 24}, {960, 960, 0}}},
    };
    for (const auto& c : cases) {
        const Page grid = Written(EightBars(c.bar, false), {4, 2}, UsPerQuarter(100));
        const Page performed = Written(EightBars(c.bar, true), {4, 2}, UsPerQuarter(100));
        SCOPED_TRACE(std::string(c.what) + ": " + Text(performed) + "; on the grid " + Text(grid));
        EXPECT_EQ(performed.tupletLines, 0);
        EXPECT_EQ(performed.thirtySecondRests, 0);
        EXPECT_EQ(performed.doubleDots, 0);
        EXPECT_LE(performed.dots, grid.dots + 1);
        EXPECT_LE(performed.ties, grid.ties + 1);
    }
}

// A run of single notes in 16ths played about a 32nd early, its first strike just nearer the 16th
// after it and its second just nearer the 16th before it (the note before held into the run): the
// run keeps its values, each note a 16th after the one before, and no two of its notes make a chord.
TEST_F(PerformedPlacementTest, ARunAThirtySecondOffKeepsItsNotesApart) {
    const std::vector<OffNote> bar = {{0, 720, 0}, {720, 120, -55}, {840, 120, -65}, {960, 240, -65}, {1200, 720, 0}};
    Written(EightBars(bar, false), {4, 2}, UsPerQuarter(100));
    const std::multiset<std::string> grid = ShownLines();
    const Page performed = Written(EightBars(bar, true), {4, 2}, UsPerQuarter(100));
    EXPECT_EQ(LinesApart(ShownLines(), grid), 0u) << Text(performed);
    EXPECT_EQ(performed.chordLines, 0);
}

// Notes held legato, 110-130 % of their length, into the next strike of their hand end there: no
// second voice of rests and ties. Under the sustain pedal a key let go early sounds, and is
// written, to the hand's next strike; without the pedal, or with it pressed only after the key
// is let go, it is written short.
TEST_F(PerformedPlacementTest, NotesHeldOnEndAtTheNextStrike) {
    for (const PianoPiece& piece : testsupport::TwoHandPieces()) {
        const Meter meter{piece.numerator, 2};
        const Page grid = Written(piece.notes, meter, UsPerQuarter(100));
        for (const testsupport::Performance& how : {testsupport::Performance{1, -15, 15, 110, 130, 0},
                                                    testsupport::Performance{2, 15, 20, 110, 130, 10}}) {
            const Page performed = Written(testsupport::Perform(piece.notes, how, kDivision, UsPerQuarter(100)), meter, UsPerQuarter(100));
            SCOPED_TRACE(piece.name + ", seed " + std::to_string(how.seed) + ": " + Text(performed) + "; on the grid " + Text(grid));
            EXPECT_LE(performed.rests, grid.rests + 6);
            EXPECT_LE(performed.ties, grid.ties + 4);
            EXPECT_EQ(performed.doubleDots, 0);
        }
    }
    // Half notes of one hand, let go after 20-40 % of their length, or after 30 %.
    std::vector<PianoNote> halves;
    for (int i = 0; i < 16; ++i) halves.push_back({i * 2 * kDivision, 2 * kDivision, 72 + i % 5, false});
    const testsupport::Performance shortHeld = {3, 0, 10, 20, 40, 0};
    const std::vector<PianoNote> played = testsupport::Perform(halves, shortHeld, kDivision, UsPerQuarter(100));
    const std::vector<PianoNote> thirty = testsupport::Perform(halves, {4, 0, 10, 30, 30, 0}, kDivision, UsPerQuarter(100));
    // The pedal changed just after each bar's first strike (pressed at the value given), or
    // pressed late in each bar.
    const auto eachBar = [](int value) {
        std::vector<testsupport::PedalChange> pedal;
        for (int bar = 0; bar < 8; ++bar) {
            pedal.push_back({bar * 4 * kDivision + 60, false});
            pedal.push_back({bar * 4 * kDivision + 90, true, value});
        }
        return pedal;
    };
    std::vector<testsupport::PedalChange> late;
    for (int bar = 0; bar < 8; ++bar) {
        late.push_back({bar * 4 * kDivision + 60, false});
        late.push_back({bar * 4 * kDivision + 3 * kDivision + 400, true});
    }
    // Pressed just after each strike and let go the given ticks after it: the keys let go after
    // 288 ticks, the pedal down for 40 % or 60 % of the time up to the next strike.
    const auto downUntil = [](int ticks) {
        std::vector<testsupport::PedalChange> pedal;
        for (int i = 0; i < 16; ++i) {
            pedal.push_back({i * 2 * kDivision + 60, false});
            pedal.push_back({i * 2 * kDivision + 90, true});
            pedal.push_back({i * 2 * kDivision + ticks, false});
        }
        return pedal;
    };
    const Page grid = Written(halves, {4, 2}, UsPerQuarter(100));
    const struct {
        const char* what;
        const std::vector<PianoNote>& notes;
        std::vector<testsupport::PedalChange> pedal;
        bool asTheGrid;
    } cases[] = {
        {"the pedal down through each bar", played, eachBar(127), true},
        {"no pedal", played, {}, false},
        {"the pedal pressed late", played, late, false},
        {"the pedal pressed at 64", played, eachBar(64), true},
        {"the pedal pressed at 63", played, eachBar(63), false},
        {"the pedal down 60 % of the time", thirty, downUntil(691), true},
        {"the pedal down 40 % of the time", thirty, downUntil(557), false},
    };
    for (const auto& c : cases) {
        const Page performed = Written(c.notes, {4, 2}, UsPerQuarter(100), c.pedal);
        SCOPED_TRACE(std::string(c.what) + ": " + Text(performed) + "; on the grid " + Text(grid));
        if (c.asTheGrid) EXPECT_EQ(performed.rests, grid.rests);
        else EXPECT_GE(performed.rests, grid.rests + 8);
    }
}

// Legato pedalling: half notes let go after 40-70 % of their length under a pedal let go just
// under a 16th (130 ms) before each strike and pressed again 60 ms after it. Whatever the pedal
// does around a strike, the keys sound, and are written, to that strike.
TEST_F(PerformedPlacementTest, APedalChangedJustBeforeAStrikeHoldsTheKeysToIt) {
    const int tempo = UsPerQuarter(100);
    std::vector<PianoNote> halves;
    for (int i = 0; i < 16; ++i) halves.push_back({i * 2 * kDivision, 2 * kDivision, 72 + i % 5, false});
    const std::vector<PianoNote> played = testsupport::Perform(halves, {5, 0, 10, 40, 70, 0}, kDivision, tempo);
    const Page grid = Written(halves, {4, 2}, tempo);
    const Page pedalled = Written(played, {4, 2}, tempo, testsupport::LegatoPedal(halves, -130, 60, kDivision, tempo));
    const Page unpedalled = Written(played, {4, 2}, tempo);
    SCOPED_TRACE("pedalled: " + Text(pedalled) + "; without the pedal: " + Text(unpedalled) + "; on the grid " + Text(grid));
    EXPECT_EQ(pedalled.rests, grid.rests);
    EXPECT_EQ(pedalled.notes, grid.notes);
    EXPECT_GE(unpedalled.rests, grid.rests + 8);
}

// A take whose notes all end where they start (each off a 32nd of the grid) is found performed
// and places nothing: it loads, with no strike to measure its spread by.
TEST_F(PerformedPlacementTest, NotesOfNoLengthPlaceNothing) {
    testsupport::SmfBuilder b;
    b.Division(kDivision);
    auto& track = b.Track().Name("Piano");
    for (const int off : {7, 13, 29}) track.NoteOn(off, 0, 60 + off % 5, 80).NoteOff(0, 0, 60 + off % 5);
    const std::string path = testsupport::TempPath("no_length") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(path, b.Build()));
    EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
}

// A take whose keys are let go before the last bar line (its file ending there) ends on a half
// note and the rest that fills its bar: one half rest, no 32nd or double-dotted rests. The same
// notes on the grid end with the file, at the half note.
TEST_F(PerformedPlacementTest, TheLastBarsSilenceIsOneRestOfItsLength) {
    const int tempo = UsPerQuarter(100);
    std::vector<PianoNote> notes;
    for (int i = 0; i < 28; ++i) notes.push_back({i * kDivision, kDivision, 72 + i % 5, false});
    notes.push_back({28 * kDivision, 2 * kDivision, 72, false});
    const Page grid = Written(notes, {4, 2}, tempo);
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Page performed = Written(testsupport::Perform(notes, {seed, 0, 10, 85, 95, 0}, kDivision, tempo), {4, 2}, tempo);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + Text(performed) + "; on the grid " + Text(grid));
        EXPECT_EQ(performed.rests, grid.rests + 1);
        EXPECT_EQ(performed.thirtySecondRests, 0);
        EXPECT_EQ(performed.dots, grid.dots);
        EXPECT_EQ(performed.doubleDots, 0);
    }
}

// A chord struck on a bar's last beat and held on 110-130 % of its length into the next bar's
// rest ends at the bar line; one held across it by more than a third of its length before it
// (a quarter tied to an eighth, held 95-100 %) stays tied across.
TEST_F(PerformedPlacementTest, AChordHeldOnIntoTheNextBarsRestEndsAtTheBarLine) {
    const int tempo = UsPerQuarter(100);
    // Right-hand quarters; a left-hand chord, the given ticks long, on beat 4 of each bar but the last.
    const auto bars = [](int lastLength) {
        std::vector<PianoNote> notes;
        for (int bar = 0; bar < 8; ++bar) {
            const int at = bar * 4 * kDivision;
            for (int beat = 0; beat < 4; ++beat) notes.push_back({at + beat * kDivision, kDivision, 72 + (bar + beat) % 5, false});
            if (bar == 7) continue;
            for (const int key : {48, 52, 55}) notes.push_back({at + 3 * kDivision, lastLength, key + bar % 3, true});
        }
        return notes;
    };
    const struct {
        const char* what;
        std::vector<PianoNote> notes;
        int heldMin, heldMax;
    } cases[] = {
        {"a quarter held 110-130 %", bars(kDivision), 110, 130},
        {"a quarter tied to an eighth, held 95-100 %", bars(kDivision * 3 / 2), 95, 100},
    };
    for (const auto& c : cases) {
        const Page grid = Written(c.notes, {4, 2}, tempo);
        for (unsigned seed = 1; seed <= 3; ++seed) {
            const Page performed = Written(testsupport::Perform(c.notes, {seed, 0, 10, c.heldMin, c.heldMax, 0}, kDivision, tempo), {4, 2}, tempo);
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed) + ": " + Text(performed) + "; on the grid " + Text(grid));
            EXPECT_EQ(performed.ties, grid.ties);
            EXPECT_EQ(performed.rests, grid.rests);
        }
    }
}

// The notes of the left hand, or of the right.
std::vector<PianoNote> HandOf(const std::vector<PianoNote>& notes, bool left) {
    std::vector<PianoNote> hand;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(hand), [&](const PianoNote& n) { return n.left == left; });
    return hand;
}

// Played in a file of one tempo while the player's tempo drifts 2 or 5 % either way and back over
// eight bars, every note up to 10 ms off, at 100 and 130 beats a minute: runs of 16ths over
// quarters, a folk tune of 16 bars and a waltz read as on the grid, no tuplet, no 32nd rest (at most one line
// in 25 differs from the grid version's). The same take in a file whose tempo changes is placed
// by its ticks, the drift and all.
TEST_F(PerformedPlacementTest, ATakeWhoseTempoDriftsReadsAsOnTheGrid) {
    const PianoPiece pieces[] = {testsupport::MoreShapes()[4], testsupport::Repeated(testsupport::TwoHandPieces()[0], 16),
                                 testsupport::TwoHandPieces()[1]};
    const std::vector<testsupport::TempoChange> tempoMap = {{7680, UsPerQuarter(99)}, {15360, UsPerQuarter(101)}};
    for (const PianoPiece& piece : pieces) {
        const auto file = [&](const std::vector<PianoNote>& notes, int bpm, const std::vector<testsupport::TempoChange>& tempi) {
            return testsupport::BuildPianoTrack(notes, "Piano", piece.numerator, 0, kDivision, UsPerQuarter(bpm), piece.denominatorPower,
                                                {}, tempi);
        };
        const Page grid = PageOf(file(piece.notes, 100, {}));
        const std::multiset<std::string> gridLines = ShownLines();
        for (const int bpm : {100, 130})
            for (const int drift : {2, -2, 5, -5}) {
                testsupport::Performance how{static_cast<unsigned>(bpm + drift), 0, bpm > 100 ? 25 : 10, 90, 100, 0};
                how.driftPercent = drift;
                const std::vector<PianoNote> played = testsupport::Perform(piece.notes, how, kDivision, UsPerQuarter(bpm));
                const Page performed = PageOf(file(played, bpm, {}));
                const size_t apart = LinesApart(ShownLines(), gridLines);
                SCOPED_TRACE(piece.name + " at " + std::to_string(bpm) + ", drift " + std::to_string(drift) + " %: " + Text(performed) +
                             "; on the grid " + Text(grid));
                EXPECT_LE(apart * 25, gridLines.size()) << gridLines.size() << " lines on the grid";
                EXPECT_EQ(performed.tupletLines, 0);
                EXPECT_EQ(performed.thirtySecondRests, 0);
                if (std::abs(drift) < 5) continue;
                PageOf(file(played, bpm, tempoMap));
                EXPECT_GT(LinesApart(ShownLines(), gridLines) * 25, gridLines.size()) << "placed by its ticks";
            }
    }
}

// A steady take reads as before, its beats where the file has them: a waltz of quarters, and a
// hand of 16ths alone (any 16th of it could be the beat's), every note up to 10 or 25 ms off, at
// 100 and 130 beats a minute: at most one line in 25 differs from the grid version's.
TEST_F(PerformedPlacementTest, ASteadyTakeKeepsItsBeats) {
    const PianoPiece runs = testsupport::MoreShapes()[4];
    const struct {
        std::string what;
        std::vector<PianoNote> notes;
        int numerator;
    } pieces[] = {{"waltz", testsupport::TwoHandPieces()[1].notes, 3}, {"16ths alone", HandOf(runs.notes, false), 4}};
    for (const auto& p : pieces) {
        const auto file = [&](const std::vector<PianoNote>& notes, int bpm) {
            return testsupport::BuildPianoTrack(notes, "Piano", p.numerator, 0, kDivision, UsPerQuarter(bpm));
        };
        PageOf(file(p.notes, 100));
        const std::multiset<std::string> gridLines = ShownLines();
        for (const int bpm : {100, 130})
            for (const int jitter : {10, 25}) {
                const testsupport::Performance how{static_cast<unsigned>(bpm + jitter), 0, jitter, 90, 100, 0};
                const Page performed = PageOf(file(testsupport::Perform(p.notes, how, kDivision, UsPerQuarter(bpm)), bpm));
                SCOPED_TRACE(p.what + " at " + std::to_string(bpm) + ", " + std::to_string(jitter) + " ms: " + Text(performed));
                EXPECT_LE(LinesApart(ShownLines(), gridLines) * 25, gridLines.size()) << gridLines.size() << " lines on the grid";
            }
    }
}

// A right hand of chords on the first and third beats and 8ths on the second and fourth, over
// quarters, with fills: in every other bar a beat of 8th triplets on the fourth (a lone beat
// between held chords).
std::vector<PianoNote> ChordsAnd8ths(bool fills) {
    std::vector<PianoNote> notes;
    const int t = kDivision / 3;
    for (int bar = 0; bar < 32; ++bar) {
        const int at = bar * 4 * kDivision;
        for (const int beat : {0, 2})
            for (const int key : {72, 76 + beat})
                notes.push_back({at + beat * kDivision, kDivision, key, false});
        for (const int beat : {1, 3}) {
            const int b = at + beat * kDivision;
            if (fills && beat == 3 && bar % 2 == 0) {
                for (int k = 0; k < 3; ++k) notes.push_back({b + k * t, t, 77 - 2 * k, false});
                continue;
            }
            notes.push_back({b, kDivision / 2, 74, false});
            notes.push_back({b + kDivision / 2, kDivision / 2, 76 - bar % 2 * 4, false});
        }
        for (int beat = 0; beat < 4; ++beat) notes.push_back({at + beat * kDivision, kDivision, 36 + bar % 3 * 5 + beat % 2 * 7, true});
    }
    return notes;
}

// The right hand's steps made whole tones: each key twice as far from C5.
std::vector<PianoNote> InWholeTones(std::vector<PianoNote> notes) {
    for (PianoNote& n : notes)
        if (!n.left) n.key = 72 + 2 * (n.key - 72);
    return notes;
}

// Loose takes, on one track and on hand tracks, each over a few seeds: at 160 beats a minute, every
// note up to 25 ms off, lone beats of 8th triplets between held chords stay in triplets (a few
// played nearer 16ths than triplets are lost); the same piece without them, its lone beats of 8ths,
// and legato runs of 16ths by semitones or whole tones (keys struck as close as 20 ms apart, each
// struck on its own) up to 40 ms off stay straight.
// Over the seeds at most one line in 50 differs from the grid version's (in 15 for runs at 140,
// their keys struck in the wrong order at times), 9 of 10 tuplet members are kept, and none is
// added.
TEST_F(PerformedPlacementTest, ALoneTripletBeatOfALooseFastTakeStays) {
    const struct {
        const char* what;
        std::vector<PianoNote> notes;
        int bpm;
        int jitterMs;
        unsigned seeds;
        size_t apartIn;  // at most one line in this many apart
    } cases[] = {
        {"fills", ChordsAnd8ths(true), 160, 25, 6, 50},
        {"no fills", ChordsAnd8ths(false), 160, 40, 2, 50},
        {"no fills", ChordsAnd8ths(false), 120, 40, 2, 50},
        {"runs", testsupport::MoreShapes()[4].notes, 120, 40, 2, 50},
        {"runs in whole tones", InWholeTones(testsupport::MoreShapes()[4].notes), 120, 40, 2, 50},
        {"runs", testsupport::MoreShapes()[4].notes, 140, 40, 3, 15},
    };
    for (const auto& c : cases)
        for (const bool handTracks : {false, true}) {
            const auto file = [&](const std::vector<PianoNote>& notes) {
                return handTracks ? testsupport::BuildPianoHands(notes, 4, kDivision, UsPerQuarter(c.bpm))
                                  : testsupport::BuildPianoTrack(notes, "Piano", 4, 0, kDivision, UsPerQuarter(c.bpm));
            };
            const Page grid = PageOf(file(c.notes));
            const std::multiset<std::string> gridLines = ShownLines();
            size_t apart = 0;
            int tupletLines = 0;
            for (unsigned seed = 1; seed <= c.seeds; ++seed) {
                const Page performed = PageOf(file(testsupport::Perform(c.notes, {seed, 0, c.jitterMs, 100, 100, 0}, kDivision, UsPerQuarter(c.bpm))));
                apart += LinesApart(ShownLines(), gridLines);
                tupletLines += performed.tupletLines;
                EXPECT_LE(performed.tupletLines, grid.tupletLines) << c.what << ", seed " << seed << ": " << Text(performed);
            }
            SCOPED_TRACE(std::string(c.what) + (handTracks ? " on hand tracks" : " on one track") + " at " + std::to_string(c.bpm) + ": " +
                         std::to_string(apart) + " lines apart, " + std::to_string(tupletLines) + " in tuplets over " +
                         std::to_string(c.seeds) + " takes; on the grid " + Text(grid));
            EXPECT_LE(apart * c.apartIn, gridLines.size() * c.seeds);
            EXPECT_GE(tupletLines * 10, grid.tupletLines * static_cast<int>(c.seeds) * 9);
        }
}

}  // namespace

// Half notes over a hand's 8th triplets, let go just after its strike two thirds into their
// second beat (held 86-90 %): tied into a triplet beat, each is written to that beat's end as on
// the grid, not tied on to the strike in odd values.
TEST_F(PerformedPlacementTest, AHalfNoteHeldIntoATripletBeatEndsWithIt) {
    const int tempo = UsPerQuarter(100);
    const int t = kDivision / 3;
    std::vector<PianoNote> notes;
    for (int bar = 0; bar < 8; ++bar) {
        const int at = bar * 4 * kDivision;
        for (int half = 0; half < 2; ++half) notes.push_back({at + half * 2 * kDivision, 2 * kDivision, 79 + 2 * half + bar % 3, false});
        for (int k = 0; k < 12; ++k) notes.push_back({at + k * t, t, 64 + 3 * (k % 3), false});
    }
    const Page grid = Written(notes, {4, 2}, tempo);
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Page performed = Written(testsupport::Perform(notes, {seed, 0, 10, 86, 90, 0}, kDivision, tempo), {4, 2}, tempo);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + Text(performed) + "; on the grid " + Text(grid));
        EXPECT_EQ(performed.notes, grid.notes);
        EXPECT_EQ(performed.ties, grid.ties);
        EXPECT_EQ(performed.tupletLines, grid.tupletLines);
    }
}
