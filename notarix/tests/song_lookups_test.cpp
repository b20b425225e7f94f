/*
 * Checks lookups over a small generated song: measure data, beam units, played ticks, chords and
 * lyric text. Tests get the song from MakeSmallSong, add notes, note lines, chords or syllables by
 * hand and, where a lookup goes through a measure, fill in that measure's indexes. Settings are
 * shared between tests, so the base fixture resets them before and after each one; the lyric
 * fixture extends it and runs that reset before building its song.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/settings.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::FirstTrack;
using testsupport::MakeSmallSong;
using testsupport::SmallSongOptions;

class SongLookupsTest : public ::testing::Test {
protected:
    void SetUp() override { notarix::ResetSettings(); }
    void TearDown() override { notarix::ResetSettings(); }
};

TEST_F(SongLookupsTest, MeasuresFollowTheMeterMap) {
    auto staff = MakeSmallSong();
    CKScoreTrack* track = FirstTrack(*staff);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->parts.size(), 4u);
    const CKScorePart& second = *track->parts[1];
    EXPECT_EQ(second.track, track);
    // Measure 1 starts after four beats of 120 ticks; at 500 ms a beat that gives 2000 ms for both
    // start and duration.
    EXPECT_EQ(second.startTick, 480);
    EXPECT_EQ(second.length, 480);
    EXPECT_EQ(second.beatTicks, 120);
    EXPECT_EQ(second.startTime, 2000);  // 120 BPM
    EXPECT_EQ(second.durationTime, 2000);
    // meterStart is 1 where a signature begins, as in measure 0; measure 1 merely carries 4/4 on.
    EXPECT_EQ(second.meterStart, 0);
    EXPECT_EQ(track->parts[0]->meterStart, 1);
    EXPECT_EQ(second.timeSig[0], 4);
    EXPECT_EQ(second.timeSig[1], 4);
    EXPECT_EQ(track->TicksPerQuarter(), 120);
}

TEST_F(SongLookupsTest, BeamUnitIsAHalfNoteBeatAtAnyDivision) {
    struct Case {
        int ticksPerQuarter;
        int numerator;
        int denominator;
        int unit;
    };
    // The unit keeps a scale of 120 ticks per quarter whatever the song's division: 2/2 gives 240
    // at both 120 and 480. The denominator decides, as 3/2 gives 240 too.
    const Case cases[] = {{120, 2, 2, 240}, {480, 2, 2, 240}, {120, 4, 4, 120}, {480, 4, 4, 120}, {480, 3, 2, 240}};
    for (const Case& c : cases) {
        SmallSongOptions options;
        options.ticksPerQuarter = c.ticksPerQuarter;
        options.numerator = c.numerator;
        options.denominator = c.denominator;
        auto staff = MakeSmallSong(options);
        EXPECT_EQ(FirstTrack(*staff)->GetPart(0)->GetBeamUnit(), c.unit)
            << c.ticksPerQuarter << " " << c.numerator << "/" << c.denominator;
    }
}

TEST_F(SongLookupsTest, KeepRestsCodeClearsTheSongSetting) {
    auto staff = MakeSmallSong();
    ASSERT_EQ(staff->scoreData->extendOverRests, 1);
    // Code 0x55 changes a setting of the whole song, yet the event is also kept as a staff mark.
    FirstTrack(*staff)->AddMarkupEvent(0, 0, 2, 0x55);
    EXPECT_EQ(staff->scoreData->extendOverRests, 0);
    EXPECT_EQ(FirstTrack(*staff)->staffMarks.size(), 1u);
}

TEST_F(SongLookupsTest, PlayedTickFindsItsMeasureByTheMeterMap) {
    auto staff = MakeSmallSong();
    CKScoreTrack* track = FirstTrack(*staff);
    for (int k = 0; k < 4; ++k) {
        const int note = [&] {
            auto* n = new CKScoreNote;
            n->tick = 480 * k + 30;  // played late
            n->key = 60;
            n->duration = 480;
            track->InsertNote(n);
            return n->insertIndex;
        }();
        // The line stands at the written tick while its note sounds 30 ticks later.
        track->CreateNoteLine(480 * k, note, 0, -1);
        track->parts[k]->firstLine[0] = k;
        track->parts[k]->lineCount[0] = 1;
    }
    // 990 is the played tick of measure 2's note (960 + 30). A tick between notes is shifted
    // alike: 1230 - 30 = 1200.
    EXPECT_EQ(track->MapPlayTick(0, 990), 960);
    EXPECT_EQ(track->MapPlayTick(0, 1230), 1200);
    EXPECT_EQ(track->FindNoteLineAtTime(990, 0, true), 2);
    EXPECT_EQ(track->FindNoteLineAtTime(980, 0, false), 2);
    // Beyond the song the last measure is searched.
    EXPECT_EQ(track->MapPlayTick(0, 5000), 5000);
}

TEST_F(SongLookupsTest, ChordAtTime) {
    auto staff = MakeSmallSong();
    CKScoreTrack* track = FirstTrack(*staff);
    EXPECT_EQ(track->FindChordAtTime(100), -1);  // no chords
    staff->scoreData->chords = std::make_unique<CKMngCode>(staff->scoreData.get());
    staff->scoreData->chords->AddMarker(0, "C");
    staff->scoreData->chords->AddMarker(480, "G7");
    staff->scoreData->chords->AddMarker(720, "Am");
    ASSERT_EQ(staff->scoreData->chords->entries.size(), 3u);
    staff->scoreData->chords->entries[0]->length = 480;
    staff->scoreData->chords->entries[1]->length = 240;
    // The last chord counts from endTick 760, not from its marker at 720, so it covers 760 to 959.
    staff->scoreData->chords->entries[2]->endTick = 760;  // aligned display tick
    staff->scoreData->chords->entries[2]->length = 200;
    track->parts[0]->firstChord = 0;
    track->parts[0]->chordCount = 1;
    track->parts[1]->firstChord = 1;
    track->parts[1]->chordCount = 2;
    EXPECT_EQ(track->FindChordAtTime(800), 2);
    // 740 falls in the gap between chord 1, which ends at 720, and chord 2, which starts at 760.
    EXPECT_EQ(track->FindChordAtTime(740), -1);
    EXPECT_EQ(track->FindChordAtTime(500), 1);
    EXPECT_EQ(track->FindChordAtTime(100), 0) << "the song's first chord";
    EXPECT_EQ(track->FindChordAtTime(1000), -1);
    // The rap chord of a play time: none without a RAP1 track, else the track's chord.
    EXPECT_EQ(staff->RapTrackWipe(10), -1);
    // Bit 0x08 of voice makes the track count for RapTrackWipe.
    track->voice |= 0x08;
    EXPECT_EQ(staff->RapTrackWipe(10), 0);
}

}  // namespace

namespace {

class LyricTextTest : public SongLookupsTest {
protected:
    void SetUp() override {
        SongLookupsTest::SetUp();
        staff = MakeSmallSong();
        track = FirstTrack(*staff);
        track->lyricVerse = 1;
        lyrics = staff->scoreData->lyrics.get();
        if (lyrics == nullptr) {
            staff->scoreData->lyrics = std::make_unique<CKMngLyric>(staff->scoreData.get());
            lyrics = staff->scoreData->lyrics.get();
        }
    }

    void AddSyllable(int tick, const std::string& text, int group = 1) {
        const LyricSyllable* syllable = lyrics->NewSyllable(tick, group);
        lyrics->SetText(syllable, text.c_str(), group, 1, 0x1, 0);
    }

    int AddLinkedNote(int tick, int key, int lyricIndex) {
        auto* note = new CKScoreNote;
        note->tick = tick;
        note->key = static_cast<uint8_t>(key);
        note->duration = 120;
        // lyricLink tells an unlinked note from one linked to syllable 0, as both store lyricIndex
        // 0.
        note->lyricLink = lyricIndex >= 0 ? 1 : 0;
        note->lyricIndex = lyricIndex >= 0 ? lyricIndex : 0;
        track->InsertNote(note);
        return note->insertIndex;
    }

    // Owns the song that track and lyrics point into; replacing it leaves both dangling.
    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
    CKMngLyric* lyrics = nullptr;
    char buffer[kLyricTextBytes];
};

TEST_F(LyricTextTest, LastSyllableOfTheLineIsKept) {
    AddSyllable(0, "la");
    AddSyllable(120, "lu");
    AddSyllable(0, "other", 2);
    const int first = AddLinkedNote(0, 60, 0);
    const int second = AddLinkedNote(0, 64, 1);
    const int silent = AddLinkedNote(0, 67, -1);
    CKScoreNoteLine* line = track->CreateNoteLine(0, first, 0, -1);
    track->AddNoteToLine(line, second);
    track->AddNoteToLine(line, silent);
    // The last linked note wins, and the silent note after it does not clear the text. The result
    // is the text's length in bytes.
    EXPECT_EQ(track->GetNoteLineLyricText(line, buffer), 2);
    EXPECT_STREQ(buffer, "lu");
    EXPECT_EQ(track->GetNoteLyricText(track->GetNote(first), buffer), 2);
    EXPECT_STREQ(buffer, "la");
    EXPECT_EQ(track->GetNoteLyricText(track->GetNote(silent), buffer), 0);
    EXPECT_STREQ(buffer, "");

    // With hasLyric at 0 the buffer is emptied, although the notes stay linked.
    line->hasLyric = 0;
    EXPECT_EQ(track->GetNoteLineLyricText(line, buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(LyricTextTest, HymnVoicesReadTheLineOwnSyllable) {
    AddSyllable(0, "one");
    AddSyllable(120, "two");
    staff->hymnOn = 1;
    staff->hymnVoice = 1;
    track->voice = 0x08;
    const int note = AddLinkedNote(0, 60, 0);
    CKScoreNoteLine* line = track->CreateNoteLine(0, note, 0, -1);
    EXPECT_EQ(line->lyric, 0);
    // Moving just the line to syllable 1 shows which index is read: the note still links to "one",
    // yet "two" comes back.
    line->lyric = 1;
    EXPECT_EQ(track->GetNoteLineLyricText(line, buffer), 3);
    EXPECT_STREQ(buffer, "two");
}

TEST_F(LyricTextTest, SplitChainIsJoinedAndCutAtACharacter) {
    AddSyllable(0, "abcdefghijklmnopqrstuvwxyz0123456789");
    // Without a real split into several pieces, the joined read below would prove nothing.
    ASSERT_GT(lyrics->SplitSyllable(1, 0), 1);
    const int note = AddLinkedNote(0, 60, 0);
    EXPECT_EQ(track->GetNoteLyricText(track->GetNote(note), buffer), 36);
    EXPECT_STREQ(buffer, "abcdefghijklmnopqrstuvwxyz0123456789");

    std::string longText;
    for (int i = 0; i < 400; ++i) longText += "\xEA\xB0\x80";  // 1200 bytes of U+AC00
    AddSyllable(1920, longText);
    // The split may have added entries to the group, so the new syllable's index is looked up.
    const int last = static_cast<int>(lyrics->FindGroup(1)->syllables.size()) - 1;
    const int longNote = AddLinkedNote(1920, 62, last);
    const int n = track->GetNoteLyricText(track->GetNote(longNote), buffer);
    EXPECT_LT(n, static_cast<int>(kLyricTextBytes));
    // Each character takes 3 bytes, so a multiple of 3 means the cut fell between characters; the
    // strict bound above leaves room for the terminating zero.
    EXPECT_EQ(n % 3, 0);
    EXPECT_EQ(std::string(buffer), longText.substr(0, n));
}

}  // namespace
