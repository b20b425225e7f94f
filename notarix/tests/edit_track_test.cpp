/*
 * Checks how notes played into an edit track are compared with the written notes of its source
 * track, and how edit lines are cut where the working range begins. Both tracks live in one small
 * song and have parts with the same ticks, so a line in one can be looked up by tick in the other.
 * Most tests build lines by hand, index them by tick and then call a single step, matching or
 * splitting. The last test inserts bare notes instead and runs the notation pipeline on both
 * tracks, source first, since the edit track is matched against the source's finished lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "engine/settings.h"
#include "tests/support/hand_lines.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::AddNoteLine;
using testsupport::IndexLinesByTick;

// The length of a part in ticks; part p starts at p * kMeasure.
constexpr int kMeasure = 480;

class EditTrackTest : public ::testing::Test {
protected:
    // The table tests call this again for each case, which replaces the staff and both tracks.
    // Pointers taken from an earlier case are then stale.
    void SetUp() override {
        notarix::ResetSettings();
        staff = testsupport::MakeSmallSong();
        source = testsupport::FirstTrack(*staff);
        edit = new CKScoreTrack(staff.get());
        // The staff's track list takes ownership; edit and source are plain pointers into it.
        staff->tracks.emplace_back(edit);
        // The parts copy the source's position and length but none of its line indexes, because
        // the edit track gets lines of its own.
        for (const auto& part : source->parts) {
            auto* copy = new CKScorePart;
            copy->track = edit;
            copy->index = part->index;
            copy->startTick = part->startTick;
            copy->length = part->length;
            edit->parts.emplace_back(copy);
        }
        edit->sourceTrack = source;
    }
    void TearDown() override { notarix::ResetSettings(); }

    // One value per chord entry, in the order the line holds its entries.
    static std::vector<int> Matched(const CKScoreNoteLine* line) {
        std::vector<int> out;
        for (const NoteEntry& entry : line->entries) out.push_back(entry.matched);
        return out;
    }

    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* source = nullptr;
    CKScoreTrack* edit = nullptr;
};

TEST_F(EditTrackTest, PlayedNoteMatchesAWrittenNoteOfItsPitchClassAndLength) {
    struct Case {
        const char* name;
        int tick;
        int key;
        int duration;
        int matchResult;
        int matched;
    };
    // The written note is key 60 at tick 0 for 120 ticks. Keys 72, 60 and 36 all leave 0 when
    // divided by 12, so they match, while 61 leaves 1. A matchResult of 3 keeps an otherwise equal
    // note unmatched; 4 does not.
    const Case cases[] = {
        {"octaveHigher", 0, 72, 120, 0, 1},
        {"sameKey", 0, 60, 120, 0, 1},
        {"twoOctavesLower", 0, 36, 120, 0, 1},
        {"otherLength", 0, 72, 60, 0, 0},
        {"otherPitchClass", 0, 61, 120, 0, 0},
        {"otherTick", 120, 60, 120, 0, 0},
        {"partialHitsAreLeftAlone", 0, 60, 120, 3, 0},
        {"grouped", 0, 60, 120, 4, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        AddNoteLine(*source, 0, 0, 120, 60);
        IndexLinesByTick(*source);
        CKScoreNoteLine* played = AddNoteLine(*edit, 0, c.tick, c.duration, c.key);
        // The result is stored on the note, not on the line, and has to be in place before
        // matching reads it. Note 0 is this case's note because SetUp has just made a new track.
        edit->GetNote(0)->matchResult = c.matchResult;
        IndexLinesByTick(*edit);
        CKBaseTrack::MatchEditLine(source, edit, played, 0);
        EXPECT_EQ(Matched(played), std::vector<int>{c.matched}) << c.name;
    }
}

TEST_F(EditTrackTest, ChordEntriesMatchOneByOne) {
    AddNoteLine(*source, 0, 0, 120, 60);
    AddNoteLine(*source, 0, 0, 120, 64);
    AddNoteLine(*source, 0, 0, 120, 67);
    IndexLinesByTick(*source);
    AddNoteLine(*edit, 0, 0, 120, 55);
    // Notes added at the same tick with the same length join one line, so played ends with three
    // entries. 55 shares its pitch class with 67 and 76 with 64, but 63 has no partner.
    CKScoreNoteLine* played = AddNoteLine(*edit, 0, 0, 120, 63);
    AddNoteLine(*edit, 0, 0, 120, 76);
    IndexLinesByTick(*edit);
    CKBaseTrack::MatchEditLine(source, edit, played, 0);
    EXPECT_EQ(Matched(played), (std::vector<int>{1, 0, 1}));
}

TEST_F(EditTrackTest, FirstWrittenNoteOfThePitchClassDecides) {
    // The 240-tick note in voice 0 is found first and fails on length. The search does not go on
    // to the note in voice 1, whose length of 120 would fit.
    AddNoteLine(*source, 0, 0, 240, 72);
    AddNoteLine(*source, 1, 0, 120, 48);
    IndexLinesByTick(*source);
    CKScoreNoteLine* played = AddNoteLine(*edit, 0, 0, 120, 60);
    IndexLinesByTick(*edit);
    CKBaseTrack::MatchEditLine(source, edit, played, 0);
    EXPECT_EQ(Matched(played), std::vector<int>{0});
}

TEST_F(EditTrackTest, MarkingCoversTheWorkingRangeToTheLastPart) {
    for (int p = 0; p < 4; ++p) AddNoteLine(*source, 0, p * kMeasure, 120, 60);
    IndexLinesByTick(*source);
    std::vector<CKScoreNoteLine*> played;
    // The note in part 2 lasts 60 against a written 120, so it is the one that cannot match.
    for (int p = 0; p < 4; ++p) played.push_back(AddNoteLine(*edit, 0, p * kMeasure, p == 2 ? 60 : 120, 72));
    IndexLinesByTick(*edit);
    // Stale marks on both sides of the range start: the one in part 0 must survive, the one in
    // part 2 must be cleared.
    played[0]->entries[0].matched = 1;
    played[2]->entries[0].matched = 1;
    edit->visibleStart = 1;
    // An end of -1 means up to the last part.
    edit->visibleEnd = -1;
    edit->MarkEditMatches();
    EXPECT_EQ(Matched(played[0]), std::vector<int>{1}) << "before the range";
    EXPECT_EQ(Matched(played[1]), std::vector<int>{1});
    EXPECT_EQ(Matched(played[2]), std::vector<int>{0}) << "cleared first";
    EXPECT_EQ(Matched(played[3]), std::vector<int>{1}) << "the last part";

    played[3]->entries[0].matched = 0;
    edit->visibleEnd = 2;
    edit->MarkEditMatches();
    EXPECT_EQ(Matched(played[3]), std::vector<int>{0}) << "after the range";

    edit->sourceTrack = nullptr;
    played[1]->entries[0].matched = 0;
    edit->MarkEditMatches();
    EXPECT_EQ(Matched(played[1]), std::vector<int>{0}) << "no source track";
}

// The edit track after a first pass up to the range start at part 1 and a regrouped range:
// C (note 0) at 0, E (note 1) cut at the range start, then the range's lines: E held from 360
// into the range, and G (note 2).
class EditSplitTest : public EditTrackTest {
protected:
    void SetUp() override {
        EditTrackTest::SetUp();
        AddNoteLine(*edit, 0, 0, 120, 60);
        CKScoreNoteLine* held = AddNoteLine(*edit, 0, 360, 480, 64);
        AddNoteLine(*edit, 0, 840, 120, 67);
        IndexLinesByTick(*edit);
        // The first pass's piece of E, 360 to 480, goes in front of the full line, 360 to 840.
        // Voice 0 then holds C, cut E, full E and G, and the range starts at index 2. The
        // insertion comes after indexing, so the part's count and the first visible line are set
        // by hand.
        auto* cut = new CKScoreNoteLine;
        cut->CopyFrom(held);
        cut->duration = 120;
        edit->noteLines[0].emplace(edit->noteLines[0].begin() + 1, cut);
        edit->parts[0]->lineCount[0] = 2;
        edit->visibleStart = 1;
        edit->firstVisibleLine[0] = 2;
    }

    std::vector<std::vector<int>> Lines(int voice) const {
        std::vector<std::vector<int>> out;
        for (const auto& line : edit->noteLines[voice])
            out.push_back({line->tick, line->duration, static_cast<int>(line->flags)});
        return out;
    }
};

TEST_F(EditSplitTest, NoteHeldAcrossTheRangeStartBecomesATiedPair) {
    // The full E becomes 480 to 840 and the piece before it supplies 360 to 480. The flags 0x3000
    // mark the first piece of the tie and 0x9000 the last. The lyric is cleared on the
    // continuation.
    edit->noteLines[0][2]->hasLyric = 1;
    EXPECT_EQ(edit->SplitEditNoteLinesAtParts(), 1);
    EXPECT_EQ(Lines(0), (std::vector<std::vector<int>>{
                            {0, 120, 0}, {360, 120, 0x3000}, {480, 360, 0x9000}, {840, 120, 0}}));
    EXPECT_EQ(edit->noteLines[0][2]->hasLyric, 0);
    EXPECT_EQ(edit->visibleLineCount[0], -1);
}

TEST_F(EditSplitTest, TiedEarlierLineBecomesAMiddlePiece) {
    // The cut piece already ends a tie from further back. Tied on both sides it becomes 0x5000,
    // while the line after it still ends the tie.
    edit->noteLines[0][1]->flags = 0x9000;
    edit->SplitEditNoteLinesAtParts();
    EXPECT_EQ(edit->noteLines[0][1]->flags, 0x5000u);
    EXPECT_EQ(edit->noteLines[0][2]->flags, 0x9000u);
}

TEST_F(EditSplitTest, PieceWithoutItsNoteBeforeTheRangeIsCutButNotTied) {
    // Without the cut piece, no line before the range holds note 1. The held line still loses its
    // 120 ticks before 480, but its flags stay 0 as there is nothing to tie it to.
    edit->noteLines[0].erase(edit->noteLines[0].begin() + 1);
    edit->parts[0]->lineCount[0] = 1;
    edit->firstVisibleLine[0] = 1;
    edit->SplitEditNoteLinesAtParts();
    EXPECT_EQ(Lines(0), (std::vector<std::vector<int>>{{0, 120, 0}, {480, 360, 0}, {840, 120, 0}}));
}

TEST_F(EditSplitTest, RangeCountKeepsTheLinesAfterTheRange) {
    // The range holds just the held E. Cutting changes that line in place, so the count stays 1
    // and G remains outside.
    edit->visibleLineCount[0] = 1;
    edit->SplitEditNoteLinesAtParts();
    EXPECT_EQ(edit->visibleLineCount[0], 1);
    EXPECT_EQ(edit->noteLines[0][2]->tick, 480);
}

TEST_F(EditSplitTest, LeavesTheLinesAlone) {
    struct Case {
        const char* name;
        int visibleStart;
        int firstVisibleLine;
        int heldTick;
    };
    // Each case removes one condition for a split: a range start above part 0, lines in front of
    // the range, or a held line that begins before tick 480.
    const Case cases[] = {
        {"rangeAtTheStart", 0, 2, 360},
        {"noLinesBeforeTheRange", 1, 0, 360},
        {"lineStartsAtTheRangeStart", 1, 2, 480},
    };
    for (const Case& c : cases) {
        SetUp();
        edit->visibleStart = c.visibleStart;
        edit->firstVisibleLine[0] = c.firstVisibleLine;
        edit->noteLines[0][2]->tick = c.heldTick;
        const auto before = Lines(0);
        EXPECT_EQ(edit->SplitEditNoteLinesAtParts(), 0) << c.name;
        EXPECT_EQ(Lines(0), before) << c.name;
    }
}

TEST_F(EditSplitTest, LineEndingAtTheRangeStartIsKept) {
    // The line now runs from 360 to exactly 480. An end equal to the range start does not cross
    // it, so nothing is cut.
    edit->noteLines[0][2]->duration = 120;
    const auto before = Lines(0);
    EXPECT_EQ(edit->SplitEditNoteLinesAtParts(), 0);
    EXPECT_EQ(Lines(0), before);
}


// The recorder's two runs of the edit pipeline: the whole track with the notes that cross the
// range start cut there, then the range from part `from` with the full notes.
void ArrangeFromPart(CKScoreTrack& edit, int from) {
    const int rangeStart = edit.parts[from]->startTick;
    std::vector<int> durations;
    // Full lengths are saved for all notes, so the index in durations equals the note's index.
    // With a range start of 480, a note at 360 lasting 240 is cut to 120 for the first run.
    for (auto& note : edit.notes) {
        durations.push_back(note->duration);
        if (note->tick < rangeStart && note->tick + note->duration > rangeStart) note->duration = rangeStart - note->tick;
    }
    edit.visibleStart = 0;
    edit.visibleEnd = -1;
    for (int v = 0; v < 2; ++v) {
        edit.firstVisibleLine[v] = 0;
        edit.visibleLineCount[v] = -1;
    }
    edit.ArrangeEditNotation();
    // The lengths must be back before the second run, which needs the full note to see that it
    // crosses the range start. Restoring by index relies on the first run keeping the order of the
    // notes.
    for (size_t i = 0; i < durations.size(); ++i) edit.notes[i]->duration = durations[i];
    edit.visibleStart = from;
    for (int v = 0; v < 2; ++v) edit.visibleLineCount[v] = 0;
    edit.ArrangeEditNotation();
}

TEST_F(EditTrackTest, RecordedNoteHeldIntoTheRangeIsTiedAcrossItsStart) {
    for (CKBaseTrack* track : {static_cast<CKBaseTrack*>(source), static_cast<CKBaseTrack*>(edit)}) {
        // Both tracks get equal notes but separate objects. E runs from 360 to 600, across the bar
        // line at 480.
        for (auto [tick, duration, key] : {std::tuple{0, 120, 60}, {360, 240, 64}, {480 + 120, 120, 67}}) {
            auto* note = new CKScoreNote;
            note->tick = tick;
            note->duration = duration;
            note->key = static_cast<uint8_t>(key);
            note->flags = CKScoreNote::kSounding | CKScoreNote::kFromEventPair;
            note->SetPitch(0, 0, 0);
            track->InsertNote(note);
        }
    }
    source->ArrangeNotation();
    ArrangeFromPart(*edit, 1);

    std::vector<const CKScoreNoteLine*> held;
    // Notes went in by tick, so index 1 is E and index 2 is G.
    for (const auto& line : edit->noteLines[0])
        if (line->GetNoteIndex(0) == 1) held.push_back(line.get());
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0]->tick, 360);
    EXPECT_EQ(held[0]->duration, 120);
    // The mask compares the tie bits and ignores other flags the pipeline may set.
    EXPECT_EQ(held[0]->flags & 0xF000u, 0x3000u);
    EXPECT_EQ(held[1]->tick, 480);
    EXPECT_EQ(held[1]->duration, 120);
    EXPECT_EQ(held[1]->flags & 0xF000u, 0x9000u);
    EXPECT_EQ(Matched(held[1]), std::vector<int>{1}) << "the written note is tied over the bar line too";
    for (const auto& line : edit->noteLines[0]) {
        if (line->GetNoteIndex(0) != 2) continue;
        EXPECT_EQ(Matched(line.get()), std::vector<int>{1});
    }
}

}  // namespace
