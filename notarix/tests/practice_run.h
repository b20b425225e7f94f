// A whole practice run as the program makes it, for tests: a song written to a file, its notes
// played at chosen times through the live note input, the run saved and reloaded, and scored.
#ifndef NOTARIX_TESTS_PRACTICE_RUN_H
#define NOTARIX_TESTS_PRACTICE_RUN_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine/written_lengths.h"
#include "engine_fixture.h"
#include "engine_track_named.h"
#include "page_records.h"
#include "score/score_track.h"
#include "tests/support/meter_songs.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::MeterNote;
using testsupport::MeterSong;

constexpr int kUsPerQuarter = 521739;  // about 115 beats a minute
constexpr int kEasyUnit = 8;           // the level every program start applies
constexpr int kMediumUnit = 16;
constexpr int kHardUnit = 32;
constexpr int kLevelUnit = kEasyUnit;  // a run's level unless the test chooses one
constexpr int kRightHand = 1;          // edit mode of practice mode 10
constexpr int kBothHands = 7;          // edit mode of practice mode 21

struct Played {
    int ms;
    bool on;
    int key;
};

// A note as a player reads it: start and length in ticks, key.
struct HeldNote {
    int tick, length, key;
};

struct RunResult {
    float score = 0;
    std::array<int, 4> counts{};  // total, correct, wrong pitch, wrong rhythm
    std::string notes;            // the record tracks' notes, for the failure message
    int pageItems = 0;            // drawing records of the result's first page
    std::vector<NoteItem> page;   // those records
    std::vector<int> clefs;       // the result's shown staves, top to bottom
    std::string songPath;
};

// The clefs of the shown staves, top to bottom.
inline std::vector<int> ShownClefs() {
    std::vector<int> clefs;
    char name[64];
    for (int i = 0; NX_GetShownStaff(i, name, sizeof name) >= 0; ++i) clefs.push_back(NX_GetShownStaff(i, name, sizeof name));
    return clefs;
}

class PracticeRunTest : public MeasuredEngineTest {
public:
    // The level of a run that names none.
    int level_ = kLevelUnit;
    // The key shift set after every open, of the song and of the saved run, as the program sets it.
    int keyShift_ = 0;

    CNotarix& E() { return *notarix::Engine(); }

    // The notes of the hands, each pressed lateMs after its time and held for heldPercent of it.
    static std::vector<Played> Performance(const MeterSong& song, int division, bool right, bool left, int lateMs,
                                           int heldPercent) {
        std::vector<Played> list;
        const int unit = testsupport::UnitTicks(song, division);
        auto add = [&](const std::vector<MeterNote>& notes) {
            for (const MeterNote& n : notes) {
                const int start = testsupport::TickToMs(n.start * unit, division, kUsPerQuarter);
                const int end = testsupport::TickToMs((n.start + n.length) * unit, division, kUsPerQuarter);
                list.push_back({start + lateMs, true, n.key});
                list.push_back({start + lateMs + (end - start) * heldPercent / 100, false, n.key});
            }
        };
        if (right) add(song.right);
        if (left) add(song.left);
        // A release goes before a press at the same moment.
        std::stable_sort(list.begin(), list.end(),
                         [](const Played& a, const Played& b) { return std::tie(a.ms, a.on) < std::tie(b.ms, b.on); });
        return list;
    }

    std::string Describe() {
        std::ostringstream out;
        ScopedLock lock(&E().ManagerLock());
        for (const auto& track : E().Staff()->tracks) {
            if (!track || track->sourceTrack == nullptr) continue;
            out << track->name.value_or("?") << ":";
            for (const auto& n : track->notes)
                out << " (" << n->tick << "+" << n->duration << " k" << int(n->key) << " r" << n->matchResult << ")";
            out << "\n  lines:";
            for (const auto& line : track->noteLines[0])
                out << " [" << line->tick << "+" << line->duration << " f" << std::hex << line->flags << std::dec << " v" << line->valueCode << "]";
            out << "\n";
        }
        return out.str();
    }

    // The recording of the loaded song with the notes played at their times, to endMs and a little after.
    void PlayLive(const std::vector<Played>& played, int endMs) {
        EXPECT_EQ(E().StartRecording(true, 0, false), 1);
        size_t next = 0;
        for (int ms = 0; ms <= endMs + 200; ms += 10) {
            E().SetSongTime(ms);
            for (; next < played.size() && played[next].ms <= ms; ++next)
                NX_NotifyNoteEvent(0, played[next].key, played[next].on, played[next].ms);
            if (ms % 100 == 0) E().RunRecorderCycle();
        }
        NX_StopRecording();
    }

    // A live run as the program makes it, then the saved run reloaded and scored.
    // keyAfterOpen: the key set again after the reload, as the program does after every open.
    // level: the unit of every match setting, as the level's choice sets them (0: the test's level).
    RunResult Run(const MeterSong& song, int division, int editMode, const std::vector<Played>& played,
                  bool keyAfterOpen = false, int level = 0) {
        const std::string path = testsupport::TempPath("meter_song") + ".mid";
        {
            const testsupport::Bytes bytes = testsupport::BuildMeterSong(song, division, kUsPerQuarter);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
        }
        const int endMs = testsupport::TickToMs(static_cast<long long>(song.lengthEighths) * division / 2, division,
                                                kUsPerQuarter);
        return RunFile(path, endMs, editMode, played, keyAfterOpen, level);
    }

    // The same for a song file on disk that ends at endMs.
    RunResult RunFile(const std::string& path, int endMs, int editMode, const std::vector<Played>& played,
                      bool keyAfterOpen = false, int level = 0) {
        RunResult result;
        if (level == 0) level = level_;
        NX_ResizeStaff(1400, 760);
        NX_SetTimeForMatch(level);
        NX_SetDelayForMatch(level);
        NX_SetQuantizingUnit(level);
        NX_SetDurationUnit(level);
        NX_SetRtEditMode(editMode);
        EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, true, -1), 1);
        if (keyShift_ != 0) NX_SetTransposeTone(keyShift_);
        PlayLive(played, endMs);
        const std::string saved = path + "_rt.rtm";
        EXPECT_TRUE(NX_SaveNewTrackToMIDI(U16(saved).c_str(), false));
        NX_SetRtEditMode(editMode);
        EXPECT_EQ(NX_SetMidiFile(U16(saved).c_str(), 3, true, -1), 1);
        if (keyAfterOpen || keyShift_ != 0) NX_SetTransposeTone(keyShift_);
        result.score = NX_EvaluateRtScore1(&result.counts[0], &result.counts[1], &result.counts[2], &result.counts[3]);
        result.notes = Describe();
        result.page = pagerecords::FirstPageItems();
        result.pageItems = static_cast<int>(result.page.size());
        result.clefs = ShownClefs();
        result.songPath = path;
        return result;
    }

    // Notes marked missed in the first record track of that name: the played one of its pair.
    int MissedMarks(const std::string& name) {
        ScopedLock lock(&E().ManagerLock());
        const auto& notes = E().Staff()->tracks[EngineTrackNamed(name)]->notes;
        return static_cast<int>(std::count_if(notes.begin(), notes.end(),
                                              [](const auto& note) { return note->matchResult == kMatchMissed; }));
    }

    static int NoteCount(const MeterSong& song, bool right, bool left) {
        return (right ? static_cast<int>(song.right.size()) : 0) + (left ? static_cast<int>(song.left.size()) : 0);
    }
};

// A practice test run at the program's starting level and at Medium.
class LevelRunTest : public PracticeRunTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PracticeRunTest::SetUp());
        level_ = GetParam();
    }
};

inline std::string LevelName(const ::testing::TestParamInfo<int>& info) {
    return info.param == kEasyUnit ? "Easy" : info.param == kMediumUnit ? "Medium" : "Unit" + std::to_string(info.param);
}

// The played events in time order, the notes of a chord from the lowest up.
inline std::vector<Played> LowNotesFirst(std::vector<Played> played) {
    std::stable_sort(played.begin(), played.end(), [](const Played& a, const Played& b) {
        return std::tie(a.ms, a.on, a.key) < std::tie(b.ms, b.on, b.key);
    });
    return played;
}

// The played events as one keyboard plays them: presses of a key at one moment are one press,
// held until the last of them ends, and a key struck again while it is held is released first.
inline std::vector<Played> OneKeyboard(const std::vector<Played>& played) {
    std::vector<Played> out;
    std::array<int, 128> held{};     // presses of the key that have not ended yet
    std::array<int, 128> pressedAt;  // the ms of the key's last press
    pressedAt.fill(-1);
    for (const Played& p : played) {
        int& count = held[static_cast<size_t>(p.key)];
        if (!p.on) {
            if (count > 0 && --count == 0) out.push_back(p);
            continue;
        }
        if (count > 0 && pressedAt[static_cast<size_t>(p.key)] == p.ms) {
            ++count;
            continue;
        }
        if (count > 0) out.push_back({p.ms, false, p.key});
        count = 1;
        pressedAt[static_cast<size_t>(p.key)] = p.ms;
        out.push_back(p);
    }
    return out;
}

// The notes pressed on time on one keyboard and held for their lengths: a key struck again is
// released at that strike, and notes of a key struck together are one press held to the
// longest's end.
inline std::vector<Played> OnOneKeyboard(std::vector<HeldNote> notes, int division, int usPerQuarter = kUsPerQuarter) {
    std::stable_sort(notes.begin(), notes.end(), [](const HeldNote& a, const HeldNote& b) {
        return std::tie(a.key, a.tick) < std::tie(b.key, b.tick);
    });
    const auto ms = [division, usPerQuarter](int tick) { return testsupport::TickToMs(tick, division, usPerQuarter); };
    std::vector<Played> played;
    for (size_t i = 0; i < notes.size();) {
        const HeldNote& n = notes[i];
        int release = ms(n.tick + n.length);
        size_t next = i + 1;
        for (; next < notes.size() && notes[next].key == n.key && notes[next].tick == n.tick; ++next)
            release = std::max(release, ms(notes[next].tick + notes[next].length));
        if (next < notes.size() && notes[next].key == n.key) release = std::min(release, ms(notes[next].tick));
        played.push_back({ms(n.tick), true, n.key});
        played.push_back({release, false, n.key});
        i = next;
    }
    return LowNotesFirst(played);
}

// The notes the shown staves of the song write, each for the length the page writes for it.
inline std::vector<HeldNote> PageNotes(const CKMidiEditor& staff) {
    std::vector<HeldNote> notes;
    for (int i = 0; i < staff.VisibleTrackCount(true); ++i) {
        const CKScoreTrack& track = *staff.VisibleTrack(i);
        for (const auto& note : track.notes)
            notes.push_back({note->tick, static_cast<int>(notarix::WrittenLength(track, *note)), note->key});
    }
    return notes;
}

// The record track of each hand that holds what was played (the first of the hand's pair).
inline std::vector<const CKScoreTrack*> PlayedRecordTracks(const CKMidiEditor& staff) {
    std::vector<const CKScoreTrack*> records;
    std::set<const CKScoreTrack*> sources;
    for (const auto& track : staff.tracks)
        if (track && track->sourceTrack != nullptr && track->name && track->name->rfind("New", 0) == 0 &&
            sources.insert(track->sourceTrack).second)
            records.push_back(track.get());
    return records;
}

}  // namespace

#endif
