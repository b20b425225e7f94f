/*
 * Builds a small song by hand and checks how a track compares measures and acts on the result:
 * whether two may be joined, whether their lyrics or chords agree, and which lines print. The last
 * tests cover the counting of repeat passes and the lists of graded notes. Each test works on the
 * fixture's staff and track. Lines are added by tick, and tests that compare lines then call
 * IndexLinesByTick before using the parts' line ranges. Chord ranges, key signatures and flags are
 * written straight into the parts, so a case can differ in one respect alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "score/chord_text.h"
#include "score/font_holder.h"
#include "score/staff_layout.h"
#include "midi/mng_code.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "tests/support/fake_measurer.h"
#include "tests/support/hand_lines.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::AddNoteLine;
using testsupport::AddRestLine;
using testsupport::IndexLinesByTick;

// Parts are one measure apart, so part p starts at tick p * 480; an eighth is 60 ticks and eight
// of them fill the measure.
constexpr int kMeasure = 480;  // 4/4 at 120 ticks per quarter

class PartCompareTest : public ::testing::Test {
protected:
    // The table tests also call this at the start of each case: it replaces the song, so lines,
    // chords and flags of the last case are gone. Pointers taken from the old staff are dead
    // afterwards.
    void SetUp() override {
        notarix::ResetSettings();
        staff = testsupport::MakeSmallSong();
        track = testsupport::FirstTrack(*staff);
    }
    void TearDown() override { notarix::ResetSettings(); }

    // The pointer is borrowed from the track and must not be kept across another SetUp.
    CKScorePart* Part(int i) { return track->parts[i].get(); }

    // Shows the track at `slot` of two shown tracks; the other one is an empty track.
    void ShowTrackAt(int slot) {
        // Added when missing, so repeated calls within a test do not pile up tracks. The track
        // under test stays at index 0; growing the vector moves the owning pointers, not the
        // track, so `track` remains valid.
        if (staff->tracks.size() < 2) staff->tracks.push_back(std::make_unique<CKScoreTrack>(staff.get()));
        staff->auxList = slot == 0 ? std::vector<int>{0, 1} : std::vector<int>{1, 0};
    }

    // Eighths from the start of part p; keys 60, 61, ... with the first `changed` raised a tone.
    void AddEighths(int p, int count, int changed) {
        // With changed = 3 the keys run 62, 63, 64, 63, 64, 65 and so on, against 60, 61, 62, 63,
        // 64, 65: the first three differ and the rest match at the same offsets.
        for (int i = 0; i < count; ++i)
            AddNoteLine(*track, 0, p * kMeasure + i * 60, 60, 60 + i + (i < changed ? 2 : 0));
    }

    // Reads the visible flags of one voice's lines in a part. The lines of a part lie together,
    // from firstLine for lineCount entries, so the result is in line order and depends on
    // IndexLinesByTick having run.
    std::vector<int> Visible(int p, int voice) {
        std::vector<int> out;
        const CKScorePart* part = Part(p);
        for (int i = 0; i < part->lineCount[voice]; ++i)
            out.push_back(track->noteLines[voice][part->firstLine[voice] + i]->visible);
        return out;
    }

    std::unique_ptr<CKMidiStaff> staff;
    // Borrowed from staff and set again in each SetUp, since the staff it points into is replaced
    // there.
    CKScoreTrack* track = nullptr;
};

// One comparison of part 0, which has eight eighths, with part 1, which has linesB of them with
// changedB keys raised. `loose` and `exact` are the results expected of CanJoinParts with its last
// argument false and true.
struct JoinCase {
    const char* name;
    int linesB;
    int changedB;
    std::function<void(CKScorePart* b)> alter;
    int loose;
    int exact;
};

TEST_F(PartCompareTest, JoinsMeasuresThatHoldTheSameMusic) {
    // The rows bracket the limits of the loose join. Of eight notes four may differ but not five;
    // of seven, three but not four. Two lines fewer still join, three do not. The exact join fails
    // on each of these differences. Length, key signature, accidental rule and drum layout rule
    // out both kinds, even when the notes are equal.
    const JoinCase cases[] = {
        {"same", 8, 0, nullptr, 1, 1},
        {"threeKeysDiffer", 8, 3, nullptr, 1, 0},
        {"halfTheKeysDiffer", 8, 4, nullptr, 1, 0},
        {"fiveKeysDiffer", 8, 5, nullptr, 0, 0},
        {"oddCountHalfIsTruncated", 7, 4, nullptr, 0, 0},
        {"oddCountThreeDiffer", 7, 3, nullptr, 1, 0},
        {"twoLinesFewer", 6, 0, nullptr, 1, 0},
        {"threeLinesFewer", 5, 0, nullptr, 0, 0},
        {"otherLength", 8, 0, [](CKScorePart* b) { b->length = 360; }, 0, 0},
        {"otherKey", 8, 0, [](CKScorePart* b) { b->keySig = 1; }, 0, 0},
        {"otherAccidentalRule", 8, 0, [](CKScorePart* b) { b->noAccidentals = 1; }, 0, 0},
        {"drumLayoutOnOneSide", 8, 0, [](CKScorePart* b) { b->staffLayout = 8; }, 0, 0},
    };
    for (const JoinCase& c : cases) {
        SetUp();
        AddEighths(0, 8, 0);
        AddEighths(1, c.linesB, c.changedB);
        IndexLinesByTick(*track);
        // Rows with a null `alter` hold an empty std::function, which would throw if called.
        if (c.alter) c.alter(Part(1));
        EXPECT_EQ(track->CanJoinParts(Part(0), Part(1), false), c.loose) << c.name;
        EXPECT_EQ(track->CanJoinParts(Part(0), Part(1), true), c.exact) << c.name;
        EXPECT_EQ(track->CanJoinParts(Part(1), Part(0), false), c.loose) << c.name << " reversed";
    }
}

TEST_F(PartCompareTest, LooseJoinNeedsTheSameOffsetAndIgnoresRests) {
    // The same keys one eighth later have no partner.
    for (int i = 0; i < 4; ++i) AddNoteLine(*track, 0, i * 120, 120, 60 + i);
    // The rest brings part 1 to four lines like part 0, so the line counts cannot explain the
    // refusal. Its notes stand at offsets 60, 180 and 300, while those of part 0 stand at 0, 120,
    // 240 and 360: no offset is shared, though the keys are.
    AddRestLine(*track, 0, kMeasure, 60);
    for (int i = 0; i < 3; ++i) AddNoteLine(*track, 0, kMeasure + 60 + i * 120, 120, 60 + i);
    IndexLinesByTick(*track);
    EXPECT_EQ(track->CanJoinParts(Part(0), Part(1), false), 0);
}

TEST_F(PartCompareTest, JoinAsksForTheSameChords) {
    AddEighths(0, 8, 0);
    AddEighths(1, 8, 0);
    IndexLinesByTick(*track);
    ScoreData& song = *staff->scoreData;
    // The notes are equal, which joins both ways in the table above, so the chords C and F alone
    // must turn both results to 0. firstChord is an index into the song's chord list, here in the
    // order of the AddMarker calls.
    song.chords = std::make_unique<CKMngCode>(&song);
    song.chords->AddMarker(0, "C");
    song.chords->AddMarker(kMeasure, "F");
    Part(0)->firstChord = 0;
    Part(0)->chordCount = 1;
    Part(1)->firstChord = 1;
    Part(1)->chordCount = 1;
    EXPECT_EQ(track->CanJoinParts(Part(0), Part(1), false), 0);
    EXPECT_EQ(track->CanJoinParts(Part(0), Part(1), true), 0);
}

class LyricRowsTest : public PartCompareTest {
protected:
    void SetUp() override {
        PartCompareTest::SetUp();
        track->lyricVerse = 1;
        ScoreData& song = *staff->scoreData;
        if (!song.lyrics) song.lyrics = std::make_unique<CKMngLyric>(&song);
        syllables = 0;
    }

    // Adds a note with its own syllable in verse 1. The note finds the syllable by its position in
    // the verse, which `syllables` counts, so calls must come in rising tick order for note and
    // text to stay paired.
    CKScoreNoteLine* AddSung(int tick, int key, const std::string& text) {
        const LyricSyllable* syllable = staff->scoreData->lyrics->NewSyllable(tick, 1);
        staff->scoreData->lyrics->SetText(syllable, text.c_str(), 1, 1, 0x1, 0);
        CKScoreNoteLine* line = AddNoteLine(*track, 0, tick, 120, key);
        CKScoreNote* note = track->GetNote(line->GetNoteIndex(0));
        note->lyricLink = 1;
        note->lyricIndex = syllables++;
        line->hasLyric = 1;
        return line;
    }

    int syllables = 0;
};

// Part 1 sings "la li" where parts 0 and 2 sing "la lu". The exact join still accepts parts 0 and
// 1, so words do not enter into it; CompareLyricRows has to be asked separately and returns 1 for
// equal rows.
TEST_F(LyricRowsTest, EqualNotesWithOtherWordsJoinButTheirLyricsDiffer) {
    AddSung(0, 60, "la");
    AddSung(120, 62, "lu");
    AddSung(kMeasure, 60, "la");
    AddSung(kMeasure + 120, 62, "li");
    AddSung(2 * kMeasure, 60, "la");
    AddSung(2 * kMeasure + 120, 62, "lu");
    IndexLinesByTick(*track);
    EXPECT_EQ(track->CanJoinParts(Part(0), Part(1), true), 1);
    EXPECT_EQ(track->CompareLyricRows(Part(0), Part(1)), 0);
    EXPECT_EQ(track->CompareLyricRows(Part(0), Part(2)), 1);
}

TEST_F(LyricRowsTest, MelismaAddsAHyphenExceptAfterTheLastLine) {
    CKScoreNoteLine* a0 = AddSung(0, 60, "a");
    CKScoreNoteLine* a1 = AddSung(120, 62, "b");
    AddSung(kMeasure, 60, "a");
    CKScoreNoteLine* b1 = AddSung(kMeasure + 120, 62, "b");
    IndexLinesByTick(*track);
    a1->inMelisma = 1;
    b1->inMelisma = 1;
    EXPECT_EQ(track->CompareLyricRows(Part(0), Part(1)), 1) << "no hyphen after the last line";
    // Now the mark is on a line with another after it, so part 0 reads "a-b" while part 1 still
    // reads "ab".
    a0->inMelisma = 1;
    EXPECT_EQ(track->CompareLyricRows(Part(0), Part(1)), 0) << "a-b against ab";
}

TEST_F(LyricRowsTest, AContinuingSyllableIsMeasuredWithItsHyphen) {
    testsupport::FakeMeasurer measurer;
    notarix::ViewSettings view;
    view.textMeasureCallback = &testsupport::FakeMeasure;
    staff->UseViewSettings(&view);
    LOGFONTA font{};
    font.height = 20;
    std::strcpy(font.faceName, "Batang");
    staff->layout.fonts[kFontSlotLyric].SetLogFont(&font);
    CKScoreNoteLine* line = AddSung(0, 60, "la");
    const int unit = measurer.Sizes().unitWidth;
    // Two letters give two units. Adding 0x200 to the syllable's flags below leaves the text as it
    // is, yet the width grows by one unit for the hyphen.
    EXPECT_EQ(track->GetLyricTextWidth(line), 2 * unit);
    CKMngLyric& lyrics = *staff->scoreData->lyrics;
    lyrics.SetTextFlags(lyrics.GetSyllable(1, 0), 1, 1, 0x1 | 0x200);
    EXPECT_EQ(track->GetLyricTextWidth(line), 3 * unit);
}

struct ChordCase {
    const char* name;
    std::vector<std::pair<int, const char*>> chords;  // tick, name; "?" has no shown root
    // The first number indexes the chord list, not the part. Parts without chords are given {0,
    // 0}.
    std::vector<std::pair<int, int>> ranges;          // first chord and count of parts 0 to 3
    int shownSlot;
    int expected;
    int a = 1;  // the two parts compared
    int b = 3;
};

TEST_F(PartCompareTest, ChordLettersOfTwoParts) {
    const int m = kMeasure;
    // Roots are compared by letter: G equals G7 and C equals C#m, and C followed by C7 counts as
    // one C. A part with one chord fewer that starts late borrows the chord in force: in
    // "fewerTakesTheChordInForce" part 3 has G at offset 240 and takes C from part 2, giving C, G
    // like part 1. With G at its very start it borrows nothing and differs.
    const ChordCase cases[] = {
        {"same", {{m, "C"}, {m + 240, "G"}, {3 * m, "C"}, {3 * m + 240, "G7"}}, {{0, 0}, {0, 2}, {0, 0}, {2, 2}}, 0, 1},
        {"otherLetter", {{m, "C"}, {m + 240, "G"}, {3 * m, "C"}, {3 * m + 240, "A"}}, {{0, 0}, {0, 2}, {0, 0}, {2, 2}}, 0, 0},
        {"sharpReadsAsItsLetter", {{m, "C"}, {3 * m, "C#m"}}, {{0, 0}, {0, 1}, {0, 0}, {1, 1}}, 0, 1},
        {"repeatedLetterDropped", {{m, "C"}, {m + 240, "C7"}, {3 * m, "C"}}, {{0, 0}, {0, 2}, {0, 0}, {2, 1}}, 0, 1},
        {"fewerTakesTheChordInForce", {{m, "C"}, {m + 240, "G"}, {2 * m, "C"}, {3 * m + 240, "G"}},
         {{0, 0}, {0, 2}, {2, 1}, {3, 1}}, 0, 1},
        {"chordInForceDiffers", {{m, "C"}, {m + 240, "G"}, {2 * m, "F"}, {3 * m + 240, "G"}},
         {{0, 0}, {0, 2}, {2, 1}, {3, 1}}, 0, 0},
        {"chordInForceSkipsAnEmptyRoot", {{0, "C"}, {240, "G"}, {m, "C"}, {2 * m, "?"}, {3 * m + 240, "G"}},
         {{0, 2}, {2, 1}, {3, 1}, {4, 1}}, 0, 1, 0, 3},
        {"fewerStartingAtItsStartTakesNothing", {{m, "C"}, {m + 240, "G"}, {2 * m, "C"}, {3 * m, "G"}},
         {{0, 0}, {0, 2}, {2, 1}, {3, 1}}, 0, 0},
        {"countsDifferByTwo", {{m, "C"}, {m + 120, "F"}, {m + 240, "G"}, {3 * m, "C"}}, {{0, 0}, {0, 3}, {0, 0}, {3, 1}}, 0, 0},
        {"emptyRoot", {{m, "C"}, {3 * m, "?"}}, {{0, 0}, {0, 1}, {0, 0}, {1, 1}}, 0, 0},
        {"indexOutsideTheList", {{m, "C"}}, {{0, 0}, {0, 1}, {0, 0}, {7, 1}}, 0, 0},
        {"notTheFirstTrackOfTheSystem", {{m, "C"}, {3 * m, "A"}}, {{0, 0}, {0, 1}, {0, 0}, {1, 1}}, 1, 1},
    };
    for (const ChordCase& c : cases) {
        SetUp();
        ScoreData& song = *staff->scoreData;
        song.chords = std::make_unique<CKMngCode>(&song);
        for (const auto& [tick, name] : c.chords) song.chords->AddMarker(tick, name);
        // The marker keeps its place in the list but loses its root, so the indexes in `ranges`
        // still hold.
        for (auto& chord : song.chords->entries)
            if (chord->text == "?") chord->shownRoot[0] = '\0';
        for (int p = 0; p < 4; ++p) {
            Part(p)->firstChord = c.ranges[p].first;
            Part(p)->chordCount = c.ranges[p].second;
        }
        ShowTrackAt(c.shownSlot);
        // In the last row the letters C and A differ, yet 1 is expected because the track is shown
        // second and its chords are not compared.
        EXPECT_EQ(track->SameChords(Part(c.a), Part(c.b)), c.expected) << c.name;
        EXPECT_EQ(track->SameChords(Part(c.b), Part(c.a)), c.expected) << c.name << " reversed";
    }
}

// Only the top shown track compares chords, whichever slot the last page drawn gave the track.
TEST_F(PartCompareTest, ChordsCountByTheShownOrderNotByTheLastDraw) {
    const int m = kMeasure;
    ScoreData& song = *staff->scoreData;
    song.chords = std::make_unique<CKMngCode>(&song);
    song.chords->AddMarker(m, "C");
    song.chords->AddMarker(3 * m, "A");
    Part(1)->firstChord = 0;
    Part(1)->chordCount = 1;
    Part(3)->firstChord = 1;
    Part(3)->chordCount = 1;
    for (int slot : {0, 1}) {
        ShowTrackAt(slot);
        // trackSlot is set to the opposite of the shown position, so a comparison that relied on
        // it would give the reverse of both expected results.
        track->trackSlot = 1 - slot;
        EXPECT_EQ(track->SameChords(Part(1), Part(3)), slot == 0 ? 0 : 1) << "shown at " << slot;
    }
}

// A moved chord is compared as its measure spells it: C moved up three reads Eb in flats, D# in sharps.
TEST_F(PartCompareTest, ChordsCompareAsTheirMeasuresPrintThem) {
    ScoreData& song = *staff->scoreData;
    song.chords = std::make_unique<CKMngCode>(&song);
    song.chords->AddMarker(kMeasure, "C");
    song.chords->AddMarker(3 * kMeasure, "C");
    song.chords->Transpose(3, 1);
    Part(1)->firstChord = 0;
    Part(1)->chordCount = 1;
    Part(3)->firstChord = 1;
    Part(3)->chordCount = 1;
    Part(1)->keySig = -3;
    // Both chords are the same C moved by three. With part 1 fixed at three flats, a part 3 in
    // flats gives Eb and E equals E; in three sharps it gives D#, and the letters E and D differ.
    for (int key : {-3, 3}) {
        Part(3)->keySig = key;
        EXPECT_EQ(PrintedChordText(*track, Part(3), 1), key < 0 ? "Eb" : "D#");
        EXPECT_EQ(track->SameChords(Part(1), Part(3)), key < 0 ? 1 : 0) << key;
    }
}

// The offset within the measure is what has to match: the note found in part 2 has key 48 against
// 60 and lies in the other voice. A rest at that offset does not count.
TEST_F(PartCompareTest, LyricRowFindsANoteAtTheSameOffsetInEitherVoice) {
    CKScoreNoteLine* line = AddNoteLine(*track, 0, 120, 120, 60);
    AddRestLine(*track, 0, kMeasure + 120, 120);
    AddNoteLine(*track, 1, 2 * kMeasure + 120, 120, 48);
    IndexLinesByTick(*track);
    EXPECT_EQ(track->HasLyricRowInPart(Part(0), Part(1), line), 0) << "a rest";
    EXPECT_EQ(track->HasLyricRowInPart(Part(0), Part(2), line), 1) << "second voice";
    EXPECT_EQ(track->HasLyricRowInPart(Part(0), Part(3), line), 0) << "empty part";
}

TEST_F(PartCompareTest, ResetShowsThePartsLinesAgain) {
    AddNoteLine(*track, 0, 0, 120, 72);
    AddNoteLine(*track, 1, 0, 480, 48);
    AddNoteLine(*track, 0, kMeasure, 120, 72);
    IndexLinesByTick(*track);
    // Every line, the one in part 1 included, is first put into a state the reset must undo;
    // stemDir2 is made to differ from stemDir whatever its value. The line in part 1 then shows
    // that the reset stops at the part's end.
    for (int v = 0; v < 2; ++v) {
        for (auto& line : track->noteLines[v]) {
            line->visible = 0;
            line->stemDir2 = line->stemDir == 1 ? 2 : 1;
            line->mergeMark = 1;
        }
    }
    CKScorePart* part = Part(0);
    part->barFlags = 0x1000040;
    part->repeatCount = 3;
    part->merged = 0;
    part->sameNotes = 0;
    part->sameLyrics = 0;
    part->mergeEnd = 5;
    track->ResetPartMerge(part);
    EXPECT_EQ(part->barFlags, 1u);
    EXPECT_EQ(part->repeatCount, -1);
    EXPECT_EQ(part->merged, 1);
    EXPECT_EQ(part->sameNotes, 1);
    EXPECT_EQ(part->sameLyrics, 1);
    EXPECT_EQ(part->mergeEnd, 0);
    for (int v = 0; v < 2; ++v) {
        const CKScoreNoteLine* line = track->noteLines[v][0].get();
        EXPECT_EQ(line->visible, 1);
        EXPECT_EQ(line->stemDir2, line->stemDir);
        EXPECT_EQ(line->mergeMark, 0);
    }
    EXPECT_EQ(track->noteLines[0][1]->visible, 0) << "the next part keeps its state";
}

// Part 1 repeats part 0 except in its second beat, where a beamed 62 and 64 stand against a 62 and
// a rest.
TEST_F(PartCompareTest, MergedPassHidesWhatRepeatsInPrint) {
    const uint32_t beamFirst = 0x10000 | 0x20000;
    const uint32_t beamLast = 0x10000 | 0x80000;
    AddNoteLine(*track, 0, 0, 120, 60);
    AddNoteLine(*track, 0, 120, 60, 62);
    AddRestLine(*track, 0, 180, 60);
    AddNoteLine(*track, 0, 240, 120, 60);
    AddNoteLine(*track, 0, 360, 60, 65)->flags = beamFirst;
    AddNoteLine(*track, 0, 420, 60, 67)->flags = beamLast;
    AddNoteLine(*track, 0, kMeasure, 120, 60);
    AddNoteLine(*track, 0, kMeasure + 120, 60, 62)->flags = beamFirst;
    AddNoteLine(*track, 0, kMeasure + 180, 60, 64)->flags = beamLast;
    AddRestLine(*track, 0, kMeasure + 240, 120);
    AddNoteLine(*track, 0, kMeasure + 360, 60, 65)->flags = beamFirst;
    AddNoteLine(*track, 0, kMeasure + 420, 60, 67)->flags = beamLast;
    IndexLinesByTick(*track);
    Part(0)->sameNotes = 0;

    track->AdjustNoteLinesForPrint(Part(0), Part(1));
    EXPECT_EQ(Visible(1, 0), (std::vector<int>{1, 1, 1, 1, 1, 1})) << "screen layout";

    staff->layout.layoutFlags = StaffLayout::kPrint;
    track->AdjustNoteLinesForPrint(Part(0), Part(1));
    // The first note and the last beamed pair repeat and are hidden, and so is the rest, though
    // part 0 has a note there. The 62 has an equal in part 0, but its beam partner 64 has none, so
    // the whole beam group stays visible.
    EXPECT_EQ(Visible(1, 0), (std::vector<int>{0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(Visible(0, 0), (std::vector<int>{1, 1, 1, 1, 1, 1}));

    Part(0)->sameNotes = 1;
    // Shows part 1's lines again, so that the zeros below come from the second pass alone. With
    // sameNotes set on part 0 even the 62 and 64 pair is hidden.
    track->ResetPartMerge(Part(1));
    track->AdjustNoteLinesForPrint(Part(0), Part(1));
    EXPECT_EQ(Visible(1, 0), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST_F(PartCompareTest, PassesBeforeAVisiblePart) {
    track->BuildVisiblePartList(true);
    Part(1)->barFlags = CKScorePart::kExplicitRepeatCount;
    Part(1)->repeatCount = 3;
    Part(2)->barFlags = CKScorePart::kExplicitRepeatCount;
    Part(2)->repeatCount = -1;
    Part(3)->repeatCount = 5;
    // Running totals of the passes before part i. Part 0 adds 1, part 1 its explicit 3, part 2
    // nothing because its explicit count is -1, and part 3 adds 1 since its 5 lacks the flag: 0,
    // 1, 4, 4, 5. An index past the end gives the full total, a negative one 0.
    const int expected[] = {0, 1, 4, 4, 5};
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(track->CountFirstEndingParts(i), expected[i]) << i;
    EXPECT_EQ(track->CountFirstEndingParts(99), 5);
    EXPECT_EQ(track->CountFirstEndingParts(-1), 0);
}

TEST_F(PartCompareTest, GradeListsHoldEachGradedMeasureOnce) {
    AddNoteLine(*track, 0, 0, 120, 60);
    AddNoteLine(*track, 0, 120, 120, 62);
    AddNoteLine(*track, 1, 200, 120, 40);
    AddNoteLine(*track, 0, kMeasure, 120, 64);
    AddNoteLine(*track, 1, 2 * kMeasure, 120, 41);
    IndexLinesByTick(*track);
    // Set before the lists are built, because gradeValues takes the x of each graded part: 100 for
    // part 0 and 200 for part 1.
    for (int p = 0; p < 4; ++p) Part(p)->x = 100 * (p + 1);
    // One grade per note, in the order the notes were added. Note 2 with -100 is left out and
    // keeps grade 0. Notes 0 and 1 share part 0, which is listed once; note 4 is graded but in the
    // second voice, so part 2 is not listed.
    const int32_t grades[] = {5, 2, -100, 3, 7};
    track->BuildGradeLists(grades, 5);
    EXPECT_EQ(track->gradeNotes, (std::vector<int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(track->gradeParts, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(track->gradeValues, (std::vector<int32_t>{100, 200}));
    EXPECT_EQ(track->GetNote(0)->grade, 5);
    EXPECT_EQ(track->GetNote(2)->grade, 0);
    // Indexes outside the list are clamped to its first or last entry; once the list is empty, the
    // same calls return -1.
    EXPECT_EQ(track->GetSectionPart(-3), 0);
    EXPECT_EQ(track->GetSectionPart(9), 1);
    EXPECT_EQ(track->GetSectionValue(9), 200);

    EXPECT_EQ(track->IsSectionNoteLine(0), 0) << "outside the grade view";
    EXPECT_EQ(track->IsSectionPart(Part(0)), 0) << "outside the grade view";
    staff->layout.layoutFlags = StaffLayout::kScreen | StaffLayout::kGradeView;
    EXPECT_EQ(track->IsSectionNoteLine(0), 1);
    EXPECT_EQ(track->IsSectionNoteLine(2), 0);
    EXPECT_EQ(track->IsSectionPart(Part(1)), 1);
    EXPECT_EQ(track->IsSectionPart(Part(2)), 0) << "graded only in the second voice";

    // The grade view is still on here, so the final IsSectionPart result of 0 comes from the
    // emptied lists and not from the layout flags.
    track->BuildGradeLists(nullptr, 0);
    EXPECT_TRUE(track->gradeNotes.empty());
    EXPECT_EQ(track->GetNote(0)->grade, 0);
    EXPECT_EQ(track->GetSectionPart(0), -1);
    EXPECT_EQ(track->GetSectionValue(0), -1);
    EXPECT_EQ(track->IsSectionPart(Part(0)), 0);
}

TEST_F(PartCompareTest, GradesBeyondTheNotesAreIgnored) {
    AddNoteLine(*track, 0, 0, 120, 60);
    // The one note has grade 0, which adds no entry, and the two 4s belong to indexes 1 and 2,
    // where there is no note.
    const int32_t grades[] = {0, 4, 4};
    track->BuildGradeLists(grades, 3);
    EXPECT_TRUE(track->gradeNotes.empty());
    EXPECT_TRUE(track->gradeParts.empty());
}

}  // namespace
