/*
 * Exercises CKMidiStaff on a small generated song in three ways: reading a key marker out of the
 * chord entries, splitting a title into lines, and deriving lude entries from lyric syllables. The
 * marker tests put texts in through AddChord and then query the staff. The lude tests share a
 * fixture whose first track is a rap track; they add flagged syllables or ready-made ludes, call
 * AddLudeMarks and inspect the resulting list. Times in that list are in milliseconds, while
 * syllables are placed in ticks, 120 of them to 500 ms.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "layout/midi_staff.h"
#include "midi/mng_code.h"
#include "midi/mng_lude.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "tests/support/layout_fixture.h"

namespace {

using testsupport::FirstTrack;
using testsupport::MakeSmallSong;

// Creates the song's chord list on first use, so that several calls on one staff append to the
// same list.
void AddChord(CKMidiStaff& staff, int tick, const char* text) {
    ScoreData& song = *staff.scoreData;
    if (!song.chords) song.chords = std::make_unique<CKMngCode>(&song);
    song.chords->AddMarker(tick, text);
}

TEST(KeyMarkerTest, ParsesOriginalMaleAndFemaleKeys) {
    auto staff = MakeSmallSong();
    AddChord(*staff, 0, "KEY O:Am M:Cm W:Em");
    std::string text;
    ASSERT_TRUE(staff->FindKeyMarker(&text));
    EXPECT_EQ(text, "KEY O:Am M:Cm W:Em");
    bool minor = false;
    // 99 is no key signature, so a value the parser failed to write would show. The results count
    // sharps as positive and flats as negative: Am gives 0, Cm gives -3 and Em gives 1.
    int32_t original = 99, male = 99, female = 99;
    ASSERT_TRUE(staff->ParseKeyMarker(&minor, &original, &male, &female));
    EXPECT_TRUE(minor);
    EXPECT_EQ(original, 0);
    EXPECT_EQ(male, -3);
    EXPECT_EQ(female, 1);
}

TEST(KeyMarkerTest, MarkerMustBeTheFirstEntry) {
    auto staff = MakeSmallSong();
    AddChord(*staff, 0, "C");
    // This text would parse as a marker by itself; only the plain chord at tick 0 ahead of it
    // makes the search fail.
    AddChord(*staff, 480, "key O:G M:A W:D");
    EXPECT_FALSE(staff->FindKeyMarker(nullptr));
    // Starts as true so that the last check can show that a failed parse leaves the caller's value
    // alone.
    bool minor = true;
    EXPECT_FALSE(staff->ParseKeyMarker(&minor, nullptr, nullptr, nullptr));
    EXPECT_TRUE(minor);
}

TEST(KeyMarkerTest, LowerCaseKeyWordAndMajorKeys) {
    auto staff = MakeSmallSong();
    AddChord(*staff, 0, "key O:G M:A W:D");
    // Starts as true, the opposite of the expected result, so a major key has to be written and
    // not just left unset.
    bool minor = true;
    int32_t original = 0, male = 0, female = 0;
    ASSERT_TRUE(staff->ParseKeyMarker(&minor, &original, &male, &female));
    EXPECT_FALSE(minor);
    EXPECT_EQ(original, 1);
    EXPECT_EQ(male, 3);
    EXPECT_EQ(female, 2);
}

TEST(KeyMarkerTest, NoSongNoMarker) {
    CKMidiStaff staff;
    EXPECT_FALSE(staff.FindKeyMarker(nullptr));
}

TEST(TitleLinesTest, SplitsAtParenthesisAndByLength) {
    // Breaks keep every byte: the space before a break stays at the end of the earlier line. The
    // third title is 30 characters of 3 bytes each, 90 bytes in all, which split into 36, 36 and
    // 18 bytes, so no character is cut in two.
    const struct {
        const char* title;
        std::vector<std::string> lines;
    } cases[] = {
        {"Song (Live)", {"Song ", "(Live)"}},
        {"", {}},
        {"\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80"
         "\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80"
         "\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80"
         "\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80\xEA\xB0\x80",
         {std::string(36, 'x'), std::string(36, 'x'), std::string(18, 'x')}},
        {"The quick brown fox jumps over", {"The quick brown fox ", "jumps over"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        CKMidiStaff::SplitTitleLines(c.title, &lines);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.title;
        for (size_t k = 0; k < lines.size(); ++k) {
            // An expected line starting with x stands only for a length in bytes; other lines must
            // match exactly.
            if (c.lines[k][0] == 'x') EXPECT_EQ(lines[k].size(), c.lines[k].size());
            else EXPECT_EQ(lines[k], c.lines[k]);
        }
    }
}

class LudeMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        staff = MakeSmallSong();
        // AddLudeMarks returns 0 unless a rap track has syllables, so the voice set here is a
        // precondition of the tests that expect 1.
        FirstTrack(*staff)->voice = CKMidiStaff::kRap1;
        FirstTrack(*staff)->lyricVerse = 2;
        ScoreData& song = *staff->scoreData;
        song.lyrics = std::make_unique<CKMngLyric>(&song);
    }
    void AddSyllable(int tick, uint32_t flags) {
        CKMngLyric& lyrics = *staff->scoreData->lyrics;
        LyricSyllable* syllable = lyrics.NewSyllable(tick, 2);
        lyrics.SetText(syllable, "la", 2, 1, flags, 0);
    }
    std::unique_ptr<CKMidiStaff> staff;
};

// Flag 0x40 opens a verse and 0x80 closes it. The stretch before the first opening becomes the
// prelude, and the gap from 5000 to 6000 ms the interlude. The last 0x40 has no closing flag after
// it, so the postlude runs from there to the song's end. The unflagged syllable at tick 600 makes
// no entry.
TEST_F(LudeMarksTest, SectionFlagsGiveLudes) {
    AddSyllable(240, 0x40);   // 1000 ms
    AddSyllable(600, 0);
    AddSyllable(1200, 0x80);  // 5000 ms
    AddSyllable(1440, 0x40);  // 6000 ms
    ASSERT_EQ(staff->AddLudeMarks(), 1);
    const auto& entries = staff->scoreData->ludes->entries;
    const int end = staff->scoreData->songEndTime;
    const struct {
        int start, end, type;
        const char* label;
    } expected[] = {{0, 1000, 1, "-Prelude-"},
                    {1000, 5000, 'd', nullptr},
                    {5000, 6000, 20, "-Interlude-"},
                    {6000, end, 80, "-Postlude-"}};
    ASSERT_EQ(entries.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(entries[k]->start, expected[k].start) << k;
        EXPECT_EQ(entries[k]->end, expected[k].end) << k;
        EXPECT_EQ(entries[k]->type, expected[k].type) << k;
        // A missing label and an empty one compare equal here.
        EXPECT_EQ(entries[k]->label.value_or(""), expected[k].label ? expected[k].label : "") << k;
    }
}

TEST_F(LudeMarksTest, NeedsARapTrackWithSyllables) {
    EXPECT_EQ(staff->AddLudeMarks(), 0);
    AddSyllable(240, 0x40);
    // With a syllable now present, the voice is the only condition left unmet.
    FirstTrack(*staff)->voice = 0;
    EXPECT_EQ(staff->AddLudeMarks(), 0);
}

TEST_F(LudeMarksTest, ExistingVersesGainPreludeAndPostlude) {
    AddSyllable(240, 0);
    // The verse covers neither end of the song, so an entry is added on each side of it: one up to
    // 2000 and one from 4000.
    staff->scoreData->AddLude(2000, 4000, 'd', "x");
    ASSERT_EQ(staff->AddLudeMarks(), 1);
    const auto& entries = staff->scoreData->ludes->entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->type, 1);
    EXPECT_EQ(entries[0]->end, 2000);
    EXPECT_FALSE(entries[1]->label.has_value());
    EXPECT_EQ(entries[2]->type, 80);
    EXPECT_EQ(entries[2]->start, 4000);
}

// Entries hold times only: verses keep theirs and lose their texts, other entries stay as given.
TEST_F(LudeMarksTest, ExistingEntriesKeepTheirTimes) {
    AddSyllable(240, 0);
    ScoreData& song = *staff->scoreData;
    // The three entries touch, leaving no gap between them, so only the two ends of the song are
    // filled and three entries become five. Types d and e both count as verses.
    song.AddLude(2000, 4000, 'd', "one");
    song.AddLude(4000, 5000, 20, "-Interlude-");
    song.AddLude(5000, 7000, 'e', "two");
    ASSERT_EQ(staff->AddLudeMarks(), 1);
    const auto& entries = song.ludes->entries;
    const struct {
        int start, end, type;
        const char* label;
    } expected[] = {{0, 2000, 1, "-Prelude-"},        {2000, 4000, 'd', nullptr},
                    {4000, 5000, 20, "-Interlude-"},  {5000, 7000, 'e', nullptr},
                    {7000, song.songEndTime, 80, "-Postlude-"}};
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t k = 0; k < entries.size(); ++k) {
        EXPECT_EQ(entries[k]->start, expected[k].start) << k;
        EXPECT_EQ(entries[k]->end, expected[k].end) << k;
        EXPECT_EQ(entries[k]->type, expected[k].type) << k;
        EXPECT_EQ(entries[k]->label.value_or(""), expected[k].label ? expected[k].label : "") << k;
    }
}

}  // namespace
