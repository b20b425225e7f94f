// The key control moves every staff the piano staves show: the two staves split from one track of
// both hands, and a melody joined to a hand of such a track, signature and notes, on screen, in
// print and in practice, for the hand practised and the hand not practised alike.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "layout/glyph_index.h"
#include "practice_run.h"
#include "score/note_spelling.h"
#include "score/score_note.h"
#include "score/score_part.h"
#include "shown_staves.h"
#include "tests/support/two_hand_song.h"

namespace {

using testsupport::MeterNote;
using testsupport::MeterSong;

constexpr int kDivision = 480;
constexpr int kBars = 4;

using Keys = std::multiset<int>;

// One "Piano" track of both hands: whole-bar chords, C2 then G2 under C4 E4 G4.
MeterSong OneTrackPiano() {
    MeterSong s;
    s.name = "one track of both hands";
    s.rightName = "Piano";
    for (int bar = 0; bar < kBars; ++bar)
        for (int key : {bar % 2 ? 43 : 36, 60, 64, 67}) s.right.push_back({bar * 8, 8, key});
    s.lengthEighths = kBars * 8;
    return s;
}

// A "Melody" of quarters over C5-G5 beside an "Accompaniment" of both hands: half-note chords,
// C3 under C4 E4 G4.
MeterSong MelodyOverAccompaniment() {
    MeterSong s;
    s.name = "a melody joined to a track of both hands";
    s.rightName = "Melody";
    s.leftName = "Accompaniment";
    const int tune[] = {72, 74, 76, 77, 79, 77, 76, 74};
    for (int i = 0; i < kBars * 4; ++i) s.right.push_back({i * 2, 2, tune[i % 8]});
    for (int half = 0; half < kBars * 2; ++half)
        for (int key : {48, 60, 64, 67}) s.left.push_back({half * 4, 4, key});
    s.lengthEighths = kBars * 8;
    return s;
}

// A "Right Hand" of quarters over C5-G5 and a "Left Hand" of quarters under C3.
MeterSong TwoTrackPiano() {
    MeterSong s;
    s.name = "a track for each hand";
    for (int i = 0; i < kBars * 4; ++i) {
        s.right.push_back({i * 2, 2, 72 + i % 5});
        s.left.push_back({i * 2, 2, 48 - i % 4});
    }
    s.lengthEighths = kBars * 8;
    return s;
}

struct Case {
    MeterSong song;
    Staves staves;
    int shift;
    int key;  // the signature the shift gives: sharps positive, flats negative
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.song.name << " at " << c.shift; }

const Case kCases[] = {
    {OneTrackPiano(), {{"Piano", 1}, {"Piano", 4}}, 3, -3},
    {MelodyOverAccompaniment(), {{"Melody", 1}, {"Accompaniment", 4}}, 2, 2},
};

// The page checks of a moved song.
class TransposedPageTest : public PracticeRunTest {
protected:
    std::string Write(const MeterSong& song) {
        const std::string path = testsupport::TempPath("transposed_staves") + ".mid";
        EXPECT_TRUE(testsupport::WriteFile(path, testsupport::BuildMeterSong(song, kDivision, kUsPerQuarter)));
        return path;
    }

    // Every note of the song shifted, by the side of middle C it is on: the upper staff's, the lower's.
    static std::pair<Keys, Keys> ShiftedKeys(const MeterSong& song, int shift) {
        std::pair<Keys, Keys> keys;
        for (const auto* hand : {&song.right, &song.left})
            for (const MeterNote& n : *hand) (n.key >= 60 ? keys.first : keys.second).insert(n.key + shift);
        return keys;
    }

    static Keys NoteKeys(const CKScoreTrack& track) {
        Keys keys;
        for (const auto& note : track.notes) keys.insert(note->key);
        return keys;
    }

    // Key-signature glyphs of a list of records: (sharps, flats).
    static std::pair<int, int> SignatureGlyphs(const std::vector<NoteItem>& items) {
        std::pair<int, int> signs;
        for (const NoteItem& item : items) {
            if (item.kind != kNoteItemGlyph) continue;
            if (item.text[0] == GlyphAt(SymbolGlyphTable, SymbolGlyph::KeySharp)) ++signs.first;
            if (item.text[0] == GlyphAt(SymbolGlyphTable, SymbolGlyph::KeyFlat)) ++signs.second;
        }
        return signs;
    }

    // The keys of the note heads drawn.
    static Keys HeadKeys(const std::vector<NoteItem>& items) {
        Keys keys;
        for (const NoteItem& item : items)
            if (item.kind == kNoteItemGlyph && item.listValue == 1 && item.value == 0 && item.id1 != -1)
                keys.insert(+item.id2);
        return keys;
    }

    // The key signature every staff start shows: |key| signs of its kind at each, none of the other.
    std::pair<int, int> ExpectedSignatures(int key) {
        const int starts = static_cast<int>(E().Staff()->courses.size()) * NX_GetVisibleTrackCnt();
        return key > 0 ? std::make_pair(key * starts, 0) : std::make_pair(0, -key * starts);
    }

    // Every print page's records of the print view mode, with the signatures its staff starts
    // should show in that key and, when asked, the staves printed.
    std::vector<NoteItem> PrintedItems(int printMode, int key, std::pair<int, int>* expectedSignatures,
                                       Staves* printed = nullptr) {
        std::vector<NoteItem> items;
        const int pages = NX_BeginPrinting(printMode, 0, 1, 1, 3, 1, 1);
        for (int page = 1; page <= pages; ++page) {
            const int count = NX_UpdatePrintPage(page);
            for (int i = 0; i < count; ++i) {
                NoteItem item{};
                NX_GetNoteItem(i, &item, 0);
                items.push_back(item);
            }
        }
        *expectedSignatures = ExpectedSignatures(key);
        if (printed != nullptr) *printed = ShownStaves();
        NX_EndPrinting();
        return items;
    }

    // Every measure of every shown staff in the key.
    void ExpectShownMeasuresInKey(int key) {
        const CKMidiEditor& staff = *E().Staff();
        ASSERT_GT(staff.VisibleTrackCount(false), 0);
        for (int i = 0; i < staff.VisibleTrackCount(false); ++i) {
            const CKScoreTrack& track = *staff.VisibleTrack(i);
            SCOPED_TRACE(track.name.value_or("?") + " staff " + std::to_string(i));
            ASSERT_FALSE(track.parts.empty());
            for (const auto& part : track.parts) EXPECT_EQ(part->keySig, key);
        }
    }

    // Every note of the run's record tracks is spelled in the page's key, as the song's notes are:
    // in E-flat major E-flat and B-flat carry no sign of their own and A-flat is no G-sharp.
    void ExpectRecordedNotesSpelledInKey(int key) {
        int checked = 0;
        for (const CKScoreTrack* record : PlayedRecordTracks(*E().Staff())) {
            for (const auto& note : record->notes) {
                const SpelledPitch page = SpellPitch(note->key, key);
                EXPECT_EQ(note->keySig, key) << "key " << +note->key;
                EXPECT_EQ(+note->step, +page.step) << "key " << +note->key;
                EXPECT_EQ(+note->accidental, +page.accidental) << "key " << +note->key;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
    }

    // The notes of the shown staves, played as a pianist reads them: on time, held nine tenths.
    std::vector<Played> PageNotesPlayed() {
        std::vector<Played> played;
        const CKMidiEditor& staff = *E().Staff();
        for (int i = 0; i < staff.VisibleTrackCount(false); ++i) {
            for (const auto& note : staff.VisibleTrack(i)->notes) {
                const int start = testsupport::TickToMs(note->tick, kDivision, kUsPerQuarter);
                const int end = testsupport::TickToMs(note->tick + note->duration, kDivision, kUsPerQuarter);
                played.push_back({start, true, note->key});
                played.push_back({start + (end - start) * 9 / 10, false, note->key});
            }
        }
        return LowNotesFirst(played);
    }
};

class TransposedStavesTest : public TransposedPageTest, public ::testing::WithParamInterface<Case> {};

// Each shown staff takes the new key signature in every measure and every note moves by the shift,
// in the engine's data and on the drawn page, at every shift of the key control; each keeps its
// clef.
TEST_P(TransposedStavesTest, EveryShownStaffMovesOnScreen) {
    const Case& c = GetParam();
    ASSERT_EQ(NX_SetMidiFile(U16(Write(c.song)).c_str(), 3, false, -1), 1);
    ASSERT_EQ(ShownStaves(), c.staves);
    EXPECT_EQ(NX_SetTransposeTone(c.shift), c.key);
    const CKMidiEditor& staff = *E().Staff();
    for (int shift = -12; shift <= 12; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const int key = NX_SetTransposeTone(shift);
        EXPECT_EQ(ShownStaves(), c.staves);
        ASSERT_EQ(staff.VisibleTrackCount(false), 2);
        const auto [upper, lower] = ShiftedKeys(c.song, shift);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "upper staff" : "lower staff");
            const CKScoreTrack& track = *staff.VisibleTrack(i);
            EXPECT_EQ(NoteKeys(track), i == 0 ? upper : lower);
            ASSERT_FALSE(track.parts.empty());
            for (const auto& part : track.parts) EXPECT_EQ(part->keySig, key);
        }
        const std::vector<NoteItem> page = pagerecords::FirstPageItems();
        EXPECT_EQ(SignatureGlyphs(page), ExpectedSignatures(key));
        Keys all = upper;
        all.insert(lower.begin(), lower.end());
        EXPECT_EQ(HeadKeys(page), all);
    }
}

// The printed pages show what the screen shows.
TEST_P(TransposedStavesTest, EveryPrintedStaffMoves) {
    const Case& c = GetParam();
    ASSERT_EQ(NX_SetMidiFile(U16(Write(c.song)).c_str(), 3, false, -1), 1);
    NX_SetTransposeTone(c.shift);
    std::pair<int, int> signatures;
    const std::vector<NoteItem> printed = PrintedItems(-1, c.key, &signatures);
    EXPECT_EQ(SignatureGlyphs(printed), signatures);
    EXPECT_NE(signatures, std::make_pair(0, 0));
    const auto [upper, lower] = ShiftedKeys(c.song, c.shift);
    Keys all = upper;
    all.insert(lower.begin(), lower.end());
    EXPECT_EQ(HeadKeys(printed), all);
}

// "Both" played as the shifted page shows it, the key set after every open as the program sets
// it, scores 100.
TEST_P(TransposedStavesTest, PlayingThePageScoresFull) {
    const Case& c = GetParam();
    const std::string path = Write(c.song);
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    NX_SetTransposeTone(c.shift);
    const std::vector<Played> played = PageNotesPlayed();
    keyShift_ = c.shift;
    const int total = static_cast<int>(c.song.right.size() + c.song.left.size());
    const RunResult run = Run(c.song, kDivision, kBothHands, played);
    EXPECT_FLOAT_EQ(run.score, 100) << run.notes;
    EXPECT_EQ(run.counts, (std::array<int, 4>{total, total, 0, 0})) << run.notes;
    // The saved run's played notes are the keys pressed, which the shift does not move again.
    Keys pressed, recorded;
    for (const Played& p : played)
        if (p.on) pressed.insert(p.key);
    int count = 0;
    const EtudeNoteInfo* notes = NX_GetEtudeNotes(1000, &count);
    for (int i = 0; i < count; ++i) recorded.insert(notes[i].key);
    EXPECT_EQ(recorded, pressed);
}

// A key change after a live run leaves the notes it recorded as they were struck, in measures of
// the new key.
TEST_P(TransposedStavesTest, AKeyChangeKeepsTheNotesARunRecorded) {
    const Case& c = GetParam();
    NX_SetRtEditMode(kBothHands);
    ASSERT_EQ(NX_SetMidiFile(U16(Write(c.song)).c_str(), 3, true, -1), 1);
    const std::vector<Played> played = PageNotesPlayed();
    PlayLive(played, testsupport::TickToMs(kBars * 4 * kDivision, kDivision, kUsPerQuarter));
    NX_SetTransposeTone(c.shift);
    Keys pressed, recorded;
    for (const Played& p : played)
        if (p.on) pressed.insert(p.key);
    for (const CKScoreTrack* record : PlayedRecordTracks(*E().Staff())) {
        for (const auto& note : record->notes) recorded.insert(note->key);
        // Its measures are in the page's key.
        for (const auto& part : record->parts) EXPECT_EQ(part->keySig, c.key);
    }
    EXPECT_EQ(recorded, pressed);
    ExpectRecordedNotesSpelledInKey(c.key);
}

// A run played from the shifted page is spelled in that key while it records, and again once the
// saved run is reopened and the key set, as the program shows its result.
TEST_P(TransposedStavesTest, ARunIsSpelledInTheKeyItWasPlayedIn) {
    const Case& c = GetParam();
    NX_SetRtEditMode(kBothHands);
    const std::string path = Write(c.song);
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, true, -1), 1);
    NX_SetTransposeTone(c.shift);
    PlayLive(PageNotesPlayed(), testsupport::TickToMs(kBars * 4 * kDivision, kDivision, kUsPerQuarter));
    {
        SCOPED_TRACE("recorded");
        ExpectRecordedNotesSpelledInKey(c.key);
    }
    const std::string saved = path + "_rt.rtm";
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(saved).c_str(), false));
    NX_SetRtEditMode(kBothHands);
    ASSERT_EQ(NX_SetMidiFile(U16(saved).c_str(), 3, true, -1), 1);
    NX_SetTransposeTone(c.shift);
    SCOPED_TRACE("reopened");
    ExpectRecordedNotesSpelledInKey(c.key);
}

using TransposedBandTest = PracticeRunTest;

// Every track of the every-track view moves too, a bass guitar among them; drum keys name drums and
// stay.
TEST_F(TransposedBandTest, EveryTrackOfABandMovesButTheDrums) {
    const std::string path = testsupport::TempPath("transposed_band") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::BuildTwoHandSong({})));
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    ASSERT_TRUE(NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, false));
    const CKMidiEditor& staff = *E().Staff();
    const int shown = staff.VisibleTrackCount(false);
    ASSERT_EQ(shown, 4);
    std::vector<std::multiset<int>> before;
    for (int i = 0; i < shown; ++i) {
        before.emplace_back();
        for (const auto& note : staff.VisibleTrack(i)->notes) before.back().insert(note->key);
    }
    const Staves staves = ShownStaves();
    EXPECT_EQ(NX_SetTransposeTone(2), 2);
    EXPECT_EQ(ShownStaves(), staves);
    for (int i = 0; i < shown; ++i) {
        const CKScoreTrack& track = *staff.VisibleTrack(i);
        SCOPED_TRACE(track.name.value_or("?"));
        std::multiset<int> moved;
        for (int key : before[i]) moved.insert(track.IsDrumKit() ? key : key + 2);
        std::multiset<int> keys;
        for (const auto& note : track.notes) keys.insert(note->key);
        EXPECT_EQ(keys, moved);
        for (const auto& part : track.parts) EXPECT_EQ(part->keySig, track.IsDrumKit() ? 0 : 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, TransposedStavesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.index == 0 ? std::string("OneTrackPiano") : std::string("MelodyJoined");
                         });

// A song loaded for practice of one hand or both, moved by the key control.
struct PracticeCase {
    int song;      // 0: a track for each hand, 1: one track of both hands
    int editMode;  // the hands practised
    int shift;
};

const struct {
    MeterSong song;
    Staves staves;  // the song's piano staves
} kPracticeSongs[] = {
    {TwoTrackPiano(), {{"Right Hand", 1}, {"Left Hand", 4}}},
    {OneTrackPiano(), {{"Piano", 1}, {"Piano", 4}}},
};

constexpr int kLeftHand = 2;           // the engine's practice of the lower staff alone
constexpr int kProgramPrintMode = 3;   // the program's print: the song's staves

// The signature of C major moved by each shift of the table.
int KeyOfShift(int shift) { return shift == -3 ? 3 : shift == 3 ? -3 : shift == 7 ? 1 : 0; }

class PracticedTransposedStavesTest : public TransposedPageTest,
                                      public ::testing::WithParamInterface<std::tuple<int, int, int>> {
protected:
    PracticeCase Param() const {
        return {std::get<0>(GetParam()), std::get<1>(GetParam()), std::get<2>(GetParam())};
    }
};

// Loaded for practice at a shift, every staff of the practice screen carries the moved key
// signature, and so does every staff of its print, which shows the song's staves: the staff of a
// hand not practised too. The screen is the same again after the print.
TEST_P(PracticedTransposedStavesTest, EveryStaffOfThePracticeScreenAndItsPrintMoves) {
    const PracticeCase c = Param();
    const int key = KeyOfShift(c.shift);
    NX_SetRtEditMode(c.editMode);
    ASSERT_EQ(NX_SetMidiFile(U16(Write(kPracticeSongs[c.song].song)).c_str(), 3, true, -1), 1);
    ASSERT_EQ(NX_SetTransposeTone(c.shift), key);
    const Staves screen = ShownStaves();
    {
        SCOPED_TRACE("practice screen");
        ExpectShownMeasuresInKey(key);
        EXPECT_EQ(SignatureGlyphs(pagerecords::FirstPageItems()), ExpectedSignatures(key));
    }
    {
        SCOPED_TRACE("print");
        std::pair<int, int> signatures;
        Staves printed;
        const std::vector<NoteItem> items = PrintedItems(kProgramPrintMode, key, &signatures, &printed);
        EXPECT_EQ(printed, kPracticeSongs[c.song].staves);
        EXPECT_EQ(SignatureGlyphs(items), signatures);
    }
    {
        SCOPED_TRACE("practice screen after the print");
        EXPECT_EQ(ShownStaves(), screen);
        ExpectShownMeasuresInKey(key);
        EXPECT_EQ(SignatureGlyphs(pagerecords::FirstPageItems()), ExpectedSignatures(key));
    }
}

INSTANTIATE_TEST_SUITE_P(
    HandsAndShifts, PracticedTransposedStavesTest,
    ::testing::Combine(::testing::Values(0, 1), ::testing::Values(kRightHand, kLeftHand, kBothHands),
                       ::testing::Values(-3, 3, 7)),
    [](const ::testing::TestParamInfo<std::tuple<int, int, int>>& info) {
        const int mode = std::get<1>(info.param);
        const int shift = std::get<2>(info.param);
        return std::string(std::get<0>(info.param) == 0 ? "TwoTracks" : "OneTrack") +
               (mode == kRightHand ? "RightHand" : mode == kLeftHand ? "LeftHand" : "BothHands") +
               (shift < 0 ? "Down" : "Up") + std::to_string(std::abs(shift));
    });

}  // namespace
