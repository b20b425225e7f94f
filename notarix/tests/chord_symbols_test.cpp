/*
 * Checks how a song's chord markers are handed to the measures, lined up with the notes, and how
 * marked ranges flag measures. The fixture supplies a small song with its visible measures built
 * and an empty chord list, which tests fill and then process with one track call. Measures refer
 * to chords by index into the shared list, so a marker that is not shown as a chord still takes up
 * an index.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/settings.h"
#include "midi/score_data.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::FirstTrack;
using testsupport::MakeSmallSong;

class ChordSymbolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        staff = MakeSmallSong();
        staff->UseViewSettings(&view);
        track = FirstTrack(*staff);
        track->BuildVisiblePartList(false);
        staff->scoreData->chords = std::make_unique<CKMngCode>(staff->scoreData.get());
    }

    void Chord(int tick, const char* name) { staff->scoreData->chords->AddMarker(tick, name); }

    // Declared before staff and so destroyed after it, because the staff is given its address.
    notarix::ViewSettings view;
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
};

TEST_F(ChordSymbolsTest, NoChordsAttachNothing) {
    staff->scoreData->chords.reset();
    EXPECT_EQ(track->AttachChordSymbols(), 0);
}

// The song's first chord shows in either mode, from tick 0 on; a first marker naming the keys does not.
TEST_F(ChordSymbolsTest, TheFirstEntryIsAChordUnlessItNamesTheKeys) {
    const struct {
        int firstTick;
        const char* first;
        bool piano;
        int partZeroChords;
    } cases[] = {{0, "C", false, 1}, {100, "C", false, 1}, {0, "C", true, 1},
                 {0, "KEY O:C M:D F:A", false, 0}, {100, "key C", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + std::string(" at ") + std::to_string(c.firstTick));
        // The track is shared by the cases, so attaching must also overwrite the counts left by
        // the case before.
        staff->scoreData->chords = std::make_unique<CKMngCode>(staff->scoreData.get());
        view.pianoMode = c.piano;
        Chord(c.firstTick, c.first);
        Chord(500, "F");
        Chord(700, "G7");
        EXPECT_EQ(track->AttachChordSymbols(), 1);
        EXPECT_EQ(track->parts[0]->chordCount, c.partZeroChords);
        EXPECT_EQ(track->parts[0]->firstChord, 0);
        // F at 500 and G7 at 700 both fall in the measure from 480 to 959. They are entries 1 and
        // 2, even when entry 0 is a key marker.
        EXPECT_EQ(track->parts[1]->firstChord, 1);
        EXPECT_EQ(track->parts[1]->chordCount, 2);
        EXPECT_EQ(track->parts[2]->chordCount, 0);
    }
}

TEST_F(ChordSymbolsTest, AlignmentTakesTheFirstChordButNotTheKeyMarker) {
    track->voice |= 0x08;
    track->noteLines[0].emplace_back(new CKScoreNoteLine);
    track->noteLines[0].back()->tick = 10;
    track->noteLines[0].back()->duration = 230;
    for (const char* first : {"C", "KEY O:C"}) {
        staff->scoreData->chords = std::make_unique<CKMngCode>(staff->scoreData.get());
        Chord(0, first);
        Chord(120, "G");
        track->AlignChordSymbols();
        const CodeEntry& e = *staff->scoreData->chords->entries[0];
        const bool chord = first[0] == 'C';
        // endTick receives the tick the chord is aligned to, here the note line at 10. The length
        // is then 120 - 10 = 110. A key marker keeps 0 in both.
        EXPECT_EQ(e.endTick, chord ? 10 : 0) << first;
        EXPECT_EQ(e.length, chord ? 110 : 0) << first << ": ends where the next chord starts";
    }
}

TEST_F(ChordSymbolsTest, AlignmentOnlyOnTheFirstRapVoice) {
    Chord(100, "C");
    Chord(490, "F");
    track->noteLines[0].emplace_back(new CKScoreNoteLine);
    track->noteLines[0].back()->tick = 480;
    track->noteLines[0].back()->duration = 240;
    // Without the 0x08 voice bit the call returns 0; setting it is the only change before the
    // second call.
    EXPECT_EQ(track->AlignChordSymbols(), 0);
    track->voice |= 0x08;
    EXPECT_EQ(track->AlignChordSymbols(), 1);
    const CodeEntry& f = *staff->scoreData->chords->entries[1];
    EXPECT_EQ(f.endTick, 480);
    // No chord follows F, so it takes the length of the note line it was aligned to, and its
    // written tick of 490 stays.
    EXPECT_EQ(f.length, 240);
    EXPECT_EQ(f.startTick, 490);
}

TEST_F(ChordSymbolsTest, ChordWithoutANearbyLineGoesOnTheGrid) {
    Chord(100, "C");
    Chord(500, "F");
    track->voice |= 0x08;
    track->noteLines[0].emplace_back(new CKScoreNoteLine);
    track->noteLines[0].back()->tick = 900;
    track->AlignChordSymbols();
    const int unit = staff->scoreData->TicksPerBaseUnit();
    const CodeEntry& f = *staff->scoreData->chords->entries[1];
    // The division rounds down to a whole unit: with a unit of 60, 500 / 60 is 8 and the chord
    // goes to 480.
    EXPECT_EQ(f.endTick, 500 / unit * unit);
    EXPECT_EQ(f.length, 2 * unit);
}

TEST_F(ChordSymbolsTest, MarkedRangesFlagTheirMeasures) {
    track->AddMark(0, 0, 0, 0x8, 0, 0);
    // A second start replaces the first, so the range runs from 960 to 1500. That flags measure 2
    // and also measure 3, in which the range ends.
    track->AddMark(960, 0, 0, 0x8, 0, 0);
    track->AddMark(1500, 0, 0, 0x10, 0, 0);
    track->FlagMarkedPartRanges();
    EXPECT_EQ(track->parts[0]->noAccidentals, 0);
    EXPECT_EQ(track->parts[1]->noAccidentals, 0);
    EXPECT_EQ(track->parts[2]->noAccidentals, 1);
    EXPECT_EQ(track->parts[3]->noAccidentals, 1);
}

TEST_F(ChordSymbolsTest, RangeStartWithoutEndFlagsNothing) {
    track->AddMark(480, 0, 0, 0x8, 0, 0);
    track->FlagMarkedPartRanges();
    for (const auto& part : track->parts) EXPECT_EQ(part->noAccidentals, 0);
}

}  // namespace
