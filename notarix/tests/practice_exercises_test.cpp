// Single-line exercises of a beginners' book (scales, intervals, slow tunes) played flawlessly at
// several tempos, in every practice mode and level: every key struck on time, or a little late,
// and held to its written end, also where the file lets it go early.
#include <algorithm>
#include <array>
#include <fstream>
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
    static constexpr int kUnitsPerEighth = 4;

    // The exercise in quarters of eighths, every note of the file sounding percent of its value.
    static MeterSong InFile(const MeterSong& song, int percent) {
        MeterSong out = song;
        out.unitsPerEighth = kUnitsPerEighth;
        for (MeterNote& n : out.right) {
            n.start *= kUnitsPerEighth;
            n.length = n.length * kUnitsPerEighth * percent / 100;
        }
        return out;
    }

    // Each note pressed lateMs after its time and let go at its written end (lateMs after it),
    // a key struck again let go a millisecond before, as a pianist playing along does.
    static std::vector<Played> Take(const MeterSong& song, int division, int usPerQuarter, int lateMs) {
        const int unit = division / 2;
        const auto ms = [&](int eighths) { return testsupport::TickToMs(eighths * unit, division, usPerQuarter); };
        std::vector<Played> list;
        for (size_t i = 0; i < song.right.size(); ++i) {
            const MeterNote& n = song.right[i];
            int end = ms(n.start + n.length);
            for (size_t j = i + 1; j < song.right.size(); ++j)
                if (song.right[j].key == n.key) {
                    end = std::min(end, ms(song.right[j].start) - 1);
                    break;
                }
            list.push_back({ms(n.start) + lateMs, true, n.key});
            list.push_back({end + lateMs, false, n.key});
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const Played& a, const Played& b) { return std::tie(a.ms, a.on) < std::tie(b.ms, b.on); });
        return list;
    }

    RunResult RunAt(const MeterSong& song, int percent, int division, int bpm, int editMode, int level, int lateMs) {
        const int usPerQuarter = 60000000 / bpm;
        const std::string path = testsupport::TempPath("exercise") + ".mid";
        {
            const testsupport::Bytes bytes = testsupport::BuildMeterSong(InFile(song, percent), division, usPerQuarter);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        const int endMs = testsupport::TickToMs(int64_t{song.lengthEighths} * division / 2, division, usPerQuarter);
        return RunFile(path, endMs, editMode, Take(song, division, usPerQuarter, lateMs), false, level);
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

}  // namespace
