/*
 * Loads a demo song into a laid-out staff and checks what a rebuild changes and what it carries
 * over: note keys, measure layout, per-line syllable offsets and marks on notes. The fixture does
 * the whole load, selection and layout once per test, so a test body starts from a finished page
 * and calls the rebuild itself. A second group needs no song: it builds small bare tracks by hand
 * and checks which note a mark lands on when marks are re-attached, the step that lets marks
 * follow their notes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/relayout.h"
#include "layout/midi_staff.h"
#include "layout/rebuilt_track_marks.h"
#include "layout/track_draw_state.h"
#include "midi/midi_stream.h"
#include "score/score_marks.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_track.h"
#include "tests/support/layout_fixture.h"
#include "tests/support/midi_load.h"
#include "tests/support/test_paths.h"

namespace {

class RebuildTracksTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so the tests use the staff without
    // checking the load again.
    void SetUp() override {
        std::ifstream in(testsupport::TestDataDir() + "/demo.mid", std::ios::binary);
        // The braces still pick the range constructor, since stream iterators don't convert to
        // bytes.
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        CMidiStream stream;
        // Success is 0 for this call but 1 for the staff calls below.
        ASSERT_EQ(testsupport::LoadStream(bytes, &stream), 0);
        staff = std::make_unique<CKMidiStaff>();
        // Attached before the load, so that the tracks the load creates read this scope's view.
        scope.Use(*staff);
        staff->Initialize(1u);
        ASSERT_EQ(staff->LoadMidiStream(&stream), 1);
        ASSERT_EQ(staff->SelectDefaultTracks(), 1);
        staff->layout.maxWidth = 1262;
        staff->layout.maxHeight = 695;
        ASSERT_EQ(notarix::RelayoutStaff(*staff, 1262, 695), 1);
    }
    // Declared before the staff so that it is destroyed after it: the tracks point at this
    // object's view.
    testsupport::LayoutTestScope scope;
    std::unique_ptr<CKMidiStaff> staff;
};

// The song's own tracks and the copies the load derives all read the staff's settings.
TEST_F(RebuildTracksTest, LoadedTracksAndTheirCopiesReadTheStaffsSettings) {
    bool copies = false;
    for (const auto& track : staff->tracks) {
        EXPECT_EQ(&track->View(), &scope.view) << track->voice;
        copies = copies || track->sourceTrack != nullptr;
    }
    // Without a derived copy in the demo song, the loop above would pass while checking only the
    // song's own tracks.
    EXPECT_TRUE(copies);
}

TEST_F(RebuildTracksTest, TransposesTheRapTrackAndArrangesAgain) {
    CKScoreTrack* rap = staff->FirstRapTrack();
    ASSERT_NE(rap, nullptr);
    ASSERT_FALSE(rap->notes.empty());
    // Taken by value, because the rebuild changes the keys of the track's notes.
    std::vector<int> keys;
    for (const auto& note : rap->notes) keys.push_back(note->key);
    // The RAP1 copy is selected only with the second part selector.
    staff->BuildWaitingCopies();
    CKScoreTrack* copy = staff->tracks[2].get();
    ASSERT_TRUE(copy->voice & CKMidiStaff::kRap1Copy);
    ASSERT_FALSE(copy->notes.empty());
    const int copyKey = copy->notes[0]->key;

    // With 2 as the third argument, a key of 60 becomes 62. The copy is not moved along with its
    // source.
    ASSERT_EQ(staff->RebuildTracks(0, 2, 2, 0, 0, 0, rap->lyricVerse, 1), 1);
    ASSERT_EQ(rap->notes.size(), keys.size());
    for (size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(rap->notes[k]->key, keys[k] + 2);
    EXPECT_EQ(copy->notes[0]->key, copyKey);
    EXPECT_FALSE(rap->noteLines[0].empty());
    // The measures wait for the caller's layout.
    EXPECT_EQ(staff->layout.arrangedSize, 0);
    staff->ArrangeMeasures(nullptr);
    EXPECT_EQ(staff->layout.arrangedSize, staff->layout.currentSize);
    EXPECT_FALSE(rap->systemStarts.empty());
}

TEST_F(RebuildTracksTest, CapoOnlyRearranges) {
    CKScoreTrack* rap = staff->FirstRapTrack();
    const int key = rap->notes.front()->key;
    // A third argument of 0 leaves the keys alone, whatever the 3 and 5 before it.
    ASSERT_EQ(staff->RebuildTracks(3, 5, 0, 0, 0, 0, rap->lyricVerse, 1), 1);
    EXPECT_EQ(rap->notes.front()->key, key);
    EXPECT_FALSE(rap->systemStarts.empty());
}

TEST_F(RebuildTracksTest, TabTrackShownSecondGetsItsFrets) {
    // Returns 0 while the default selection is shown; the same call returns 1 once the tab track
    // is the second one shown.
    EXPECT_EQ(staff->UpdateTabTrack(), 0);
    int guitar = -1;
    for (int i = 0; i < static_cast<int>(staff->tracks.size()); ++i)
        if (staff->tracks[i]->flags & CKBaseTrack::kGuitarTab) guitar = i;
    ASSERT_GE(guitar, 0);
    const int shown[] = {0, guitar};
    staff->SetVisibleTracks(shown, 2);
    EXPECT_EQ(staff->UpdateTabTrack(), 1);
    EXPECT_EQ(staff->CurrentTrack(1), staff->tracks[guitar].get());
}

}  // namespace

namespace {

struct NoteAt {
    int tick;
    int duration;
    int key;
};

// A track with the notes and one mark, the marks re-attached; the index of the note holding it.
int NoteOfMark(const std::vector<NoteAt>& notes, int tick, int value, uint32_t flagsA, uint32_t flagsB) {
    // The track has no staff behind it, so re-attaching has only the notes and the mark to go by.
    CKScoreTrack track(nullptr);
    for (const NoteAt& n : notes) {
        auto note = std::make_unique<CKScoreNote>();
        note->tick = n.tick;
        note->duration = n.duration;
        note->key = static_cast<uint8_t>(n.key);
        track.notes.push_back(std::move(note));
    }
    track.AddMark(tick, value, flagsA, flagsB, 0, 0);
    ReattachMarksToNotes(track);
    for (size_t i = 0; i < track.notes.size(); ++i)
        if (track.notes[i]->mark != nullptr) return static_cast<int>(i);
    // No note took the mark, which is the expected outcome of two cases below.
    return -1;
}

// Candidates start at the first note that ends after the mark, and the smallest distance between
// start and mark wins. A mark at 370 is 70 from the note at 300 and 30 from the one at 400, so
// index 4 takes it. At 120, notes starting at 0 and 240 are both 120 away and the earlier one
// wins.
TEST(ReattachMarksTest, NearestOfTheNextNineNotes) {
    std::vector<NoteAt> run;
    for (int k = 0; k < 12; ++k) run.push_back({100 * k, 50, 60 + k});
    const struct {
        const char* what;
        std::vector<NoteAt> notes;
        int tick;
        int value;
        uint32_t flagsB;
        int expected;
    } cases[] = {
        {"on a note", run, 300, 0, 0, 3},
        {"between two: the nearer", run, 370, 0, 0, 4},
        {"equally near: the earlier", {{0, 200, 60}, {240, 100, 62}}, 120, 0, 0, 0},
        {"only notes ending after the mark", {{0, 50, 60}, {100, 50, 62}}, 90, 0, 0, 1},
        {"a chord: its first note", {{0, 100, 60}, {0, 100, 64}, {0, 100, 67}}, 0, 0, 0, 0},
        {"key-bound: the note of its key", {{0, 100, 60}, {0, 100, 64}, {0, 100, 67}}, 0, 64, 0x40, 1},
        {"key-bound without its key", {{0, 100, 60}}, 0, 61, 0x80, -1},
        {"nothing ends after it", {{0, 100, 60}}, 500, 0, 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(NoteOfMark(c.notes, c.tick, c.value, 0x1, c.flagsB), c.expected) << c.what;
    // A nearer note ten notes on lies outside the nine compared.
    std::vector<NoteAt> far;
    // Ten long notes start at 0 and still sound at 1000, so the search begins at index 0, 1000
    // ticks from the mark. The exact match is at index 10, one past the nine that follow, and
    // index 0 keeps the mark. Erasing one long note moves the match to index 9, within reach.
    for (int k = 0; k < 10; ++k) far.push_back({0, 2000 - k, 60});
    far.push_back({1000, 10, 60});
    EXPECT_EQ(NoteOfMark(far, 1000, 0, 0x1, 0), 0);
    far.erase(far.begin());
    EXPECT_EQ(NoteOfMark(far, 1000, 0, 0x1, 0), 9);
}

TEST_F(RebuildTracksTest, KeepsTheLineOffsetsAndMovesMarksWithTheirNotes) {
    CKScoreTrack* rap = staff->FirstRapTrack();
    ASSERT_GE(rap->noteLines[0].size(), 2u);
    // Read again after the rebuild, so the rebuild has to keep this object and replace only its
    // entries.
    TrackDrawState* state = DrawStateOf(*rap);
    ASSERT_NE(state, nullptr);
    // Each line gets its own pair, so a swapped or shared offset would show. The subtraction is
    // done unsigned and wraps; the cast brings it back, giving -21 for the second line.
    for (size_t i = 0; i < rap->noteLines[0].size(); ++i)
        state->syllables[rap->noteLines[0][i]->serial] = {static_cast<int32_t>(10 + i), static_cast<int32_t>(-20 - i)};
    // The number is saved, not the line, because the rebuild replaces the line objects.
    const uint64_t oldFirst = rap->noteLines[0][0]->serial;
    // Ticks identify the marked notes across the rebuild, since transposing changes keys but not
    // times.
    std::vector<int> markedTicks;
    for (const auto& note : rap->notes)
        if (note->mark != nullptr) markedTicks.push_back(note->tick);
    ASSERT_EQ(staff->RebuildTracks(0, 2, 2, 0, 0, 0, rap->lyricVerse, 1), 1);
    for (size_t i = 0; i < rap->noteLines[0].size(); ++i) {
        EXPECT_EQ(DrawnSyllable(*rap, *rap->noteLines[0][i]).left, static_cast<int32_t>(10 + i));
        EXPECT_EQ(DrawnSyllable(*rap, *rap->noteLines[0][i]).right, static_cast<int32_t>(-20 - i));
    }
    EXPECT_NE(rap->noteLines[0][0]->serial, oldFirst);  // new lines, the old ones' spans gone
    EXPECT_EQ(state->syllables.count(oldFirst), 0u);
    std::vector<int> after;
    for (const auto& note : rap->notes)
        if (note->mark != nullptr) after.push_back(note->tick);
    EXPECT_EQ(after, markedTicks);
}

}  // namespace
