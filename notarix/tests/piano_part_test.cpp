// The piano part of band files: which tracks make the two hands, shown once each on a grand
// staff, lit on the keyboard and practised as "Both".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "practice_run.h"
#include "shown_staves.h"
#include "tests/support/smf_builder.h"

namespace {

constexpr int kDivision = 480;
constexpr int kBars = 4;

struct Note {
    int tick, length, channel, key;
};

struct Part {
    std::string name;
    std::vector<std::pair<int, int>> programs;  // channel, program
    std::vector<Note> notes;
};

using Strikes = std::multiset<std::pair<int, int>>;  // tick, key

// A right-hand line of quarters above middle C.
std::vector<Note> RightLine(int channel, int from = 64) {
    const int steps[] = {0, 2, 4, 5, 7, 5, 4, 2};
    std::vector<Note> notes;
    for (int i = 0; i < kBars * 4; ++i) notes.push_back({i * kDivision, kDivision, channel, from + steps[i % 8]});
    return notes;
}

// A left-hand line of half notes below middle C, with a fifth on each.
std::vector<Note> LeftLine(int channel) {
    const int roots[] = {36, 43, 41, 43};
    std::vector<Note> notes;
    for (int i = 0; i < kBars * 2; ++i) {
        notes.push_back({i * 2 * kDivision, 2 * kDivision, channel, roots[i % 4]});
        notes.push_back({i * 2 * kDivision, 2 * kDivision, channel, roots[i % 4] + 7});
    }
    return notes;
}

// Chords of both hands, a half note each: C3 G3 E4 G4.
std::vector<Note> Chords(int channel) {
    std::vector<Note> notes;
    for (int i = 0; i < kBars * 2; ++i)
        for (int key : {48, 55, 64, 67}) notes.push_back({i * 2 * kDivision, 2 * kDivision, channel, key});
    return notes;
}

// The notes of one side of middle C.
std::vector<Note> Side(const std::vector<Note>& notes, bool upper) {
    std::vector<Note> side;
    for (const Note& n : notes)
        if ((n.key >= 60) == upper) side.push_back(n);
    return side;
}

// Quarters on the keys between a chord's two lowest (D3 E3 F3), as a second keyboard plays beside the piano.
std::vector<Note> LineAmongTheLeftHand(int channel) {
    const int keys[] = {50, 52, 53, 52};
    std::vector<Note> notes;
    for (int i = 0; i < kBars * 4; ++i) notes.push_back({i * kDivision, kDivision, channel, keys[i % 4]});
    return notes;
}

// Chords of both hands as an arrangement's accompaniment plays them, a half note each: C3 under
// C4 E4 G4.
std::vector<Note> Accompaniment(int channel) {
    std::vector<Note> notes;
    for (int i = 0; i < kBars * 2; ++i)
        for (int key : {48, 60, 64, 67}) notes.push_back({i * 2 * kDivision, 2 * kDivision, channel, key});
    return notes;
}

constexpr int kEighth = kDivision / 2;

// Notes one after another from the start: each step its length in eighths and the keys it strikes.
struct Step {
    int eighths;
    std::vector<int> keys;
};

std::vector<Note> Steps(int channel, const std::vector<Step>& steps) {
    std::vector<Note> notes;
    int tick = 0;
    for (const Step& step : steps) {
        for (int key : step.keys) notes.push_back({tick, step.eighths * kEighth, channel, key});
        tick += step.eighths * kEighth;
    }
    return notes;
}

// Eighths off the beat (the second eighth of each beat, between the accompaniment's strikes),
// each striking its keys in turn.
std::vector<Note> OffBeats(int channel, const std::vector<std::vector<int>>& keys, int from = 0) {
    std::vector<Note> notes;
    for (size_t i = 0; i < keys.size(); ++i)
        for (int key : keys[i]) notes.push_back({from + static_cast<int>(2 * i + 1) * kEighth, kEighth, channel, key});
    return notes;
}

// The key lists repeated count times.
std::vector<std::vector<int>> Times(int count, const std::vector<std::vector<int>>& keys) {
    std::vector<std::vector<int>> all;
    for (int i = 0; i < count; ++i) all.insert(all.end(), keys.begin(), keys.end());
    return all;
}

// A tune of quarters inside C4-G4, off the chords' keys on their beats.
std::vector<Note> TuneInsideTheChords(int channel) {
    const int keys[] = {62, 64, 65, 67, 65, 64, 62, 60};
    std::vector<Note> notes;
    for (int i = 0; i < kBars * 4; ++i) notes.push_back({i * kDivision, kDivision, channel, keys[i % 8]});
    return notes;
}

// A melody of eighths over E4-E5: A4 and up on the eighths, E4-G4 on every eighth between them.
std::vector<Note> MelodyHalfAmongTheChords(int channel) {
    const int high[] = {69, 71, 72, 74, 76, 74, 72, 71};
    const int low[] = {64, 65, 67, 65};
    std::vector<Note> notes;
    for (int i = 0; i < kBars * 8; ++i) notes.push_back({i * kEighth, kEighth, channel, i % 2 ? low[i / 2 % 4] : high[i / 2 % 8]});
    return notes;
}

// A descant of 20 notes over A4-E5 that dips under G4 on 7, none of them on a key the chords strike.
std::vector<Note> DescantUnderG4(int channel) {
    return Steps(channel, {{2, {76}}, {1, {74}}, {1, {65}}, {2, {72}}, {2, {71}},
                           {2, {69}}, {1, {65}}, {1, {62}}, {2, {71}}, {2, {72}},
                           {2, {74}}, {1, {72}}, {1, {64}}, {2, {65}}, {2, {69}},
                           {2, {71}}, {1, {62}}, {1, {65}}, {2, {74}}, {2, {76}}});
}

// Thirds between the accompaniment's strikes, among the right hand's keys and off the keys it
// holds.
std::vector<Note> OffBeatChordsAmongTheRightHand(int channel, int from = 0) {
    return OffBeats(channel, Times(kBars, {{62, 65}, {63, 66}, {62, 66}, {61, 65}}), from);
}

// A bass line of half notes below the chords.
std::vector<Note> BassLine(int channel) {
    const int keys[] = {36, 43, 41, 43};
    std::vector<Note> notes;
    for (int i = 0; i < kBars * 2; ++i) notes.push_back({i * 2 * kDivision, 2 * kDivision, channel, keys[i % 4]});
    return notes;
}

// The notes with the first one struck on another key.
std::vector<Note> AllButTheFirst(std::vector<Note> notes, int key) {
    notes.front().key = key;
    return notes;
}

template <typename T>
std::vector<T> Join(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A time signature: beats of 1/2^power notes a bar.
struct Meter {
    int beats, power;
    int BarTicks() const { return beats * kDivision * 4 >> power; }
};
constexpr Meter kFourFour = {4, 2};

testsupport::Bytes BuildBand(const std::vector<Part>& parts, Meter meter = kFourFour) {
    testsupport::SmfBuilder b;
    b.Division(kDivision);
    b.Track().Name("Band").Tempo(0, kUsPerQuarter).TimeSignature(0, meter.beats, meter.power).EndOfTrack(kBars * meter.BarTicks());
    for (const Part& part : parts) {
        auto& track = b.Track().Name(part.name);
        for (const auto& [channel, program] : part.programs) track.Program(0, channel, program);
        std::multimap<int, std::pair<bool, Note>> events;  // tick: on, note
        for (const Note& n : part.notes) {
            events.emplace(n.tick + n.length, std::make_pair(false, n));
            events.emplace(n.tick, std::make_pair(true, n));
        }
        int at = 0;
        for (const auto& [tick, event] : events) {
            const auto& [on, n] = event;
            if (on) track.NoteOn(static_cast<uint32_t>(tick - at), n.channel, n.key, 90);
            else track.NoteOff(static_cast<uint32_t>(tick - at), n.channel, n.key);
            at = tick;
        }
    }
    return b.Build();
}

// Strikes of one bar, each its start and length in eighths and its keys, repeated every bar.
std::vector<Note> EveryBar(int channel, Meter meter, const std::vector<Step>& bar) {
    std::vector<Note> notes;
    for (int b = 0; b < kBars; ++b) {
        int tick = b * meter.BarTicks();
        for (const Step& step : bar) {
            for (int key : step.keys) notes.push_back({tick, step.eighths * kEighth, channel, key});
            tick += step.eighths * kEighth;
        }
    }
    return notes;
}

// One key a strike on the accompaniment's strikes, the keys of a tune over D5-A5 in turn.
std::vector<Note> TuneOnTheStrikes(int channel, const std::vector<Note>& accompaniment) {
    const int keys[] = {74, 76, 77, 79, 81, 79, 77, 76};
    std::vector<Note> notes;
    for (const Note& n : accompaniment)
        if (notes.empty() || notes.back().tick != n.tick)
            notes.push_back({n.tick, n.length, channel, keys[notes.size() % 8]});
    return notes;
}

// Strikes off the beat, each the top key given with another keys under it (3 a minor third, 12 an
// octave, 9 a sixth).
std::vector<Note> TopsWith(int channel, const std::vector<int>& tops, int under) {
    std::vector<std::vector<int>> keys;
    for (int top : tops) keys.push_back({top - under, top});
    return OffBeats(channel, keys);
}

// A tune of quarters from the start, each strike its top key with another under it, none on a
// key the accompaniment strikes with it: it moves stepwise among the right hand's chords and
// above them.
std::vector<Note> TuneWith(int channel, int under) {
    const int tops[] = {65, 67, 71, 72, 74, 72, 71, 69, 68, 67, 66, 64, 65, 67, 71, 72};
    std::vector<Note> notes;
    for (int i = 0; i < kBars * 4; ++i)
        for (int key : {tops[i] - under, tops[i]}) notes.push_back({i * kDivision, kDivision, channel, key});
    return notes;
}

// A tune of 24 repeated notes whose key changes on 10 of its 23 steps, over E4-D5.
const std::vector<int> kChorus = {67, 67, 67, 69, 69, 71, 71, 71, 72, 72, 72, 74, 74, 74, 72, 72, 72, 71, 71, 71, 69, 69, 69, 67};

// Chords off the beat among the right hand's keys, their top changing on each strike over five
// keys: of three keys, or of two (the middle one left out).
std::vector<Note> Pad(int channel, size_t keys) {
    std::vector<std::vector<int>> chords = Times(3, {{60, 64, 67}, {60, 65, 69}, {62, 65, 70}, {62, 67, 71}, {59, 62, 65}});
    if (keys == 2)
        for (auto& chord : chords) chord.erase(chord.begin() + 1);
    return OffBeats(channel, chords);
}

// Three-key voicings off the beat, each struck twice and changed every half bar.
std::vector<Note> Comping(int channel) {
    return OffBeats(channel, Times(2, {{60, 64, 67}, {60, 64, 67}, {60, 65, 69}, {60, 65, 69}, {62, 65, 70}, {62, 65, 70}, {59, 62, 67}, {59, 62, 67}}));
}

// The notes moved by steps keys.
std::vector<Note> Octave(std::vector<Note> notes, int steps) {
    for (Note& n : notes) n.key += steps;
    return notes;
}

Strikes StrikesOf(const std::vector<Note>& notes) {
    Strikes strikes;
    for (const Note& n : notes) strikes.emplace(n.tick, n.key);
    return strikes;
}

class PianoPartTest : public PracticeRunTest {
protected:
    std::string Write(const std::vector<Part>& parts, Meter meter = kFourFour) {
        const std::string path = testsupport::TempPath("piano_part") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(path, BuildBand(parts, meter)));
        return path;
    }
    // The notes of the shown staves that an octave line of two octaves (15ma, 15mb) moves.
    static int TwoOctaveLines() {
        int lines = 0;
        const CKMidiEditor& staff = *notarix::Engine()->Staff();
        for (int i = 0; i < staff.VisibleTrackCount(false); ++i)
            for (const auto& voice : staff.VisibleTrack(i)->noteLines)
                for (const auto& line : voice) lines += line->octaveShift >= 2 || line->octaveShift <= -2;
        return lines;
    }
    static Staves Shown() { return ShownStaves(); }
    static Strikes ShownStrikes() {
        Strikes strikes;
        const CKMidiEditor& staff = *notarix::Engine()->Staff();
        for (int i = 0; i < staff.VisibleTrackCount(false); ++i)
            for (const auto& note : staff.VisibleTrack(i)->notes) strikes.emplace(note->tick, note->key);
        return strikes;
    }
    // The keys a hand lights, by start time in ms.
    static std::multiset<std::pair<int, int>> HandKeys(int hand) {
        std::multiset<std::pair<int, int>> keys;
        int count = 0;
        const NoteTimeInfo* notes = NX_GetNormalTrackNotes(hand, &count);
        for (int i = 0; i < count; ++i) keys.emplace(notes[i].startTime, notes[i].key);
        return keys;
    }
    static std::multiset<std::pair<int, int>> KeysOf(const std::vector<Note>& notes) {
        std::multiset<std::pair<int, int>> keys;
        for (const Note& n : notes) keys.emplace(NX_ConvertClockToTime(n.tick), n.key);
        return keys;
    }
    static std::vector<Played> Playing(const std::vector<Note>& notes) {
        std::vector<Played> played;
        for (const Note& n : notes) {
            const int start = testsupport::TickToMs(n.tick, kDivision, kUsPerQuarter);
            const int end = testsupport::TickToMs(n.tick + n.length, kDivision, kUsPerQuarter);
            played.push_back({start, true, n.key});
            played.push_back({start + (end - start) * 9 / 10, false, n.key});
        }
        return LowNotesFirst(played);
    }
};

// Band files as General MIDI files come: each case names the staves the piano part shows and
// the notes of each hand, every one of them once.
TEST_F(PianoPartTest, TheKeyboardTracksOfABandAreTheTwoHands) {
    const std::vector<Note> right = RightLine(0), left = LeftLine(1);
    const std::vector<Note> both = Join(right, left);
    const struct {
        const char* what;
        std::vector<Part> parts;
        Staves staves;
        std::vector<Note> upper, lower;  // the notes of each hand
    } cases[] = {
        {"a guitar and strings named for a hand beside a right-hand part",
         {{"Solo-Right", {{0, 0}}, right},
          {"Bass-Chord", {{1, 24}}, LeftLine(1)},
          {"Bass-String", {{2, 48}}, {{0, 16 * kDivision, 2, 67}}}},
         {{"Solo-Right", 1}},
         right,
         {}},
        {"hands on one key named out of order",
         {{"Solo-Left", {{0, 0}}, {{0, kDivision, 0, 60}, {2 * kDivision, kDivision, 0, 60}}},
          {"Solo-Right", {{1, 0}}, {{kDivision, kDivision, 1, 60}, {3 * kDivision, kDivision, 1, 62}}}},
         {{"Solo-Right", 1}, {"Solo-Left", 4}},
         {{kDivision, kDivision, 1, 60}, {3 * kDivision, kDivision, 1, 62}},
         {{0, kDivision, 0, 60}, {2 * kDivision, kDivision, 0, 60}}},
        {"a piano on two channels, its last program a bass, beside a guitar",
         {{"Electric Guitar", {{3, 27}}, RightLine(3)}, {"Honky-tonk Piano", {{0, 3}, {1, 33}}, both}},
         {{"Honky-tonk Piano", 1}, {"Honky-tonk Piano", 4}},
         right,
         left},
        {"two doubled pianos, each on two channels",
         {{"Piano", {{2, 10}, {3, 36}}, Join(RightLine(2), LeftLine(3))}, {"Honky-tonk Piano", {{0, 3}, {1, 3}}, both}},
         {{"Piano", 1}, {"Piano", 4}},
         RightLine(2),
         LeftLine(3)},
        {"two keyboards, one doubling the other's right hand on a guitar sound, and a bass named piano",
         {{"Keyboards", {{0, 3}}, Join(RightLine(0), LeftLine(0))},
          {"Keyboards", {{3, 26}}, RightLine(3)},
          {"Piano", {{2, 35}}, LeftLine(2)}},
         {{"Keyboards", 1}, {"Keyboards", 4}},
         RightLine(0),
         LeftLine(0)},
        {"a melody over an accompaniment of both hands: the melody joins the right hand",
         {{"Melody", {{0, 0}}, RightLine(0, 72)}, {"Accompaniment", {{1, 0}}, Chords(1)}},
         {{"Melody", 1}, {"Accompaniment", 4}},
         Join(RightLine(0, 72), Side(Chords(1), true)),
         Side(Chords(1), false)},
        {"a keyboard bass line under a piano of both hands joins the left hand",
         {{"Piano", {{0, 0}}, Chords(0)}, {"Synth", {{1, 4}}, BassLine(1)}},
         {{"Piano", 1}, {"Piano", 4}},
         Side(Chords(0), true),
         Join(Side(Chords(0), false), BassLine(1))},
        {"a second keyboard's single notes among the left hand of a piano of both hands join it",
         {{"Piano", {{0, 0}}, Chords(0)}, {"E-Piano", {{1, 4}}, LineAmongTheLeftHand(1)}},
         {{"Piano", 1}, {"Piano", 4}},
         Side(Chords(0), true),
         Join(Side(Chords(0), false), LineAmongTheLeftHand(1))},
        {"an organ's line beside a piano of both hands is left out",
         {{"Piano", {{0, 0}}, Chords(0)}, {"", {{1, 16}}, RightLine(1, 72)}},
         {{"Piano", 1}, {"Piano", 4}},
         Side(Chords(0), true),
         Side(Chords(0), false)},
        {"a keyboard line striking all but one of a piano's right-hand notes with it doubles it",
         {{"Piano", {{0, 0}}, Join(RightLine(0, 72), Chords(0))},
          {"", {{1, 4}}, AllButTheFirst(RightLine(1, 72), 81)}},
         {{"Piano", 1}, {"Piano", 4}},
         Join(RightLine(0, 72), Side(Chords(0), true)),
         Side(Chords(0), false)},
        {"three piano tracks for two hands, an organ and a bass guitar",
         {{"Piano RH RH", {{4, 0}}, RightLine(4, 72)},
          {"Piano RH LH", {{4, 0}}, RightLine(4, 60)},
          {"Organ", {{6, 16}}, RightLine(6, 65)},
          {"Bass", {{2, 33}}, LeftLine(2)},
          {"Piano LH", {{5, 0}}, LeftLine(5)}},
         {{"Piano RH RH", 1}, {"Piano LH", 4}},
         Join(RightLine(4, 72), RightLine(4, 60)),
         LeftLine(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write(c.parts);
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        EXPECT_EQ(Shown(), c.staves);
        Strikes expected = StrikesOf(c.upper);
        for (const Note& n : c.lower) expected.emplace(n.tick, n.key);
        EXPECT_EQ(ShownStrikes(), expected);
        // The keyboard lights the upper staff's keys as the right hand, the lower's as the left.
        EXPECT_EQ(HandKeys(0), KeysOf(c.upper));
        EXPECT_EQ(HandKeys(1), KeysOf(c.lower));
    }
    // "Both" practises those notes: played as written, every one is right.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult run =
            RunFile(Write(c.parts), testsupport::TickToMs(kBars * 4 * kDivision, kDivision, kUsPerQuarter), kBothHands,
                    Playing(Join(c.upper, c.lower)));
        EXPECT_FLOAT_EQ(run.score, 100) << run.notes;
        EXPECT_EQ(run.counts[0], static_cast<int>(c.upper.size() + c.lower.size()));
        EXPECT_EQ(run.counts[1], run.counts[0]);
    }
}

// A melody over a two-handed accompaniment, all on piano: "Right Hand" practises the melody with
// the accompaniment's upper notes, and a "Both" run that leaves the melody out loses its share.
TEST_F(PianoPartTest, TheMelodyBesideAnAccompanimentIsPractised) {
    const std::vector<Part> parts = {{"Melody", {{0, 0}}, RightLine(0, 72)}, {"Accompaniment", {{1, 0}}, Chords(1)}};
    const std::vector<Note> upper = Join(RightLine(0, 72), Side(Chords(1), true));
    const std::vector<Note> lower = Side(Chords(1), false);
    const int endMs = testsupport::TickToMs(kBars * 4 * kDivision, kDivision, kUsPerQuarter);

    const RunResult right = RunFile(Write(parts), endMs, kRightHand, Playing(upper));
    EXPECT_FLOAT_EQ(right.score, 100) << right.notes;
    EXPECT_EQ(right.counts[0], static_cast<int>(upper.size()));

    const RunResult withoutMelody = RunFile(Write(parts), endMs, kBothHands, Playing(Chords(1)));
    EXPECT_EQ(withoutMelody.counts[0], static_cast<int>(upper.size() + lower.size()));
    EXPECT_EQ(withoutMelody.counts[1], static_cast<int>(Chords(1).size())) << withoutMelody.notes;
    EXPECT_LT(withoutMelody.score, 100);
}

// A line of single notes beside an accompaniment of both hands joins the right hand however
// close it comes, and so does a tune in thirds, sixths or octaves under any name, and a line named
// as a melody or a voice on any program, an organ's too; a second keyboard's chords among the
// right hand's keys are another player's part. Each is shown on treble and bass with no
// two-octave line, lit and practised as "Both": played exactly it scores 100, and leaving the
// melody out costs the melody's share.
TEST_F(PianoPartTest, EveryMelodyBesideAnAccompanimentJoinsItsHand) {
    const Part accompaniment = {"Accompaniment", {{1, 0}}, Accompaniment(1)};
    const std::vector<Note> upper = Side(Accompaniment(1), true), lower = Side(Accompaniment(1), false);
    const struct {
        const char* what;
        std::vector<Part> parts;
        Staves staves;
        std::vector<Note> melody;  // the notes that join the right hand
    } cases[] = {
        {"a tune inside the right hand's chords",
         {{"Melody", {{0, 0}}, TuneInsideTheChords(0)}, accompaniment},
         {{"Melody", 1}, {"Accompaniment", 4}},
         TuneInsideTheChords(0)},
        {"a melody with half its notes among the chords, off their beats",
         {{"Melody", {{0, 0}}, MelodyHalfAmongTheChords(0)}, accompaniment},
         {{"Melody", 1}, {"Accompaniment", 4}},
         MelodyHalfAmongTheChords(0)},
        {"a descant that dips under the chords' top on 7 of its 20 notes",
         {{"Descant", {{0, 0}}, DescantUnderG4(0)}, accompaniment},
         {{"Descant", 1}, {"Accompaniment", 4}},
         DescantUnderG4(0)},
        {"a melody in thirds among the right hand's chords",
         {{"Lead MELODY", {{0, 4}}, OffBeatChordsAmongTheRightHand(0)}, accompaniment},
         {{"Lead MELODY", 1}, {"Accompaniment", 4}},
         OffBeatChordsAmongTheRightHand(0)},
        {"a melody above the chords beside a second keyboard of chords among them",
         {{"Melody", {{0, 0}}, RightLine(0, 72)}, accompaniment, {"E-Piano", {{2, 4}}, OffBeatChordsAmongTheRightHand(2)}},
         {{"Melody", 1}, {"Accompaniment", 4}},
         RightLine(0, 72)},
        {"a tune in thirds named as a lead", {{"Lead", {{0, 0}}, TuneWith(0, 3)}, accompaniment}, {{"Lead", 1}, {"Accompaniment", 4}}, TuneWith(0, 3)},
        {"a tune in thirds named as a tune", {{"Tune", {{0, 4}}, TuneWith(0, 3)}, accompaniment}, {{"Tune", 1}, {"Accompaniment", 4}}, TuneWith(0, 3)},
        {"a tune in thirds without a name", {{"", {{0, 0}}, TuneWith(0, 3)}, accompaniment}, {{"", 1}, {"Accompaniment", 4}}, TuneWith(0, 3)},
        {"a tune in sixths named as a lead", {{"Lead", {{0, 0}}, TuneWith(0, 9)}, accompaniment}, {{"Lead", 1}, {"Accompaniment", 4}}, TuneWith(0, 9)},
        {"a tune in octaves named as a lead", {{"Lead", {{0, 0}}, TuneWith(0, 12)}, accompaniment}, {{"Lead", 1}, {"Accompaniment", 4}}, TuneWith(0, 12)},
        {"a tune in octaves named as a tune", {{"Tune", {{0, 4}}, TuneWith(0, 12)}, accompaniment}, {{"Tune", 1}, {"Accompaniment", 4}}, TuneWith(0, 12)},
        {"a tune in octaves without a name", {{"", {{0, 0}}, TuneWith(0, 12)}, accompaniment}, {{"", 1}, {"Accompaniment", 4}}, TuneWith(0, 12)},
        {"an organ melody (program 16)", {{"Melody", {{0, 16}}, TuneWith(0, 3)}, accompaniment}, {{"Melody", 1}, {"Accompaniment", 4}}, TuneWith(0, 3)},
        {"an organ melody (program 19)", {{"Melody", {{0, 19}}, RightLine(0, 72)}, accompaniment}, {{"Melody", 1}, {"Accompaniment", 4}}, RightLine(0, 72)},
        {"a vocal line on a choir's program", {{"Vocal", {{0, 52}}, TuneInsideTheChords(0)}, accompaniment}, {{"Vocal", 1}, {"Accompaniment", 4}}, TuneInsideTheChords(0)},
        {"a voice's line on a flute's program", {{"Lead Voice", {{0, 73}}, RightLine(0, 72)}, accompaniment}, {{"Lead Voice", 1}, {"Accompaniment", 4}}, RightLine(0, 72)},
    };
    const int endMs = testsupport::TickToMs(kBars * 4 * kDivision, kDivision, kUsPerQuarter);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Note> right = Join(c.melody, upper);
        ASSERT_EQ(NX_SetMidiFile(U16(Write(c.parts)).c_str(), 3, false, -1), 1);
        EXPECT_EQ(Shown(), c.staves);
        EXPECT_EQ(ShownStrikes(), StrikesOf(Join(right, lower)));
        EXPECT_EQ(TwoOctaveLines(), 0);
        EXPECT_EQ(HandKeys(0), KeysOf(right));
        EXPECT_EQ(HandKeys(1), KeysOf(lower));

        const int total = static_cast<int>(right.size() + lower.size());
        const RunResult exact = RunFile(Write(c.parts), endMs, kBothHands, Playing(Join(right, lower)));
        EXPECT_FLOAT_EQ(exact.score, 100) << exact.notes;
        EXPECT_EQ(exact.counts[0], total);
        EXPECT_EQ(exact.counts[1], total);

        const RunResult withoutMelody = RunFile(Write(c.parts), endMs, kBothHands, Playing(Accompaniment(1)));
        const int accompanimentNotes = static_cast<int>(Accompaniment(1).size());
        EXPECT_EQ(withoutMelody.counts[0], total);
        EXPECT_EQ(withoutMelody.counts[1], accompanimentNotes) << withoutMelody.notes;
        EXPECT_FLOAT_EQ(withoutMelody.score, 100.0f * accompanimentNotes / total);
    }
}

// A keyboard line beside an accompaniment of both hands, on each side of each threshold of the
// rule: another player's part plays chords of its own on more than half of its strikes, a third
// of its strikes while a hand sounds lie among that hand's keys, and on the right hand's side its
// top does not move like a tune (changing key on more than half of its steps over 5 keys or
// more); a line each of whose strikes lies within an octave is a line even across middle C;
// strikes the accompaniment makes too count for none of these (the doubled chords would put the
// line among the hand's keys), and a name that says melody or voice always joins.
TEST_F(PianoPartTest, OnlyChordsAmongAHandAreAnotherPlayersPart) {
    const std::vector<int> dyad = {62, 65}, above = {69, 72};
    const struct {
        const char* what;
        std::string name;
        std::vector<Note> line;
        bool joins;
    } cases[] = {
        {"chords on 10 of its 20 strikes", "E-Piano", OffBeats(2, Join(Times(5, {dyad}), Times(10, {{64}}))), true},
        {"chords on 10 of its 19 strikes", "E-Piano", OffBeats(2, Join(Times(5, {dyad}), Times(9, {{64}}))), false},
        {"chords with 4 of 12 strikes among the hand's keys, its top key among them", "E-Piano", OffBeats(2, Join(Times(2, {{65, 67}}), Times(4, {above}))), false},
        {"chords with 3 of 12 strikes among the hand's keys", "E-Piano", OffBeats(2, Join(Times(1, {dyad, {65, 69}}), Times(4, {above}))), true},
        {"chords above the right hand", "E-Piano", OffBeats(2, Times(8, {above})), true},
        {"the right hand's chords doubled, with single notes of its own between them", "E-Piano",
         Join(Side(Accompaniment(2), true), OffBeats(2, Times(kBars * 4, {{65}}))), true},
        {"chords among the right hand's keys once the accompaniment has ended", "E-Piano",
         OffBeatChordsAmongTheRightHand(2, kBars * 4 * kDivision), true},
        {"chords among the left hand's keys", "E-Piano", OffBeats(2, Times(8, {{50, 53}})), false},
        {"chords below the left hand", "E-Piano", OffBeats(2, Times(8, {{41, 45}})), true},
        {"chords among the right hand's keys named as a melody", "Melody", OffBeatChordsAmongTheRightHand(2), true},
        {"chords among the right hand's keys named for a melodic keyboard", "Melodic Keys", OffBeatChordsAmongTheRightHand(2), false},
        {"chords among the right hand's keys named as a vocal", "Vocal", OffBeatChordsAmongTheRightHand(2), true},
        {"chords among the right hand's keys named as a lead", "Lead", OffBeatChordsAmongTheRightHand(2), false},
        {"thirds among the right hand's keys, their top moving on each strike over 5 keys", "Lead",
         TopsWith(2, {63, 64, 65, 66, 67, 66, 65, 64, 63, 64, 65, 66, 67, 66, 65}, 3), true},
        {"thirds among the right hand's keys, their top moving on each strike over 4 keys", "Lead",
         TopsWith(2, {64, 65, 66, 67, 66, 65, 64, 65, 66, 67, 66, 65, 64, 65, 66}, 3), false},
        {"thirds among the right hand's keys, their top moving on 8 of 14 steps over 5 keys", "Lead",
         TopsWith(2, {63, 63, 64, 64, 65, 65, 66, 66, 67, 67, 66, 66, 65, 64, 63}, 3), true},
        {"thirds among the right hand's keys, their top moving on 8 of 15 steps over 5 keys", "Lead",
         TopsWith(2, {63, 63, 64, 64, 65, 65, 66, 66, 67, 67, 66, 66, 65, 64, 63, 63}, 3), true},
        {"thirds among the right hand's keys, their top moving on 7 of 14 steps over 5 keys", "Lead",
         TopsWith(2, {63, 63, 64, 64, 65, 65, 66, 66, 67, 67, 66, 66, 65, 65, 64}, 3), true},
        {"thirds among the right hand's keys, their top moving on 5 of 14 steps over 5 keys", "Lead",
         TopsWith(2, {63, 63, 63, 64, 64, 64, 65, 65, 65, 66, 66, 66, 67, 67, 66}, 3), true},
        {"thirds among the right hand's keys, their top moving on 4 of 14 steps over 5 keys", "Lead",
         TopsWith(2, {63, 63, 63, 64, 64, 64, 65, 65, 65, 66, 66, 66, 67, 67, 67}, 3), false},
        {"a tune of repeated notes in thirds, its top moving on 10 of 23 steps", "Lead", TopsWith(2, kChorus, 3), true},
        {"a tune of repeated notes in sixths without a name", "", TopsWith(2, kChorus, 9), true},
        {"a tune of repeated notes in thirds named as a voice", "Voice", TopsWith(2, kChorus, 3), true},
        {"three-key chords among the right hand's keys, their top moving on each strike", "", Pad(2, 3), false},
        {"three-key chords named as voices", "Voices", Pad(2, 3), false},
        {"three-key chords named as a synth voice", "Synth Voice", Pad(2, 3), false},
        {"three-key chords named as a vox organ", "Vox Organ", Pad(2, 3), false},
        {"the same chords of two keys", "", Pad(2, 2), true},
        {"chords of two keys on 8 of 15", "", Join(OffBeats(2, Times(1, {{60, 67}, {60, 69}, {62, 70}, {62, 71}, {60, 67}, {59, 65}, {62, 71}, {60, 69}})),
                                             OffBeats(2, Times(1, {{60, 64, 67}, {60, 65, 69}, {62, 65, 70}, {62, 67, 71}, {60, 64, 67}, {59, 62, 65}, {62, 67, 71}}), 8 * kDivision)), true},
        {"chords of two keys on 7 of 14", "", Join(OffBeats(2, Times(1, {{60, 67}, {60, 69}, {62, 70}, {62, 71}, {60, 67}, {59, 65}, {62, 71}})),
                                             OffBeats(2, Times(1, {{60, 64, 67}, {60, 65, 69}, {62, 65, 70}, {62, 67, 71}, {60, 64, 67}, {59, 62, 65}, {62, 67, 71}}), 7 * kDivision)), false},
        {"a keyboard comping in voicings that change each half bar", "Keys", Comping(2), false},
        {"a keyboard without a name comping", "", Comping(2), false},
        {"a single-note tune named for a choir's sound", "Voice Oohs", RightLine(2, 72), false},
        {"a single-note tune named as backing vocals", "Backing Vocals", RightLine(2, 72), false},
        {"a single-note tune named as a vocal harmony", "Vocal Harmony", RightLine(2, 72), false},
        {"a single-note tune named as a voice pad", "Voice Pad", RightLine(2, 72), false},
        {"a second piano doubling the right hand an octave up", "Piano 2", Octave(Side(Accompaniment(2), true), 12), false},
        {"three-key chords above the right hand", "E-Piano", OffBeats(2, Times(8, {{68, 70, 72}})), false},
        {"three-key chords below the left hand", "E-Piano", OffBeats(2, Times(8, {{36, 40, 43}})), false},
        {"chords beyond the hand's reach on 4 of 8 strikes", "E-Piano", OffBeats(2, Join(Times(4, {{69, 73}}), Times(4, {{69, 72}}))), true},
        {"chords beyond the hand's reach on 5 of 8 strikes", "E-Piano", OffBeats(2, Join(Times(5, {{69, 73}}), Times(3, {{69, 72}}))), false},
        {"octaves among the left hand's keys, their top moving on each strike over 5 keys", "Lead",
         TopsWith(2, {53, 55, 57, 58, 59, 58, 57, 55, 53, 55, 57, 58, 59, 58, 57}, 12), false},
        {"octaves across middle C, each strike within a hand's reach", "Lead",
         TopsWith(2, {66, 67, 69, 71, 72, 71, 69, 67, 66, 67, 69, 71, 72, 71, 69}, 12), true},
        {"minor ninths across middle C, each strike beyond a hand's reach", "Lead",
         TopsWith(2, {66, 67, 69, 71, 72, 71, 69, 67, 66, 67, 69, 71, 72, 71, 69}, 13), false},
        {"chords above the right hand, the right hand's chords doubled on their beats", "E-Piano",
         Join(Side(Accompaniment(2), true), OffBeats(2, Times(8, {above}))), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(NX_SetMidiFile(U16(Write({{"Accompaniment", {{1, 0}}, Accompaniment(1)}, {c.name, {{2, 4}}, c.line}})).c_str(), 3, false, -1), 1);
        EXPECT_EQ(Shown(), (Staves{{"Accompaniment", 1}, {"Accompaniment", 4}}));
        EXPECT_EQ(ShownStrikes(), StrikesOf(c.joins ? Join(Accompaniment(1), c.line) : Accompaniment(1)));
    }
}

// An accompaniment of one track whose bass and chords take turns (a waltz, an oom-pah) holds both
// hands: under a melody it is split at middle C, the melody and the chords on the treble staff and
// the bass on the bass staff, no note under a two-octave line, and "Both" played as the page
// shows it (a bass quarter over an eighth rest drawn as a dotted quarter is held so) or as the
// file plays it scores 100 at every level.
TEST_F(PianoPartTest, AnAccompanimentOfBassAndChordsTakingTurnsIsTwoHands) {
    const Meter threeFour = {3, 2}, sixEight = {6, 3};
    const std::vector<int> chord = {60, 64, 67}, high = {64, 67, 72};
    const struct {
        const char* what;
        Meter meter;
        std::vector<Step> bar;
    } accompaniments[] = {
        {"a waltz in 3/4", threeFour, {{2, {48}}, {2, chord}, {2, chord}}},
        {"one bass note a bar under three-note chords in 3/4", threeFour, {{2, {36}}, {2, high}, {2, high}}},
        {"an oom-pah in 6/8", sixEight, {{2, {48}}, {1, chord}, {2, {43}}, {1, {62, 65, 71}}}},
        {"a waltz in 6/8", sixEight, {{1, {41}}, {1, {60, 65, 69}}, {1, {60, 65, 69}}, {1, {48}}, {1, chord}, {1, chord}}},
        {"one bass note a bar under three-note chords in 4/4", kFourFour, {{2, {43}}, {2, high}, {2, high}, {2, high}}},
    };
    const struct {
        std::string melody, accompaniment;
        Staves staves;
    } names[] = {
        {"Melody", "Accompaniment", {{"Melody", 1}, {"Accompaniment", 4}}},
        {"Tune", "Piano", {{"Tune", 1}, {"Piano", 4}}},
        {"RH Melody", "Accompaniment", {{"RH Melody", 1}, {"Accompaniment", 4}}},
    };
    for (const auto& a : accompaniments) {
        const std::vector<Note> accompaniment = EveryBar(1, a.meter, a.bar);
        const std::vector<Note> melody = TuneOnTheStrikes(0, accompaniment);
        const std::vector<Note> upper = Join(melody, Side(accompaniment, true)), lower = Side(accompaniment, false);
        for (const auto& n : names) {
            SCOPED_TRACE(std::string(a.what) + " under " + n.melody);
            const std::vector<Part> parts = {{n.melody, {{0, 0}}, melody}, {n.accompaniment, {{1, 0}}, accompaniment}};
            ASSERT_EQ(NX_SetMidiFile(U16(Write(parts, a.meter)).c_str(), 3, false, -1), 1);
            EXPECT_EQ(Shown(), n.staves);
            EXPECT_EQ(ShownStrikes(), StrikesOf(Join(upper, lower)));
            EXPECT_EQ(HandKeys(0), KeysOf(upper));
            EXPECT_EQ(HandKeys(1), KeysOf(lower));
            EXPECT_EQ(TwoOctaveLines(), 0);

            std::vector<HeldNote> file;
            for (const Note& note : Join(upper, lower)) file.push_back({note.tick, note.length, note.key});
            const std::vector<Played> played[] = {OnOneKeyboard(PageNotes(*E().Staff()), kDivision),
                                                  OnOneKeyboard(file, kDivision)};
            const int endMs = testsupport::TickToMs(kBars * a.meter.BarTicks(), kDivision, kUsPerQuarter);
            for (const int level : {kEasyUnit, kMediumUnit, kHardUnit}) {
                for (int asTheFile = 0; asTheFile < 2; ++asTheFile) {
                    SCOPED_TRACE("level " + std::to_string(level) +
                                 (asTheFile ? ", as the file plays" : ", as the page shows"));
                    const RunResult run =
                        RunFile(Write(parts, a.meter), endMs, kBothHands, played[asTheFile], false, level);
                    EXPECT_FLOAT_EQ(run.score, 100) << run.notes;
                    EXPECT_EQ(run.counts[0], static_cast<int>(upper.size() + lower.size()));
                    EXPECT_EQ(run.counts[1], run.counts[0]);
                }
            }
        }
    }
}

// One piano track whose two sides never strike together, on each side of each threshold: chords
// on one side on more than half of its strikes and at least 4 times, the other side on at least
// 15% of the track's strikes, its keys on average a fifth or more from middle C.
TEST_F(PianoPartTest, OnlyChordsTakingTurnsWithNotesWellAwayAreTwoHands) {
    const std::vector<int> chord = {60, 64, 67}, low = {48, 52, 55};
    // Each bass strike followed by chords.
    const auto turns = [](const std::vector<int>& bass, const std::vector<std::vector<int>>& chords, size_t each) {
        std::vector<Step> steps;
        for (size_t i = 0, k = 0; i < bass.size(); ++i) {
            steps.push_back({1, {bass[i]}});
            for (size_t j = 0; j < each && k < chords.size(); ++j) steps.push_back({1, chords[k++]});
        }
        return steps;
    };
    std::vector<Step> line;
    for (int key : {48, 52, 55, 57, 59, 60, 62, 64, 65, 67, 72, 67, 65, 64, 62, 60, 59, 57, 55, 52}) line.push_back({1, {key}});
    const struct {
        const char* what;
        std::vector<Step> steps;
        bool split;
    } cases[] = {
        {"chords 4 times", turns({48, 43, 48, 43}, Times(4, {chord}), 1), true},
        {"chords 3 times", turns({48, 43, 48, 43}, Times(3, {chord}), 1), false},
        {"chords on 4 of 7 strikes of their side", turns({48, 43, 48, 43}, Join(Times(4, {chord}), Times(3, {{72}})), 2), true},
        {"chords on 4 of 8 strikes of their side", turns({48, 43, 48, 43}, Join(Times(4, {chord}), Times(4, {{72}})), 2), false},
        {"bass on 3 of 20 strikes", turns({48, 43, 48}, Times(17, {chord}), 6), true},
        {"bass on 3 of 21 strikes", turns({48, 43, 48}, Times(18, {chord}), 6), false},
        {"bass a fifth under middle C on average", turns({53, 53, 52, 54}, Times(8, {chord}), 2), true},
        {"bass less than a fifth under middle C on average", turns({54, 54, 53, 55}, Times(8, {chord}), 2), false},
        {"chords under notes a fifth over middle C on average", turns({67, 67, 66, 68}, Times(8, {low}), 2), true},
        {"chords under notes less than a fifth over middle C on average", turns({66, 66, 65, 67}, Times(8, {low}), 2), false},
        {"a line of single notes crossing middle C", line, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(NX_SetMidiFile(U16(Write({{"Piano", {{0, 0}}, Steps(0, c.steps)}})).c_str(), 3, false, -1), 1);
        if (c.split) EXPECT_EQ(Shown(), (Staves{{"Piano", 1}, {"Piano", 4}}));
        else EXPECT_EQ(Shown().size(), 1u);
    }
}

// Every note track on its own staff: a brace joins only the piano's two hands, never a bass
// guitar whose name says "Bass" to the piano's right hand beside it.
TEST_F(PianoPartTest, OnlyThePianosHandsAreBracedAmongEveryTrack) {
    const std::vector<Part> parts = {{"Bass", {{2, 33}}, LeftLine(2)},
                                     {"Piano RH RH", {{4, 0}}, RightLine(4, 72)},
                                     {"Piano RH LH", {{4, 0}}, RightLine(4, 60)},
                                     {"Piano LH", {{5, 0}}, LeftLine(5)}};
    ASSERT_EQ(NX_SetMidiFile(U16(Write(parts)).c_str(), 3, false, -1), 1);
    ASSERT_TRUE(NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, false));
    // Each of the file's tracks once: the joined right hand is the piano staves' alone.
    EXPECT_EQ(Shown(), (Staves{{"Bass", 4}, {"Piano RH RH", 1}, {"Piano RH LH", 1}, {"Piano LH", 4}}));
    EXPECT_EQ(notarix::Engine()->Staff()->staffJoins.bracedPairs, std::vector<int>{});

    // A piano part of two tracks side by side is braced.
    const std::vector<Part> band = {{"Bass", {{2, 33}}, LeftLine(2)},
                                    {"Piano RH", {{4, 0}}, RightLine(4, 72)},
                                    {"Piano LH", {{5, 0}}, LeftLine(5)}};
    ASSERT_EQ(NX_SetMidiFile(U16(Write(band)).c_str(), 3, false, -1), 1);
    ASSERT_EQ(notarix::Engine()->AppliedViewMode(), NX_VIEW_NOTE_TRACKS);  // the view mode outlives a load
    EXPECT_EQ(notarix::Engine()->Staff()->staffJoins.bracedPairs, std::vector<int>{1});
}

}  // namespace
