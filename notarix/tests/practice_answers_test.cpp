// Which song notes a press answers: the right key played out of time plays its note in the wrong
// rhythm, a press answers one note of its key however many repeats it sounds over, a key the two
// staves strike together is one press, and a key held until the song strikes it again is held
// as written.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "practice_run.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

class PracticeAnswersTest : public PracticeRunTest {};
class PracticeAnswersLevelTest : public LevelRunTest {};
INSTANTIATE_TEST_SUITE_P(Levels, PracticeAnswersLevelTest, ::testing::Values(kEasyUnit, kMediumUnit), LevelName);

constexpr int kDivision = 480;

MeterSong Named(const std::string& name) {
    for (const MeterSong& song : testsupport::PracticeMeterSongs())
        if (song.name == name) return song;
    ADD_FAILURE() << "no song " << name;
    return {};
}

// `count` notes of one key in the right hand, each `length` units long, over whole notes.
MeterSong RepeatedKey(int unitsPerEighth, int count, int length) {
    MeterSong s{"repeats of one key", 4, 2};
    s.unitsPerEighth = unitsPerEighth;
    for (int i = 0; i < count; ++i) s.right.push_back({length * i, length, 72});
    const int bar = 8 * unitsPerEighth;
    const int bars = (length * count + bar - 1) / bar;
    for (int b = 0; b < bars; ++b) s.left.push_back({bar * b, bar, 48});
    s.lengthEighths = bars * 8;
    return s;
}

// Right keys played out of time: beyond the level's tolerance every note is wrong rhythm (none
// wrong pitch, none missed); within it, correct. At 115 beats a minute Easy's tolerance (an
// eighth) is 261 ms, Medium's (a 16th) 130 ms.
TEST_F(PracticeAnswersTest, RightKeysOutOfTimeAreWrongRhythm) {
    struct Case {
        const char* name;
        MeterSong song;
        int editMode;
        int level;
        int lateMs;
        bool inTime;
        int heldPercent = 100;
    };
    const MeterSong waltz = Named("3/4 pickup, three quarters");
    const MeterSong quarters = RepeatedKey(1, 16, 2);
    // A scale of 16ths: played 150 ms late each press comes after its note has ended.
    MeterSong scale{"a scale of 16ths", 4, 2};
    scale.unitsPerEighth = 2;
    for (int i = 0; i < 16; ++i) scale.right.push_back({i, 1, 60 + i});
    scale.left = {{0, 16, 48}};
    scale.lengthEighths = 8;
    const Case cases[] = {
        {"waltz, right hand, Easy, 300 ms late", waltz, kRightHand, kEasyUnit, 300, false},
        {"waltz, both, Easy, 300 ms late", waltz, kBothHands, kEasyUnit, 300, false},
        {"waltz, right hand, Medium, 150 ms late", waltz, kRightHand, kMediumUnit, 150, false},
        {"waltz, right hand, Medium, 150 ms early", waltz, kRightHand, kMediumUnit, -150, false},
        {"repeated quarters, Medium, 150 ms late", quarters, kRightHand, kMediumUnit, 150, false},
        {"repeated quarters, Medium, 150 ms early", quarters, kRightHand, kMediumUnit, -150, false},
        // Released early each press is lengthened to the next: it still plays its own note.
        {"repeated quarters, Medium, 150 ms early, released early", quarters, kRightHand, kMediumUnit, -150, false, 80},
        {"a scale of 16ths, Medium, 150 ms late", scale, kRightHand, kMediumUnit, 150, false},
        {"repeated quarters, Easy, 200 ms late", quarters, kRightHand, kEasyUnit, 200, true},
        {"waltz, both, Medium, 100 ms late", waltz, kBothHands, kMediumUnit, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool both = c.editMode == kBothHands;
        // Played early, the first note would come before the song starts.
        MeterSong song = c.song;
        if (c.lateMs < 0)
            for (auto* hand : {&song.right, &song.left})
                for (MeterNote& n : *hand) n.start += 8 * song.unitsPerEighth;
        if (c.lateMs < 0) song.lengthEighths += 8;
        const RunResult r =
            Run(song, kDivision, c.editMode, Performance(song, kDivision, true, both, c.lateMs, c.heldPercent), false, c.level);
        const int n = NoteCount(song, true, both);
        EXPECT_EQ(r.counts, (c.inTime ? std::array<int, 4>{n, n, 0, 0} : std::array<int, 4>{n, 0, 0, n})) << r.notes;
        EXPECT_EQ(MissedMarks("NewMelodyTrack"), 0) << r.notes;
        EXPECT_GT(r.pageItems, 0);
    }
}

// Every key a semitone too high: a wrong key on time for its note, not the next note played early.
TEST_P(PracticeAnswersLevelTest, KeysASemitoneHighAreWrongPitch) {
    MeterSong song{"a chromatic line of quarters", 4, 2};
    song.unitsPerEighth = 1;
    for (int i = 0; i < 8; ++i) song.right.push_back({2 * i, 2, 60 + i});
    song.left = {{0, 8, 48}, {8, 8, 48}};
    song.lengthEighths = 16;
    std::vector<Played> sharp = Performance(song, kDivision, true, false, 0, 100);
    for (Played& p : sharp) ++p.key;
    const RunResult r = Run(song, kDivision, kRightHand, sharp);
    EXPECT_EQ(r.counts, (std::array<int, 4>{8, 0, 8, 0})) << r.notes;
}

// Repeats of one key with every other one left out: each left-out note has its missed mark where
// it stands, each press is a hit at its own note.
TEST_P(PracticeAnswersLevelTest, EveryRepeatLeftOutIsMarkedMissed) {
    for (int unitsPerEighth : {2, 1}) {
        SCOPED_TRACE(unitsPerEighth == 2 ? "16ths" : "8ths");
        const MeterSong full = RepeatedKey(unitsPerEighth, 16, 1);
        MeterSong played = full;
        played.right.clear();
        std::set<std::pair<int, int>> kept, leftOut;
        const int unit = testsupport::UnitTicks(full, kDivision);
        for (size_t i = 0; i < full.right.size(); ++i) {
            const MeterNote& n = full.right[i];
            (i % 2 == 0 ? kept : leftOut).insert({n.start * unit, n.key});
            if (i % 2 == 0) played.right.push_back(n);
        }
        const RunResult r = Run(full, kDivision, kRightHand, Performance(played, kDivision, true, false, 0, 100));
        EXPECT_EQ(r.counts, (std::array<int, 4>{16, 8, 8, 0})) << r.notes;
        ScopedLock lock(&E().ManagerLock());
        std::set<std::pair<int, int>> missed, hits;
        for (const auto& note : E().Staff()->tracks[EngineTrackNamed("NewMelodyTrack")]->notes) {
            if (note->matchResult == kMatchMissed) missed.insert({note->tick, note->key});
            if (note->matchResult == kMatchHit) hits.insert({note->tick, note->key});
        }
        EXPECT_EQ(missed, leftOut) << r.notes;
        EXPECT_EQ(hits, kept) << r.notes;
    }
}

// A note left out under the note after it (legato) is marked missed before that note, played
// late within the tolerance, is recorded; closing the run does not match the missed mark again.
TEST_P(PracticeAnswersLevelTest, AMissedMarkStaysMissedWhenTheRunCloses) {
    MeterSong song{"legato, the first note left out", 4, 2};
    song.unitsPerEighth = 24;                 // units of a 48th of a beat
    song.right = {{0, 49, 72}, {48, 48, 74}};  // the first note sounds a little into the second
    song.left = {{0, 192, 48}};
    song.lengthEighths = 8;
    MeterSong played = song;
    played.right = {song.right[1]};
    // 58 ms late: past the missed mark's lag behind the first note's end, and quantized onto the
    // second note's start at both levels.
    const RunResult r = Run(song, kDivision, kRightHand, Performance(played, kDivision, true, false, 58, 100));
    EXPECT_EQ(r.counts, (std::array<int, 4>{2, 1, 1, 0})) << r.notes;
    EXPECT_EQ(MissedMarks("NewMelodyTrack"), 1) << r.notes;
}

// Middle C on each bar's first beat in both staves, a quarter above and a half below.
MeterSong Unisons() {
    MeterSong s{"unisons of the two staves", 4, 2};
    s.rightName = "Piano RH";
    s.leftName = "Piano LH";
    for (int bar = 0; bar < 4; ++bar) {
        const int at = 8 * bar;
        const int melody[] = {60, 64, 67, 64};
        for (int i = 0; i < 4; ++i) s.right.push_back({at + 2 * i, 2, melody[i]});
        s.left.push_back({at, 4, 60});
        s.left.push_back({at + 4, 4, 48});
    }
    s.lengthEighths = 32;
    return s;
}

// One press answers every note of its key that the practised staves strike at one moment, held
// as long as any of them.
TEST_P(PracticeAnswersLevelTest, OnePressAnswersAKeyTheStavesStrikeTogether) {
    const MeterSong song = Unisons();
    {
        SCOPED_TRACE("both, played on one keyboard");
        const RunResult r = Run(song, kDivision, kBothHands, OneKeyboard(Performance(song, kDivision, true, true, 0, 100)));
        const int n = NoteCount(song, true, true);
        EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
        EXPECT_FLOAT_EQ(r.score, 100.0f);
        EXPECT_EQ(MissedMarks("NewMelodyTrack") + MissedMarks("NewObligatoTrack"), 0) << r.notes;
    }
    {
        SCOPED_TRACE("right hand");
        const RunResult r = Run(song, kDivision, kRightHand, OneKeyboard(Performance(song, kDivision, true, false, 0, 100)));
        const int n = NoteCount(song, true, false);
        EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
    }
    {
        SCOPED_TRACE("both, the unisons left out");
        std::vector<Played> played;
        for (const Played& p : OneKeyboard(Performance(song, kDivision, true, true, 0, 100)))
            if (p.key != 60) played.push_back(p);
        const RunResult r = Run(song, kDivision, kBothHands, played);
        const int n = NoteCount(song, true, true);
        EXPECT_EQ(r.counts, (std::array<int, 4>{n, n - 8, 8, 0})) << r.notes;
        EXPECT_EQ(MissedMarks("NewMelodyTrack"), 4) << r.notes;
        EXPECT_EQ(MissedMarks("NewObligatoTrack"), 4) << r.notes;
    }
}

// A staff that holds a key twice at one moment (a file doubles the melody's first beats on a
// second channel): one press answers both notes.
TEST_P(PracticeAnswersLevelTest, OnePressAnswersADoubledNote) {
    constexpr int kQuarter = kDivision;
    constexpr int kNotes = 16;
    testsupport::SmfBuilder b;
    b.Division(kDivision);
    b.Track().Tempo(0, kUsPerQuarter).TimeSignature(0, 4, 2).EndOfTrack();
    auto& right = b.Track().Name("Right Hand");
    const int melody[] = {72, 74, 76, 77};
    for (int i = 0; i < kNotes; ++i) {
        const int key = melody[i % 4];
        right.NoteOn(0, 0, key, 90);
        if (i % 4 == 0) right.NoteOn(0, 1, key, 90);
        right.NoteOff(kQuarter, 0, key);
        if (i % 4 == 0) right.NoteOff(0, 1, key);
    }
    right.EndOfTrack();
    auto& left = b.Track().Name("Left Hand");
    for (int bar = 0; bar < kNotes / 4; ++bar) left.NoteOn(0, 2, 48, 90).NoteOff(4 * kQuarter, 2, 48);
    left.EndOfTrack();
    const std::string path = testsupport::TempPath("doubled") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(path, b.Build()));
    std::vector<Played> played;
    for (int i = 0; i < kNotes; ++i) {
        played.push_back({testsupport::TickToMs(i * kQuarter, kDivision, kUsPerQuarter), true, melody[i % 4]});
        played.push_back({testsupport::TickToMs((i + 1) * kQuarter, kDivision, kUsPerQuarter), false, melody[i % 4]});
    }
    std::stable_sort(played.begin(), played.end(),
                     [](const Played& a, const Played& x) { return std::tie(a.ms, a.on) < std::tie(x.ms, x.on); });
    const RunResult r =
        RunFile(path, testsupport::TickToMs(kNotes * kQuarter, kDivision, kUsPerQuarter), kRightHand, played);
    ASSERT_EQ(r.counts[0], kNotes + kNotes / 4) << r.notes;
    EXPECT_EQ(r.counts, (std::array<int, 4>{kNotes + kNotes / 4, kNotes + kNotes / 4, 0, 0})) << r.notes;
    EXPECT_EQ(MissedMarks("NewMelodyTrack"), 0) << r.notes;
}

// A key one voice holds while another strikes it again: C5 held over a bar in the upper staff and
// struck again on its third beat; middle C held in the lower staff and struck by the upper one.
MeterSong HeldAndStruckAgain() {
    MeterSong s{"a held key struck again", 4, 2};
    for (int bar = 0; bar < 4; ++bar) {
        const int at = 8 * bar;
        s.right.push_back({at, 8, 72});
        s.right.push_back({at, 2, 76});
        s.right.push_back({at + 2, 2, 77});
        s.right.push_back({at + 4, 4, 72});
        s.right.push_back({at + 6, 2, bar % 2 == 0 ? 60 : 79});
        s.left.push_back({at, 8, bar % 2 == 0 ? 60 : 48});
    }
    s.lengthEighths = 32;
    return s;
}

// Held until the song strikes it again, the held note is correct, as is the strike.
TEST_P(PracticeAnswersLevelTest, AKeyHeldUntilTheSongStrikesItAgainIsCorrect) {
    const MeterSong song = HeldAndStruckAgain();
    for (int mode : {kRightHand, kBothHands}) {
        const bool both = mode == kBothHands;
        SCOPED_TRACE(both ? "both" : "right hand");
        const RunResult r = Run(song, kDivision, mode, OneKeyboard(Performance(song, kDivision, true, both, 0, 100)));
        const int n = NoteCount(song, true, both);
        EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
        EXPECT_FLOAT_EQ(r.score, 100.0f);
    }
}

}  // namespace
