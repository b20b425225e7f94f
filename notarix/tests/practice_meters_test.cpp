// Whole practice runs over small songs in several meters and divisions: every note of the
// practised hands played at the file's own times (or late by a fixed amount), the run saved and
// reloaded as the program does, and scored.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "practice_run.h"

namespace {

class PracticeMetersTest : public PracticeRunTest {};
class PracticeMetersLevelTest : public LevelRunTest {};
INSTANTIATE_TEST_SUITE_P(Levels, PracticeMetersLevelTest, ::testing::Values(kEasyUnit, kMediumUnit), LevelName);

struct Case {
    int division;
    int editMode;
};

constexpr Case kCases[] = {{192, kRightHand}, {480, kRightHand}, {192, kBothHands}, {480, kBothHands}};

std::string Name(const MeterSong& song, const Case& c) {
    return song.name + ", division " + std::to_string(c.division) +
           (c.editMode == kRightHand ? ", right hand" : ", both hands");
}

TEST_P(PracticeMetersLevelTest, AFlawlessRunScoresFullInEveryMeter) {
    for (const MeterSong& song : testsupport::PracticeMeterSongs()) {
        for (const Case& c : kCases) {
            for (int held : {100, 90}) {
                const bool both = c.editMode == kBothHands;
                SCOPED_TRACE(Name(song, c) + ", held " + std::to_string(held) + "%");
                const RunResult r = Run(song, c.division, c.editMode, Performance(song, c.division, true, both, 0, held));
                const int n = NoteCount(song, true, both);
                EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
                EXPECT_FLOAT_EQ(r.score, 100.0f);
                EXPECT_GT(r.pageItems, 0);
            }
        }
    }
}

// Every level scores a flawless run full, the lenient one too, and keeps the song's note values:
// a played note shorter than half the level's unit stays in the record.
TEST_F(PracticeMetersTest, AFlawlessRunScoresFullAtEveryLevel) {
    for (const MeterSong& song : testsupport::PracticeMeterSongs()) {
        for (int level : {8, 32}) {
            SCOPED_TRACE(song.name + ", level " + std::to_string(level));
            const RunResult r = Run(song, 480, kBothHands, Performance(song, 480, true, true, 0, 100), true, level);
            const int n = NoteCount(song, true, true);
            EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
            EXPECT_FLOAT_EQ(r.score, 100.0f);
        }
    }
}

// The result view draws each played note straight under the song's note it answers: for a flawless
// run every note head of a record staff has the x of the head of the same key and time above it.
TEST_P(PracticeMetersLevelTest, TheResultShowsEachPlayedNoteUnderItsReferenceNote) {
    struct Head {
        int key, ms, x, y;
    };
    for (const MeterSong& song : testsupport::PracticeMeterSongs()) {
        for (const Case& c : kCases) {
            const bool both = c.editMode == kBothHands;
            SCOPED_TRACE(Name(song, c));
            const RunResult r =
                Run(song, c.division, c.editMode, Performance(song, c.division, true, both, 0, 100), true);
            // Note heads carry their note's time and key; a played note sounds within a few ms of
            // its reference, and the reference stands above it.
            std::vector<Head> heads;
            for (const NoteItem& item : r.page)
                if (item.kind == kNoteItemGlyph && item.id1 >= 0 && item.id2 > 0)
                    heads.push_back({item.id2, item.id1, item.x[0], item.y[0]});

            std::sort(heads.begin(), heads.end(),
                      [](const Head& a, const Head& b) { return std::tie(a.key, a.ms) < std::tie(b.key, b.ms); });
            int pairs = 0;
            for (size_t i = 0; i < heads.size();) {
                size_t end = i + 1;
                while (end < heads.size() && heads[end].key == heads[i].key && heads[end].ms - heads[i].ms <= 5) ++end;
                if (end - i == 2) {
                    const Head& upper = heads[i].y < heads[i + 1].y ? heads[i] : heads[i + 1];
                    const Head& lower = heads[i].y < heads[i + 1].y ? heads[i + 1] : heads[i];
                    ++pairs;
                    EXPECT_NEAR(lower.x, upper.x, 2)
                        << "key " << upper.key << " at " << upper.ms << " ms\n" << r.notes;
                }
                i = end;
            }
            EXPECT_GE(pairs, NoteCount(song, true, both) / 2) << r.notes;
        }
    }
}

// The result shows each hand in the clef the song view gives it, and each played hand under its
// song hand in the same clef.
TEST_F(PracticeMetersTest, TheResultShowsEachHandInTheClefOfTheSongView) {
    for (const MeterSong& song : testsupport::PracticeMeterSongs()) {
        for (const Case& c : kCases) {
            const bool both = c.editMode == kBothHands;
            SCOPED_TRACE(Name(song, c));
            const RunResult r = Run(song, c.division, c.editMode, Performance(song, c.division, true, both, 0, 100), true);
            ASSERT_EQ(NX_SetMidiFile(U16(r.songPath).c_str(), 3, false, -1), 1);
            NX_SetStaffViewMode(3, true);
            const std::vector<int> songView = ShownClefs();
            ASSERT_EQ(songView.size(), 2u);
            const std::vector<int> expected =
                both ? std::vector<int>{songView[0], songView[1], songView[0], songView[1]}
                     : std::vector<int>{songView[0], songView[0]};
            EXPECT_EQ(r.clefs, expected);
        }
    }
}

// Setting the key again after the reload replays the run into the record tracks afresh: each
// played note is one note-on and one note-off there, not one more pair per replay.
TEST_F(PracticeMetersTest, AKeyChangeAfterTheReloadKeepsOneEventPairPerPlayedNote) {
    const MeterSong song = testsupport::PracticeMeterSongs().front();
    Run(song, 192, kBothHands, Performance(song, 192, true, true, 0, 100), true);
    NX_SetTransposeTone(0);
    ScopedLock lock(&E().ManagerLock());
    // The first track of each hand's pair holds what was played.
    const char* names[2] = {"NewMelodyTrack", "NewObligatoTrack"};
    for (int hand = 0; hand < 2; ++hand) {
        const CKScoreTrack* record = E().Staff()->tracks[EngineTrackNamed(names[hand])].get();
        std::set<std::tuple<int, int, int>> seen;
        for (const CKScoreEvent* event : record->events)
            EXPECT_TRUE(seen.insert({event->tick, event->kind, event->data1}).second)
                << "hand " << hand << ": tick " << event->tick << " key " << int(event->data1) << " twice";
        EXPECT_EQ(record->events.size(), 2 * (hand == 0 ? song.right.size() : song.left.size()));
    }
}

// Within the level's match tolerance late play is correct, every note of it. (Beyond the
// tolerance right keys are wrong rhythm: PracticeAnswersTest.RightKeysOutOfTimeAreWrongRhythm.)
TEST_P(PracticeMetersLevelTest, LatePlayIsScoredByTheMatchTolerance) {
    for (const MeterSong& song : testsupport::PracticeMeterSongs()) {
        for (const Case& c : kCases) {
            const bool both = c.editMode == kBothHands;
            const int n = NoteCount(song, true, both);
            SCOPED_TRACE(Name(song, c) + ", 40 ms late");
            const RunResult r =
                Run(song, c.division, c.editMode, Performance(song, c.division, true, both, 40, 100), true);
            EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
            EXPECT_FLOAT_EQ(r.score, 100.0f);
            EXPECT_GT(r.pageItems, 0);
        }
    }
}

TEST_P(PracticeMetersLevelTest, AHandLeftOutIsMissedAndTheOtherStaysCorrect) {
    for (const MeterSong& song : testsupport::PracticeMeterSongs()) {
        for (int division : {192, 480}) {
            for (bool right : {true, false}) {
                SCOPED_TRACE(song.name + ", division " + std::to_string(division) +
                             (right ? ", left hand left out" : ", right hand left out"));
                const RunResult r =
                    Run(song, division, kBothHands, Performance(song, division, right, !right, 0, 100));
                const int played = NoteCount(song, right, !right);
                const int missed = NoteCount(song, !right, right);
                EXPECT_EQ(r.counts, (std::array<int, 4>{played + missed, played, missed, 0})) << r.notes;
                // The result marks every note of the hand left out as missed.
                EXPECT_EQ(MissedMarks(right ? "NewObligatoTrack" : "NewMelodyTrack"), missed) << r.notes;
            }
        }
    }
}

// Notes left out between played ones are marked missed in the result, each where it stands.
TEST_P(PracticeMetersLevelTest, NotesLeftOutBetweenPlayedOnesAreMarkedMissed) {
    for (const MeterSong& full : testsupport::PracticeMeterSongs()) {
        MeterSong song = full;
        std::vector<MeterNote> kept;
        std::vector<MeterNote> left;
        for (size_t i = 0; i < song.right.size(); ++i) (i % 3 == 1 ? left : kept).push_back(song.right[i]);
        song.right = kept;
        SCOPED_TRACE(song.name);
        // The song keeps every note; the performance leaves every third right-hand note out.
        const RunResult r = Run(full, 192, kRightHand, Performance(song, 192, true, false, 0, 100));
        const int missed = static_cast<int>(left.size());
        EXPECT_EQ(r.counts[2], missed) << r.notes;
        EXPECT_EQ(MissedMarks("NewMelodyTrack"), missed) << r.notes;
    }
}

// A piano part in swing: chords at the song's own times, written high note first, played low
// note first as a keyboard's chord arrives; a short chord on the beat before a note on the
// beat's last third; a note that overlaps a long chord by a hair and runs of short notes. Units
// of a 48th of a beat, the piece starting on the second bar.
MeterSong SwingChords() {
    MeterSong s{"4/4 swing chords", 4, 2};
    s.unitsPerEighth = 24;
    const int o = 192;
    s.left = {{o - 96, 13, 46}, {o - 96, 13, 43}, {o - 96, 13, 41}, {o - 72, 13, 41}, {o - 48, 9, 41},
              {o - 48, 9, 43},  {o - 48, 9, 46},  {o - 32, 33, 42}, {o, 13, 48},      {o + 24, 13, 48},
              {o + 48, 13, 48}, {o + 72, 13, 48}, {o + 96, 13, 48}, {o + 120, 13, 46}, {o + 144, 13, 45},
              {o + 168, 13, 43}, {o + 192, 13, 52}, {o + 192, 13, 40}, {o + 232, 9, 46},  {o + 232, 9, 34},
              {o + 264, 121, 41}, {o + 264, 121, 29}};
    s.right = {{o, 13, 75},       {o + 12, 13, 74},  {o + 24, 13, 72},  {o + 36, 13, 74},  {o + 48, 9, 75},
               {o + 56, 9, 74},   {o + 64, 9, 72},   {o + 72, 17, 70},  {o + 88, 73, 67},  {o + 88, 73, 72},
               {o + 160, 16, 70}, {o + 176, 17, 70}, {o + 192, 13, 72}, {o + 216, 13, 72}};
    s.lengthEighths = 32;
    return s;
}

// Every note of a flawless run stays in the record where the song has it, at every level: no
// chord note goes unmatched for the order its notes came in, and no note is pushed behind a
// note of its own chord or stretched over the start of a note that follows it.
TEST_F(PracticeMetersTest, AFlawlessRunKeepsEveryChordNoteInTheRecord) {
    const MeterSong song = SwingChords();
    const int n = NoteCount(song, true, true);
    for (int division : {192, 480}) {
        const std::vector<Played> played = LowNotesFirst(Performance(song, division, true, true, 0, 100));
        for (int level : {8, 16, 32}) {
            SCOPED_TRACE("division " + std::to_string(division) + ", level " + std::to_string(level));
            const RunResult r = Run(song, division, kBothHands, played, level != 16, level);
            EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
            ScopedLock lock(&E().ManagerLock());
            for (const CKScoreTrack* track : PlayedRecordTracks(*E().Staff())) {
                const auto& reference = track->sourceTrack->notes;
                for (const auto& want : reference) {
                    const auto found = std::find_if(track->notes.begin(), track->notes.end(), [&](const auto& got) {
                        return got->tick == want->tick && got->key == want->key && got->matchResult == 1;
                    });
                    ASSERT_NE(found, track->notes.end())
                        << "key " << int(want->key) << " at " << want->tick << "\n" << r.notes;
                    // Filled up to the next note at most, never over its start.
                    int next = want->tick + want->duration;
                    for (const auto& other : reference)
                        if (other->tick > want->tick) {
                            next = std::max(next, other->tick);
                            break;
                        }
                    EXPECT_LE((*found)->tick + (*found)->duration, next)
                        << "key " << int(want->key) << " at " << want->tick << "\n" << r.notes;
                }
            }
        }
    }
}

// A wrong key in a chord on the beat is shown at its chord's start, not pushed behind the chord's
// other notes.
TEST_F(PracticeMetersTest, AWrongKeyInAChordStaysAtTheChordsStart) {
    const MeterSong song = SwingChords();
    constexpr int kSongKey = 46;
    constexpr int kPlayedKey = 47;
    const int chordStart = song.left[4].start;  // the short chord on the beat before a swing note
    for (int division : {192, 480}) {
        std::vector<Played> played = Performance(song, division, true, true, 0, 100);
        for (Played& p : played)
            if (p.key == kSongKey) p.key = kPlayedKey;
        played = LowNotesFirst(played);
        for (int level : {8, 16, 32}) {
            SCOPED_TRACE("division " + std::to_string(division) + ", level " + std::to_string(level));
            const RunResult r = Run(song, division, kBothHands, played, level != 16, level);
            ScopedLock lock(&E().ManagerLock());
            const std::vector<const CKScoreTrack*> records = PlayedRecordTracks(*E().Staff());
            ASSERT_EQ(records.size(), 2u);
            const int tick = chordStart * testsupport::UnitTicks(song, division);
            const auto& notes = records[1]->notes;
            EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const auto& n) {
                return n->tick == tick && n->key == kPlayedKey && n->duration > 0;
            })) << r.notes;
        }
    }
}

// A hand in two voices: a long note held over runs of short notes that start with it.
MeterSong HeldVoiceOverRuns() {
    MeterSong s{"a long note held over runs", 4, 2};
    s.unitsPerEighth = 12;
    for (int bar = 0; bar < 3; ++bar) {
        const int at = 96 * bar;
        s.left.insert(s.left.end(), {{at, 6, 53}, {at, 36, 65}, {at + 6, 3, 53}, {at + 9, 3, 56}, {at + 18, 6, 58},
                                     {at + 24, 3, 56}, {at + 27, 3, 53}, {at + 33, 39, 49}, {at + 36, 36, 68}});
        s.right.push_back({at, 48, 72});
        s.right.push_back({at + 48, 48, 74});
    }
    s.lengthEighths = 24;
    return s;
}

TEST_F(PracticeMetersTest, ALongNoteHeldOverRunsIsMatched) {
    const MeterSong song = HeldVoiceOverRuns();
    for (int level : {8, 16, 32}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const RunResult r = Run(song, 192, kBothHands, Performance(song, 192, true, true, 0, 100), false, level);
        const int n = NoteCount(song, true, true);
        EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
    }
}

// A hymn-like two-hand song of about 200 notes in 3/4 with a one-beat pickup, written as a short
// first measure or as a full first measure whose notes start on its last beat.
MeterSong LongHymn(bool pickupMeasure) {
    MeterSong s;
    s.name = pickupMeasure ? "hymn, pickup measure" : "hymn, late first note";
    s.numerator = 3;
    s.pickupEighths = pickupMeasure ? 2 : 0;
    const int shift = pickupMeasure ? 0 : 4;
    const int melody[] = {67, 72, 74, 76, 77, 79, 76, 72, 74, 71, 69, 67};
    s.right.push_back({shift, 2, 67});
    int at = 2;
    for (int bar = 0; s.right.size() + s.left.size() < 200; ++bar, at += 6) {
        const int k = melody[bar % 12];
        if (bar % 2 == 0) {
            for (int i = 0; i < 3; ++i) s.right.push_back({shift + at + 2 * i, 2, melody[(bar + i) % 12]});
        } else if (bar % 4 == 1) {
            s.right.push_back({shift + at, 4, k});
            s.right.push_back({shift + at + 4, 2, melody[(bar + 3) % 12]});
        } else {
            s.right.push_back({shift + at, 6, k});
        }
        s.left.push_back({shift + at, 6, bar % 2 ? 43 : 48});
    }
    s.lengthEighths = shift + at;
    return s;
}

// A long run with both hands a little late everywhere is scored and drawn.
TEST_P(PracticeMetersLevelTest, ALongRunLateEverywhereIsScoredAndDrawn) {
    for (bool pickupMeasure : {true, false}) {
        const MeterSong song = LongHymn(pickupMeasure);
        const int n = NoteCount(song, true, true);
        for (int late : {10, 30, 60}) {
            SCOPED_TRACE(song.name + ", " + std::to_string(late) + " ms late");
            const RunResult r = Run(song, 192, kBothHands, Performance(song, 192, true, true, late, 100));
            EXPECT_EQ(r.counts, (std::array<int, 4>{n, n, 0, 0})) << r.notes;
            EXPECT_FLOAT_EQ(r.score, 100.0f);
            EXPECT_GT(r.pageItems, 0);
        }
    }
}

}  // namespace
