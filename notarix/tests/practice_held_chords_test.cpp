// A chord held to its end under a melody that strikes some of its keys again: the player who
// leaves the melody out has held the chord as written.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "practice_run.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kDivision = 480;
constexpr int kBars = 4;
constexpr int kBar = 4 * kDivision;

struct Note {
    int tick, length, key;
};

// Whole-note chords C3 C4 E4 G4 of one track for both hands.
std::vector<Note> WholeNoteChords() {
    std::vector<Note> notes;
    for (int bar = 0; bar < kBars; ++bar)
        for (int key : {48, 60, 64, 67}) notes.push_back({bar * kBar, kBar, key});
    return notes;
}

// Quarters inside the chords that strike E4, G4 and C4 again while the chords hold them.
std::vector<Note> TuneInsideTheChords() {
    const int keys[] = {62, 64, 65, 67, 65, 64, 62, 60};
    std::vector<Note> notes;
    for (int i = 0; i < kBars * 4; ++i) notes.push_back({i * kDivision, kDivision, keys[i % 8]});
    return notes;
}

void AddTrack(testsupport::SmfBuilder& b, const std::string& name, int channel, const std::vector<Note>& notes) {
    auto& track = b.Track().Name(name).Program(0, channel, 0);
    std::multimap<int, std::pair<bool, int>> events;  // tick: on, key; note-offs first
    for (const Note& n : notes) {
        events.emplace(n.tick + n.length, std::make_pair(false, n.key));
        events.emplace(n.tick, std::make_pair(true, n.key));
    }
    int at = 0;
    for (const auto& [tick, event] : events) {
        if (event.first) track.NoteOn(static_cast<uint32_t>(tick - at), channel, event.second, 90);
        else track.NoteOff(static_cast<uint32_t>(tick - at), channel, event.second);
        at = tick;
    }
}

std::string WriteSong() {
    testsupport::SmfBuilder b;
    b.Division(kDivision);
    b.Track().Name("Band").Tempo(0, kUsPerQuarter).TimeSignature(0, 4, 2).EndOfTrack(kBars * kBar);
    AddTrack(b, "Melody", 0, TuneInsideTheChords());
    AddTrack(b, "Accompaniment", 1, WholeNoteChords());
    const std::string path = testsupport::TempPath("held_chords") + ".mid";
    EXPECT_TRUE(testsupport::WriteFile(path, b.Build()));
    return path;
}

// Each note pressed on time and held for nine tenths of it.
std::vector<Played> Playing(const std::vector<Note>& notes) {
    std::vector<Played> played;
    for (const Note& n : notes) {
        const int start = testsupport::TickToMs(n.tick, kDivision, kUsPerQuarter);
        const int end = testsupport::TickToMs(n.tick + n.length, kDivision, kUsPerQuarter);
        played.push_back({start, true, n.key});
        played.push_back({start + (end - start) * 9 / 10, false, n.key});
    }
    return LowNotesFirst(played);
}

class PracticeHeldChordsTest : public LevelRunTest {};
INSTANTIATE_TEST_SUITE_P(Levels, PracticeHeldChordsTest, ::testing::Values(kEasyUnit, kMediumUnit, kHardUnit),
                         LevelName);

// The melody joins the right hand; played as "Both" with the melody left out, every chord note
// is correct and every melody note missed, however many of the chord's keys the melody strikes.
TEST_P(PracticeHeldChordsTest, ChordsHeldToTheirEndAreCorrectWithTheMelodyLeftOut) {
    const int endMs = testsupport::TickToMs(kBars * kBar, kDivision, kUsPerQuarter);
    const int chords = static_cast<int>(WholeNoteChords().size());
    const int total = chords + static_cast<int>(TuneInsideTheChords().size());
    const RunResult r = RunFile(WriteSong(), endMs, kBothHands, Playing(WholeNoteChords()));
    EXPECT_EQ(r.counts, (std::array<int, 4>{total, chords, total - chords, 0})) << r.notes;
    EXPECT_FLOAT_EQ(r.score, 100.0f * chords / total);
}

}  // namespace

namespace {

// The tune's notes that strike a key the chord holds, held to the chord's end as the file's
// note-offs pair them; the others as written.
std::vector<Note> TuneHeldAsTheFileEndsIt() {
    std::vector<Note> notes;
    for (Note n : TuneInsideTheChords()) {
        if (n.key == 60 || n.key == 64 || n.key == 67) n.length = (n.tick / kBar + 1) * kBar - n.tick;
        notes.push_back(n);
    }
    return notes;
}

std::vector<HeldNote> Held(const std::vector<Note>& notes) {
    std::vector<HeldNote> held;
    for (const Note& n : notes) held.push_back({n.tick, n.length, n.key});
    return held;
}

// Played on one keyboard, as the page draws it (the chord whole, the tune's note of its key a
// quarter) or as the file's note-offs end it (that note held to the chord's end), every note is
// correct.
TEST_P(PracticeHeldChordsTest, ChordsUnderATuneOfTheirKeysPlayedAsThePageOrTheFileScore100) {
    const int endMs = testsupport::TickToMs(kBars * kBar, kDivision, kUsPerQuarter);
    for (const bool asTheFile : {false, true}) {
        SCOPED_TRACE(asTheFile ? "as the file ends it" : "as the page draws it");
        std::vector<Note> all = WholeNoteChords();
        for (const Note& n : asTheFile ? TuneHeldAsTheFileEndsIt() : TuneInsideTheChords()) all.push_back(n);
        const RunResult r = RunFile(WriteSong(), endMs, kBothHands, OnOneKeyboard(Held(all), kDivision));
        const int total = static_cast<int>(all.size());
        EXPECT_EQ(r.counts, (std::array<int, 4>{total, total, 0, 0})) << r.notes;
        EXPECT_FLOAT_EQ(r.score, 100.0f);
    }
}

}  // namespace
