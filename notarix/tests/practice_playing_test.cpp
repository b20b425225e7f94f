// Practice runs played as hands play, not as a sequencer does: repeated keys let go a little
// early and struck a little early, chord notes struck together or spread in either order, and
// notes left out. A press within the tolerance of its song note is correct; nothing unplayed is.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "practice_run.h"

namespace {

class PracticePlayingTest : public LevelRunTest {
protected:
    // The song's notes of one hand as the record holds them: (tick, key) of each note with the
    // given match result.
    std::multiset<std::pair<int, int>> RecordNotes(const char* name, int result) {
        std::multiset<std::pair<int, int>> notes;
        ScopedLock lock(&E().ManagerLock());
        for (const auto& note : E().Staff()->tracks[EngineTrackNamed(name)]->notes)
            if (note->matchResult == result) notes.insert({note->tick, note->key});
        return notes;
    }
};

INSTANTIATE_TEST_SUITE_P(Levels, PracticePlayingTest, ::testing::Values(kEasyUnit, kMediumUnit), LevelName);

MeterSong Song(const std::string& name) {
    for (const MeterSong& song : testsupport::PracticeMeterSongs())
        if (song.name == name) return song;
    ADD_FAILURE() << "no song " << name;
    return {};
}

// A key struck again on its own pitch is let go upMs before the new press, which comes earlyMs
// before its time.
std::vector<Played> DetachedRepeats(const MeterSong& song, int division, bool left, int earlyMs, int upMs) {
    std::vector<Played> played = PracticeRunTest::Performance(song, division, true, left, 0, 100);
    std::map<int, std::vector<size_t>> byKey;
    for (size_t i = 0; i < played.size(); ++i) byKey[played[i].key].push_back(i);
    for (auto& [key, indexes] : byKey) {
        for (size_t k = 1; k + 1 < indexes.size(); k += 2) {
            Played& release = played[indexes[k]];
            Played& press = played[indexes[k + 1]];
            if (release.on || !press.on || press.ms != release.ms) continue;
            press.ms -= earlyMs;
            release.ms = press.ms - upMs;
        }
    }
    std::stable_sort(played.begin(), played.end(),
                     [](const Played& a, const Played& b) { return std::tie(a.ms, a.on) < std::tie(b.ms, b.on); });
    return played;
}

// A repeated key let go early and struck early is still each press one correct note: nothing is
// merged into the note before it.
TEST_P(PracticePlayingTest, DetachedRepeatsAreEachACorrectNote) {
    const MeterSong song = Song("4/4 repeated quarters in pairs");
    struct Touch {
        int earlyMs, upMs;
    };
    constexpr Touch kTouches[] = {{0, 10}, {0, 40}, {20, 40}, {30, 30}, {30, 40}, {30, 70}, {10, 10}};
    for (int division : {192, 480}) {
        for (int mode : {kRightHand, kBothHands}) {
            const bool both = mode == kBothHands;
            for (const Touch& touch : kTouches) {
                SCOPED_TRACE("division " + std::to_string(division) + (both ? ", both" : ", right") + ", " +
                             std::to_string(touch.earlyMs) + " ms early, key up " + std::to_string(touch.upMs) +
                             " ms before");
                const RunResult r =
                    Run(song, division, mode, DetachedRepeats(song, division, both, touch.earlyMs, touch.upMs));
                const int n = NoteCount(song, true, both);
                EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
                // One record note per press, at the song note's place.
                EXPECT_EQ(RecordNotes("NewMelodyTrack", kMatchHit).size(), song.right.size()) << r.notes;
            }
        }
    }
}

// The played events in time order, each chord's notes spread stepMs apart from the lowest up
// (or from the highest down), the first at the chord's time.
std::vector<Played> SpreadChords(std::vector<Played> played, int stepMs, bool lowFirst) {
    std::map<int, std::vector<Played*>> chords;
    for (Played& p : played)
        if (p.on) chords[p.ms].push_back(&p);
    for (auto& [ms, notes] : chords) {
        std::sort(notes.begin(), notes.end(),
                  [&](const Played* a, const Played* b) { return lowFirst ? a->key < b->key : a->key > b->key; });
        for (size_t i = 0; i < notes.size(); ++i) notes[i]->ms += static_cast<int>(i) * stepMs;
    }
    std::stable_sort(played.begin(), played.end(),
                     [](const Played& a, const Played& b) { return std::tie(a.ms, a.on) < std::tie(b.ms, b.on); });
    return played;
}

// Every note of a chord is matched and counted on its own in either mode, struck together or
// spread in either order; a chord the file itself rolls may be struck together or reversed.
TEST_P(PracticePlayingTest, EveryChordNoteCountsStruckTogetherOrSpread) {
    for (const char* name : {"4/4 right-hand dyads and triads", "4/4 a triad the file rolls",
                             "4/4 a whole note under moving quarters"}) {
        const MeterSong song = Song(name);
        for (int division : {192, 480}) {
            for (int mode : {kRightHand, kBothHands}) {
                const bool both = mode == kBothHands;
                std::vector<Played> exact = Performance(song, division, true, both, 0, 100);
                // A rolled chord struck together: every press of a chord at its first note's time.
                std::vector<Played> together = exact;
                for (Played& p : together)
                    for (const Played& q : exact)
                        if (p.key != q.key && q.on == p.on && std::abs(q.ms - p.ms) < 40) p.ms = std::min(p.ms, q.ms);
                const std::pair<const char*, std::vector<Played>> touches[] = {
                    {"exact", exact},
                    {"together", together},
                    {"spread up", SpreadChords(together, 12, true)},
                    {"spread down", SpreadChords(together, 12, false)}};
                for (const auto& [touch, played] : touches) {
                    SCOPED_TRACE(std::string(name) + ", division " + std::to_string(division) +
                                 (both ? ", both, " : ", right, ") + touch);
                    const RunResult r = Run(song, division, mode, played);
                    const int n = NoteCount(song, true, both);
                    EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
                    EXPECT_EQ(RecordNotes("NewMelodyTrack", kMatchHit).size(), song.right.size()) << r.notes;
                }
            }
        }
    }
}

// Leaving out every other note of one staff loses exactly those notes: the correct count is the
// presses, every note left out is missed, and none is drawn as played.
TEST_P(PracticePlayingTest, NotesLeftOutAreMissedAndNeverCredited) {
    for (const MeterSong& full : testsupport::PracticeMeterSongs()) {
        for (bool upper : {true, false}) {
            MeterSong played = full;
            std::vector<MeterNote>& staff = upper ? played.right : played.left;
            std::vector<MeterNote> kept;
            for (size_t i = 0; i < staff.size(); ++i)
                if (i % 2 == 0) kept.push_back(staff[i]);
            const int leftOut = static_cast<int>(staff.size() - kept.size());
            staff = kept;
            for (int division : {192, 480}) {
                SCOPED_TRACE(full.name + ", division " + std::to_string(division) +
                             (upper ? ", upper staff" : ", lower staff"));
                const RunResult r = Run(full, division, kBothHands, Performance(played, division, true, true, 0, 100));
                const int presses = NoteCount(played, true, true);
                EXPECT_EQ(r.counts, (std::array<int, 4>{presses + leftOut, presses, leftOut, 0})) << r.notes;
                const char* name = upper ? "NewMelodyTrack" : "NewObligatoTrack";
                EXPECT_EQ(RecordNotes(name, kMatchMissed).size(), static_cast<size_t>(leftOut)) << r.notes;
                EXPECT_EQ(RecordNotes(name, kMatchHit).size(), kept.size()) << r.notes;
            }
        }
    }
}

// A press far shorter than a beat's grid (a grace note before its main note) is still a note.
TEST_P(PracticePlayingTest, AVeryShortPressIsANote) {
    MeterSong song{"4/4 grace notes", 4, 2};
    song.unitsPerEighth = 24;
    // On each beat a note, then a grace note just before the off-beat eighth it leads into.
    for (int beat = 0; beat < 8; ++beat) {
        song.right.push_back({48 * beat, 22, 74});
        song.right.push_back({48 * beat + 22, 2, 71});
        song.right.push_back({48 * beat + 24, 24, 72});
    }
    song.left = {{0, 192, 48}, {192, 192, 43}};
    song.lengthEighths = 16;
    for (int division : {192, 480}) {
        SCOPED_TRACE("division " + std::to_string(division));
        const RunResult r = Run(song, division, kRightHand, Performance(song, division, true, false, 0, 100));
        const int n = NoteCount(song, true, false);
        EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
    }
}

// In a file of no song conventions a loud note (velocity 126 or 127) is an ordinary note when
// practised too: the saved and reopened run does not make it a marker note that any key answers.
TEST_P(PracticePlayingTest, ALoudNoteOfAPlainFileNeedsItsOwnKey) {
    const MeterSong song = Song("4/4 loud downbeats");
    std::set<std::pair<int, int>> loud;  // (start, key) of the loud notes
    for (const auto* hand : {&song.right, &song.left})
        for (const MeterNote& n : *hand)
            if (n.velocity >= 126) loud.insert({n.start, n.key});
    MeterSong offKey = song;
    for (auto* hand : {&offKey.right, &offKey.left})
        for (MeterNote& n : *hand)
            if (loud.count({n.start, n.key})) ++n.key;
    for (int division : {192, 480}) {
        SCOPED_TRACE("division " + std::to_string(division));
        const RunResult r = Run(song, division, kBothHands, Performance(offKey, division, true, true, 0, 100));
        const int n = NoteCount(song, true, true);
        const int wrong = static_cast<int>(loud.size());
        EXPECT_EQ(r.counts, (std::array<int, 4>{n, n - wrong, wrong, 0})) << r.notes;
    }
}

}  // namespace
