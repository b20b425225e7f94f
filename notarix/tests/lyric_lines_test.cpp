/*
 * Checks the two passes that place lyrics on a track. PlaceLyrics finds melismas and words that
 * continue, and PlaceLyricLines marks where a lyric line starts and ends. Tests add note lines in
 * tick order, with Sung for those that carry a syllable, and call IndexByPart before either pass.
 * The results are read from the flags of the syllable texts and from the lines and parts of the
 * track.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "layout/midi_staff.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "score/score_track.h"
#include "tests/support/note_line_builder.h"
#include "tests/support/song_fixture.h"

namespace {

constexpr int kVerse = 1;

class LyricLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        staff->scoreData->lyrics = std::make_unique<CKMngLyric>(staff->scoreData.get());
        // Sung stores its syllables under the same verse number, so the track and the texts have
        // to agree on it.
        track.lyricVerse = kVerse;
    }

    CKMngLyric& Lyrics() { return *staff->scoreData->lyrics; }

    // A line whose note carries a new syllable.
    CKScoreNoteLine* Sung(int tick, int duration, const char* text, uint16_t flags, int valueCode = 6) {
        CKScoreNoteLine* line = build.NoteLine(0, tick, 67, duration, valueCode);
        CKScoreNote* note = track.GetNote(line->GetNoteIndex(0));
        LyricSyllable* syllable = Lyrics().NewSyllable(tick, kVerse);
        Lyrics().SetText(syllable, text, kVerse, 1, flags, 0);
        note->lyricLink = 5;
        // The index is the last place in the verse's group, read after the syllable was made. It
        // fits because the tests call Sung with rising ticks.
        note->lyricIndex = static_cast<int>(Lyrics().FindGroup(kVerse)->syllables.size()) - 1;
        line->hasLyric = 1;
        syllables.push_back(syllable);
        return line;
    }
    uint16_t Flags(size_t i) { return Lyrics().FindText(syllables[i], kVerse, 1)->flags; }

    // The order of these members matters: track is taken from staff and build from track, so each
    // must be initialised after the one it uses.
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong();
    CKScoreTrack& track = *testsupport::FirstTrack(*staff);
    testsupport::NoteLineBuilder build{track};
    std::vector<LyricSyllable*> syllables;
};

TEST_F(LyricLinesTest, SyllableHeldOverBareNotesFormsAMelisma) {
    Sung(0, 120, "la", 0x1);
    build.NoteLine(0, 120, 69, 60, 3);
    build.NoteLine(0, 180, 71, 60, 3);
    Sung(240, 240, "lo", 0x1);
    build.IndexByPart();
    track.PlaceLyrics();
    EXPECT_EQ(Flags(0) & 0x100, 0x100);
    // Every line of the melisma holds the full range 0 to 2, not only the line with the syllable.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(track.noteLines[0][i]->melismaFirst, 0);
        EXPECT_EQ(track.noteLines[0][i]->melismaLast, 2);
        EXPECT_EQ(track.noteLines[0][i]->inMelisma, 1);
    }
    EXPECT_EQ(track.noteLines[0][3]->inMelisma, 0);
    EXPECT_EQ(track.parts[0]->melismaEnd, 2);
    EXPECT_EQ(track.parts[0]->hasLyric, 1);
}

TEST_F(LyricLinesTest, TiedMelismaEndsInTheNextMeasure) {
    Sung(240, 120, "la", 0x1);
    build.NoteLine(0, 360, 69, 120)->flags = CKScoreNoteLine::kTied | CKScoreNoteLine::kTieStart;
    build.NoteLine(0, 480, 69, 120)->flags = CKScoreNoteLine::kTied | CKScoreNoteLine::kTieEnd;
    build.NoteLine(0, 600, 71, 120);
    Sung(960, 240, "lo", 0x1);
    build.IndexByPart();
    track.PlaceLyrics();
    EXPECT_EQ(track.noteLines[0][0]->melismaLast, 2);
    EXPECT_EQ(track.parts[0]->melismaEnd, -1);
    EXPECT_EQ(track.parts[1]->melismaEnd, 2);
    EXPECT_EQ(track.parts[1]->hasLyric, 1);
}

struct WordCase {
    const char* text;
    uint16_t flags;
    bool continues;
};

TEST_F(LyricLinesTest, SingleNoteEndingInALetterContinuesTheWord) {
    // Bit 0x1 or 0x2 alone continues the word; 0x4 or 0x20 beside 0x1 stops it. So does a text
    // that ends in "!" or in the last row's single non-ASCII character, given as three UTF-8
    // bytes.
    const WordCase cases[] = {
        {"la", 0x1, true}, {"la", 0x2, true}, {"la", 0x5, false}, {"la", 0x21, false},
        {"la", 0x0, false}, {"la!", 0x1, false}, {"\xEB\x9D\xBC", 0x1, false},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.flags);
        // Notes, lines, syllables and the fixture's pointers are all emptied, so that each case
        // counts from index 0 again and Flags does not follow a pointer from the last round.
        track.ClearNoteLines();
        track.ClearNotes();
        Lyrics().Clear();
        syllables.clear();
        Sung(0, 240, c.text, c.flags);
        Sung(240, 240, "lo", 0x4);
        build.IndexByPart();
        track.PlaceLyrics();
        EXPECT_EQ((Flags(0) & 0x200) != 0, c.continues);
        EXPECT_EQ(Flags(0) & 0x100, 0);
    }
}

TEST_F(LyricLinesTest, TwoEmptyMeasuresStartALyricLine) {
    for (int gap : {1, 2}) {
        SCOPED_TRACE(gap);
        track.ClearNoteLines();
        track.ClearNotes();
        Lyrics().Clear();
        syllables.clear();
        Sung(0, 240, "a", 0x82);
        Sung(240, 240, "b", 0x2);
        // The second syllable ends at 480. With a gap of 1 the third starts at 960, after one
        // empty measure; with 2 it starts at 1440, after two.
        Sung(480 * (gap + 1), 240, "c", 0x0);
        build.IndexByPart();
        track.PlaceLyricLines();
        // The 0x82 given above is gone, so the start bits replace the old ones instead of being
        // added to them.
        EXPECT_EQ(Flags(0), 0x51);
        if (gap == 2) {
            EXPECT_EQ(Flags(1), 0xa4);
            // The third syllable is alone on its line and carries both the start bits and the end
            // bits.
            EXPECT_EQ(Flags(2), 0x51 | 0xa4);
        } else {
            EXPECT_EQ(Flags(1), 0x2) << "a syllable inside a line keeps its bits";
            EXPECT_EQ(Flags(2), 0xa4);
        }
    }
}

TEST_F(LyricLinesTest, FileGivenBreaksWin) {
    Sung(0, 240, "a", 0x0);
    // The 0x40 starts a line here. Two empty measures follow, which would cut the line in the test
    // above, yet the third syllable only ends the line that this one began.
    Sung(240, 240, "b", 0x40);
    Sung(1440, 240, "c", 0x0);
    build.IndexByPart();
    track.PlaceLyricLines();
    EXPECT_EQ(Flags(0), 0x51 | 0xa4);
    EXPECT_EQ(Flags(1), 0x51);
    EXPECT_EQ(Flags(2), 0xa4);
}

}  // namespace
