// Single-line exercises of a beginners' book (scales, intervals, slow tunes) played flawlessly at
// several tempos, in every practice mode and level: every key struck on time, or a little late,
// and held to its written end, also where the file lets it go early.
#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "practice_run.h"

namespace {

// A line of equal notes, each `each` eighths, then a last note and a rest of `rest` eighths.
MeterSong Steps(const std::string& name, int numerator, const std::vector<int>& keys, int each, MeterNote last,
                int rest = 0) {
    MeterSong s{name, numerator, 2};
    int at = 0;
    for (int key : keys) {
        s.right.push_back({at, each, key});
        at += each;
    }
    last.start = at;
    s.right.push_back(last);
    s.lengthEighths = at + last.length + rest;
    return s;
}

// The exercises, in eighths: the tune in the right hand, the left hand empty.
std::vector<MeterSong> Exercises() {
    std::vector<MeterSong> songs;
    songs.push_back(Steps("scale up and down in quarters", 4,
                          {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62}, 2, {0, 4, 60}, 4));
    songs.push_back(Steps("scale up and down in eighths", 4,
                          {60, 62, 64, 65, 67, 69, 71, 72, 72, 71, 69, 67, 65, 64, 62, 60}, 1, {0, 8, 60}));
    songs.push_back(Steps("thirds in half notes", 4, {60, 64, 62, 65, 64, 67, 65, 69, 67, 71, 69, 72}, 4, {0, 8, 72}));
    songs.push_back(
        Steps("fifths and octaves in quarters", 3, {60, 67, 72, 67, 62, 69, 74, 69, 64, 71, 76, 71}, 2, {0, 6, 60}));
    {
        MeterSong s{"slow tune with a dotted quarter", 4, 2};
        s.right = {{0, 2, 64},  {2, 2, 64},  {4, 2, 65},  {6, 2, 67},  {8, 2, 67},  {10, 2, 65},
                   {12, 2, 64}, {14, 2, 62}, {16, 2, 60}, {18, 2, 60}, {20, 2, 62}, {22, 2, 64},
                   {24, 3, 64}, {27, 1, 62}, {28, 4, 62}, {32, 8, 60}};
        s.lengthEighths = 40;
        songs.push_back(s);
    }
    {
        MeterSong s{"slow waltz with rests", 3, 2};
        s.right = {{0, 4, 67}, {4, 2, 64}, {6, 2, 65}, {10, 2, 62}, {12, 4, 64}, {16, 2, 60},
                   {18, 6, 67}, {24, 2, 65}, {28, 2, 64}, {30, 6, 60}};
        s.lengthEighths = 36;
        songs.push_back(s);
    }
    return songs;
}

class PracticeExercisesTest : public PracticeRunTest {
protected:
    // The tick of an eighth count at the division, as the file writes it (an odd division has
    // eighths of a half tick).
    static int Tick(int eighths, int division) { return eighths * division / 2; }

    // The exercise in ticks, every note of the file sounding percent of its value.
    static MeterSong InFile(const MeterSong& song, int division, int percent) {
        MeterSong out = song;
        out.unitsPerEighth = division / 2;  // a unit of one tick
        for (auto* hand : {&out.right, &out.left})
            for (MeterNote& n : *hand) {
                const int start = Tick(n.start, division);
                n.length = (Tick(n.start + n.length, division) - start) * percent / 100;
                n.start = start;
            }
        return out;
    }

    // The exercise two octaves lower in the left hand, the right hand empty.
    static MeterSong InLeftHand(const MeterSong& song) {
        MeterSong out = song;
        out.name += ", in the left hand";
        out.left = song.right;
        out.right.clear();
        for (MeterNote& n : out.left) n.key -= 24;
        return out;
    }

    struct Playing {
        int lateMs = 0;          // every press this late, and its release too
        int earlyReleaseMs = 0;  // every key let go this much before its written end
        std::set<size_t> skipped{};  // the exercise's notes left out, by index
    };

    // Each note pressed lateMs after its time and let go at its written end (lateMs after it),
    // a key struck again let go a millisecond before, as a pianist playing along does.
    static std::vector<Played> Take(const MeterSong& song, int division, int usPerQuarter, const Playing& playing) {
        const auto ms = [&](int eighths) {
            return testsupport::TickToMs(Tick(eighths, division), division, usPerQuarter);
        };
        const std::vector<MeterNote>& line = song.right.empty() ? song.left : song.right;
        std::vector<Played> list;
        for (size_t i = 0; i < line.size(); ++i) {
            if (playing.skipped.count(i) != 0) continue;
            const MeterNote& n = line[i];
            int end = ms(n.start + n.length) - playing.earlyReleaseMs;
            for (size_t j = i + 1; j < line.size(); ++j)
                if (line[j].key == n.key) {
                    end = std::min(end, ms(line[j].start) - 1);
                    break;
                }
            list.push_back({ms(n.start) + playing.lateMs, true, n.key});
            list.push_back({end + playing.lateMs, false, n.key});
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const Played& a, const Played& b) { return std::tie(a.ms, a.on) < std::tie(b.ms, b.on); });
        return list;
    }

    RunResult RunAt(const MeterSong& song, int percent, int division, int bpm, int editMode, int level,
                    const Playing& playing) {
        const int usPerQuarter = 60000000 / bpm;
        const std::string path = testsupport::TempPath("exercise") + ".mid";
        {
            const testsupport::Bytes bytes =
                testsupport::BuildMeterSong(InFile(song, division, percent), division, usPerQuarter);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        const int endMs = testsupport::TickToMs(int64_t{song.lengthEighths} * division / 2, division, usPerQuarter);
        return RunFile(path, endMs, editMode, Take(song, division, usPerQuarter, playing), false, level);
    }

    RunResult RunAt(const MeterSong& song, int percent, int division, int bpm, int editMode, int level, int lateMs) {
        return RunAt(song, percent, division, bpm, editMode, level, Playing{lateMs});
    }
};

struct Case {
    int level;
    int lateMs;  // within the level's match tolerance at the tempos below
};

constexpr Case kCases[] = {{kEasyUnit, 0},  {kEasyUnit, 40},   {kEasyUnit, 150},
                           {kMediumUnit, 0}, {kMediumUnit, 40}, {kHardUnit, 0}};

std::string Name(const MeterSong& song, int bpm, int division, int editMode, const Case& c) {
    return song.name + ", " + std::to_string(bpm) + " a minute, division " + std::to_string(division) +
           (editMode == kRightHand ? ", Right Hand" : ", Both") + ", level " + std::to_string(c.level) + ", " +
           std::to_string(c.lateMs) + " ms late";
}

// Every note correct, none of wrong rhythm.
TEST_F(PracticeExercisesTest, AFlawlessTakeScores100InEveryModeAndLevel) {
    const std::pair<int, int> tempos[] = {{60, 480}, {100, 96}, {100, 480}};
    for (const MeterSong& song : Exercises())
        for (const auto& [bpm, division] : tempos)
            for (int editMode : {kRightHand, kBothHands})
                for (const Case& c : kCases) {
                    SCOPED_TRACE(Name(song, bpm, division, editMode, c));
                    const RunResult r = RunAt(song, 100, division, bpm, editMode, c.level, c.lateMs);
                    const int n = static_cast<int>(song.right.size());
                    EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
                    EXPECT_FLOAT_EQ(r.score, 100.0f);
                }
}

// A file that lets every key go early (at 90 % of its value) writes the full values; a key held
// to the written end is right, as one let go with the file.
TEST_F(PracticeExercisesTest, AKeyHeldToItsWrittenEndIsRightWhereTheFileLetsGoEarly) {
    for (const MeterSong& song : Exercises())
        for (int editMode : {kRightHand, kBothHands})
            for (int level : {kEasyUnit, kMediumUnit, kHardUnit}) {
                const Case c{level, 0};
                SCOPED_TRACE(Name(song, 100, 480, editMode, c) + ", the file at 90 %");
                const RunResult r = RunAt(song, 90, 480, 100, editMode, level, 0);
                const int n = static_cast<int>(song.right.size());
                EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
            }
}

// Every key held to its written end, or let go 30 ms before it: the exercise in either hand,
// in every practice mode and level, scores 100.
TEST_F(PracticeExercisesTest, KeysHeldToTheirEndOrLetGoJustBeforeScore100InEveryModeAndLevel) {
    for (const MeterSong& exercise : Exercises())
        for (const MeterSong& song : {exercise, InLeftHand(exercise)})
            for (int editMode : {kRightHand, kBothHands}) {
                if (song.right.empty() && editMode == kRightHand) continue;
                for (int level : {kEasyUnit, kMediumUnit, kHardUnit})
                    for (int earlyReleaseMs : {0, 30}) {
                        SCOPED_TRACE(Name(song, 100, 480, editMode, {level, 0}) + ", let go " +
                                     std::to_string(earlyReleaseMs) + " ms early");
                        const RunResult r = RunAt(song, 100, 480, 100, editMode, level, Playing{0, earlyReleaseMs});
                        const int n = static_cast<int>(song.right.size() + song.left.size());
                        EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
                        EXPECT_FLOAT_EQ(r.score, 100.0f);
                    }
            }
}

// A line whose first notes are repeated eighths.
MeterSong RepeatsFromTheStart() {
    return Steps("repeated eighths from the start", 4, {64, 64, 62, 62, 60, 60, 62, 62}, 1, {0, 8, 64});
}

// Eighths of one key played steadily 150 ms late at Easy: from 132 beats a minute on each press
// comes nearer the key's next note than its own, and still answers its own.
TEST_F(PracticeExercisesTest, ASteadilyLateTakeAnswersRepeatedEighthsInOrder) {
    const MeterSong songs[] = {Exercises()[1], RepeatsFromTheStart()};
    for (const MeterSong& song : songs)
        for (int bpm : {132, 138, 144})
            for (int division : {333, 480})
                for (int editMode : {kRightHand, kBothHands}) {
                    SCOPED_TRACE(Name(song, bpm, division, editMode, {kEasyUnit, 150}));
                    const RunResult r = RunAt(song, 100, division, bpm, editMode, kEasyUnit, 150);
                    const int n = static_cast<int>(song.right.size());
                    EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
                    EXPECT_FLOAT_EQ(r.score, 100.0f);
                }
}

// The same take with one repeat left out loses exactly that note: the missed mark stands at it.
TEST_F(PracticeExercisesTest, ALateTakeThatLeavesOutARepeatMissesThatRepeat) {
    const struct {
        MeterSong song;
        size_t skipped;
    } cases[] = {{RepeatsFromTheStart(), 0}, {RepeatsFromTheStart(), 1}, {RepeatsFromTheStart(), 3},
                 {Exercises()[1], 7}, {Exercises()[1], 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song.name + ", note " + std::to_string(c.skipped) + " left out");
        const RunResult r = RunAt(c.song, 100, 480, 144, kRightHand, kEasyUnit, Playing{150, 0, {c.skipped}});
        const int n = static_cast<int>(c.song.right.size());
        EXPECT_EQ(r.counts, (std::array<int, 4>{n, n - 1, 1, 0})) << r.notes;
        ScopedLock lock(&E().ManagerLock());
        std::vector<int> missed;
        for (const auto& note : E().Staff()->tracks[EngineTrackNamed("NewMelodyTrack")]->notes)
            if (note->matchResult == kMatchMissed) missed.push_back(note->tick);
        EXPECT_EQ(missed, std::vector<int>{Tick(c.song.right[c.skipped].start, 480)}) << r.notes;
    }
}

}  // namespace
