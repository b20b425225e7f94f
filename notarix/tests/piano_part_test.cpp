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

std::vector<Note> Join(std::vector<Note> a, const std::vector<Note>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

testsupport::Bytes BuildBand(const std::vector<Part>& parts) {
    testsupport::SmfBuilder b;
    b.Division(kDivision);
    b.Track().Name("Band").Tempo(0, kUsPerQuarter).TimeSignature(0, 4, 2).EndOfTrack(kBars * 4 * kDivision);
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

Strikes StrikesOf(const std::vector<Note>& notes) {
    Strikes strikes;
    for (const Note& n : notes) strikes.emplace(n.tick, n.key);
    return strikes;
}

class PianoPartTest : public PracticeRunTest {
protected:
    std::string Write(const std::vector<Part>& parts) {
        const std::string path = testsupport::TempPath("piano_part") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(path, BuildBand(parts)));
        return path;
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
        {"a second keyboard striking among the left hand of a piano of both hands is another player's",
         {{"Piano", {{0, 0}}, Chords(0)}, {"E-Piano", {{1, 4}}, LineAmongTheLeftHand(1)}},
         {{"Piano", 1}, {"Piano", 4}},
         Side(Chords(0), true),
         Side(Chords(0), false)},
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
