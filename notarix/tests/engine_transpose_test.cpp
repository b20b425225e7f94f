/*
 * Checks the setters that transpose the shown parts by tone, octave, saxophone and capo, and the
 * display setters that have to keep that transposition. Each is judged by its return value and by
 * what it leaves behind in the live song info, the notes on the staff or the drawn page. Tones and
 * saxophone modes outlive a load while the octave does not, so the order of loads and setters
 * within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/glyph_index.h"
#include "layout/note_item_list.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

// Two measures of a melody and a bass part in the given key signature.
std::string WriteSong(int sharps, const char* keyMarker) {
    SmfBuilder b;
    b.Division(96);
    auto& conductor = b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).KeySignature(0, sharps);
    if (keyMarker) conductor.Marker(0, keyMarker);
    // At 96 ticks a quarter the notes last 2 and 6 beats, so the second one is held over the bar
    // line at tick 384.
    b.Track().Name("Melody").NoteOn(0, 0, 66, 100).NoteOff(192, 0, 66).NoteOn(0, 0, 68, 100).NoteOff(576, 0, 68);
    b.Track().Name("Bass").NoteOn(0, 1, 42, 100).NoteOff(768, 1, 42);
    return b.WriteTempFile("transpose_song");
}

class EngineTransposeTest : public StartedEngineTest {
protected:
    void Load(int sharps = 0, const char* keyMarker = nullptr) {
        ASSERT_EQ(NX_SetMidiFile(U16(WriteSong(sharps, keyMarker)).c_str(), 3, false, -1), 1);
    }
    static CNotarix& Engine() { return *notarix::Engine(); }
    // Sharp and flat glyphs per drawn staff of the page the host copies (the songs have no
    // accidentals); a setter that forgot to mark the page dirty leaves the old page here.
    static double KeySignsPerStaff() {
        CKMidiEditor& staff = *Engine().Staff();
        const int n = NX_GetScorePage();
        std::vector<NoteItem> page(n > 0 ? n : 1);
        NX_GetNoteItem(-n, page.data(), 0);
        int signs = 0;
        for (int i = 0; i < n; ++i)
            if (page[i].kind == kNoteItemGlyph &&
                (page[i].text[0] == GlyphAt(SymbolGlyphTable, SymbolGlyph::KeySharp) || page[i].text[0] == GlyphAt(SymbolGlyphTable, SymbolGlyph::KeyFlat)))
                ++signs;
        const int staves = static_cast<int>(staff.courses.size()) * staff.VisibleTrackCount(false);
        // Six sharps on each staff give 6.0 whatever the number of staves; -1 stands for no staff,
        // a figure that no count of signs can give.
        return staves > 0 ? static_cast<double>(signs) / staves : -1;
    }
};

TEST_F(EngineTransposeTest, ToneGivesTheNewKeyOfThePart) {
    // Without a song the answer is 0, yet the tone is stored.
    EXPECT_EQ(NX_SetTransposeTone(2), 0);
    EXPECT_EQ(Engine().StoredTone(), 2);
    Load();
    // The answer is the new key as a signature, sharps positive and flats negative: two semitones
    // above C is D with 2, and three above is E flat with -3.
    EXPECT_EQ(NX_SetTransposeTone(2), 2);
    const CKScoreTrack* melody = Engine().Staff()->VisibleTrack(0);
    ASSERT_NE(melody, nullptr);
    EXPECT_EQ(melody->notes[0]->key, 68);
    EXPECT_EQ(NX_SetTransposeTone(3), -3);
    // Counted from the song's own 66, not from the 68 shown before.
    EXPECT_EQ(melody->notes[0]->key, 69);
    EXPECT_EQ(Engine().LiveSongInfo().tone0, 3);
    EXPECT_EQ(Engine().LiveSongInfo().tone1, 3);
    // Part 1 alone moves to F, one flat; part 0 keeps its E flat.
    EXPECT_EQ(NX_SetTransposeTrack(5, 1), -1);
    EXPECT_EQ(Engine().LiveSongInfo().songKey2, -1);
    EXPECT_EQ(Engine().LiveSongInfo().songKey, -3);
    EXPECT_EQ(NX_SetTransposeTrack(0, 7), 0);  // any other part is part 0
    EXPECT_EQ(Engine().LiveSongInfo().tone0, 0);
    NX_Terminate();
    EXPECT_EQ(NX_SetTransposeTone(2), 0);
    EXPECT_FALSE(NX_SetSaxTranspose(1, 0));
    EXPECT_FALSE(NX_SetOctaveTranspose(0, 0));
    EXPECT_FALSE(NX_SetCapoTranspose(2));
}

TEST_F(EngineTransposeTest, ToneSetterStoresItsToneAndRestartsTheMatching) {
    Load();
    CKMidiEditor& staff = *Engine().Staff();
    // These are not the values of a restarted cursor, so the zeros below must come from the
    // setter.
    staff.Cursors(1).reference = 3;
    staff.Cursors(1).missed = 2;
    EXPECT_EQ(NX_SetTransposeTrack(4, 1), 4);
    EXPECT_EQ(Engine().StoredTone(), 4);
    EXPECT_EQ(staff.Cursors(1).reference, 0);
    EXPECT_EQ(staff.Cursors(1).missed, 0);
}

TEST_F(EngineTransposeTest, SaxophoneWritesSixSharpsAsFourFlats) {
    Load(6, "KEY O:F# M:A W:E");
    ASSERT_EQ(Engine().LiveSongInfo().songKey, 6);
    const double before = KeySignsPerStaff();
    EXPECT_DOUBLE_EQ(before, 6.0);
    EXPECT_TRUE(NX_SetSaxTranspose(1, 0));
    EXPECT_EQ(Engine().LiveSongInfo().saxMode0, 1);
    // F sharp major written two semitones higher would need eight sharps, so it is spelled as A
    // flat with four flats. The note's own signature is checked first, then the signs on the page.
    EXPECT_EQ(Engine().Staff()->VisibleTrack(0)->notes[0]->keySig, -4);
    EXPECT_DOUBLE_EQ(KeySignsPerStaff(), 4.0);
    // An octave step keeps the saxophone part in its written key.
    EXPECT_TRUE(NX_SetOctaveTranspose(0, 0));
    EXPECT_EQ(Engine().Staff()->VisibleTrack(0)->notes[0]->keySig, -4);
}

TEST_F(EngineTransposeTest, OctaveStepsStayWithinOneOctave) {
    Load();
    const CKScoreTrack* melody = Engine().Staff()->VisibleTrack(0);
    // Direction 0 goes up and 1 goes down. The key rises from 66 to 78, a second step up is
    // refused, and two steps down lead through 66 to 54.
    EXPECT_TRUE(NX_SetOctaveTranspose(0, 0));
    EXPECT_EQ(melody->notes[0]->key, 78);
    EXPECT_FALSE(NX_SetOctaveTranspose(0, 0));
    EXPECT_EQ(melody->notes[0]->key, 78);
    EXPECT_EQ(Engine().LiveSongInfo().octave0, 1);
    EXPECT_TRUE(NX_SetOctaveTranspose(1, 0));
    EXPECT_TRUE(NX_SetOctaveTranspose(1, 0));
    EXPECT_EQ(melody->notes[0]->key, 54);
    EXPECT_TRUE(NX_SetOctaveTranspose(5, 0));  // keeps the octave
    EXPECT_EQ(Engine().LiveSongInfo().octave0, -1);

    // The bass has to be shown as well, so that there is a part 1 to step. Once flagged as guitar
    // tablature it refuses the octave.
    CKMidiEditor& staff = *Engine().Staff();
    const int both[2] = {0, 1};
    staff.SetVisibleTracks(both, 2);
    ASSERT_EQ(staff.VisibleTrackCount(false), 2);
    staff.VisibleTrack(1)->flags |= CKBaseTrack::kGuitarTab;
    EXPECT_FALSE(NX_SetOctaveTranspose(0, 1));
    EXPECT_EQ(Engine().LiveSongInfo().octave1, 0);
}

TEST_F(EngineTransposeTest, OctaveWithoutSongAnswersTrue) {
    // No song is not the same as no engine: here the octave step answers true, while after
    // NX_Terminate it answers false.
    EXPECT_TRUE(NX_SetOctaveTranspose(0, 0));
    EXPECT_FALSE(NX_SetCapoTranspose(2));
    EXPECT_FALSE(NX_SetSaxTranspose(1, 0));
}

TEST_F(EngineTransposeTest, CapoLeavesTheKeysToTheReferenceSongKey) {
    Load();
    // The capo is kept on the staff and changes neither the song key nor the notes, so the tones
    // set below give the same keys as without one.
    EXPECT_TRUE(NX_SetCapoTranspose(2));
    EXPECT_EQ(Engine().Staff()->capo, 2);
    EXPECT_EQ(Engine().LiveSongInfo().songKey, 0);
    EXPECT_EQ(Engine().Staff()->VisibleTrack(0)->notes[0]->key, 66);
    EXPECT_EQ(NX_SetTransposeTone(2), 2);
    EXPECT_TRUE(NX_SetCapoTranspose(5));
    EXPECT_EQ(NX_SetTransposeTone(3), -3);
}

TEST_F(EngineTransposeTest, SaxophoneModesAndTonesOutliveALoad) {
    Load();
    EXPECT_TRUE(NX_SetSaxTranspose(2, 1));
    NX_SetTransposeTone(4);
    EXPECT_TRUE(NX_SetOctaveTranspose(0, 0));
    // Of the settings made above, the load puts back the octave alone; the saxophone mode and both
    // tones carry over to the new song.
    Load(2);
    const SongInfoRecord& info = Engine().LiveSongInfo();
    EXPECT_EQ(info.saxMode1, 2);
    EXPECT_EQ(std::vector<int>({info.tone0, info.tone1}), std::vector<int>({4, 4}));
    EXPECT_EQ(info.octave0, 0);
    EXPECT_EQ(info.songKey, info.songKey2);
}

TEST_F(EngineTransposeTest, EverySetterMarksThePageDirty) {
    const struct {
        const char* what;
        void (*change)();
    } cases[] = {
        {"saxophone", [] { NX_SetSaxTranspose(1, 0); }},
        {"octave", [] { NX_SetOctaveTranspose(0, 0); }},
        {"capo", [] { NX_SetCapoTranspose(3); }},
        {"tone", [] { NX_SetTransposeTone(2); }},
        {"tone of a part", [] { NX_SetTransposeTrack(4, 1); }},
        {"octave signs", [] { NX_Set8vaShow(false); }},
        {"hymn layout", [] { NX_SetHymnInfo(1, 1, 1); }},
    };
    // The first update draws the page and the second proves that nothing is pending, so a result
    // above 0 from the third comes from the change.
    for (const auto& c : cases) {
        Load();
        ASSERT_GT(NX_UpdateTime(0, nullptr, nullptr), 0) << c.what;
        ASSERT_EQ(NX_UpdateTime(100, nullptr, nullptr), 0) << c.what;
        c.change();
        EXPECT_GT(NX_UpdateTime(200, nullptr, nullptr), 0) << c.what;
    }
}

TEST_F(EngineTransposeTest, DisplaySettersRebuildWithTheStoredTransposition) {
    // Each setter rebuilds the shown notes from the song with the stored tone and octave: a key
    // spoilt here comes back transposed.
    const struct {
        const char* what;
        void (*change)();
    } cases[] = {
        {"octave signs", [] { NX_Set8vaShow(false); }},
        {"hymn layout", [] { NX_SetHymnInfo(1, 1, 1); }},
    };
    for (const auto& c : cases) {
        Load();
        // Display settings from the case before may still hold, so both are put into a state that
        // the change below departs from. The load has set the octave back to 0; otherwise the step
        // up would be refused in the second round.
        NX_Set8vaShow(true);
        NX_SetHymnInfo(0, 0, 0);
        ASSERT_EQ(NX_SetTransposeTone(2), 2) << c.what;
        ASSERT_TRUE(NX_SetOctaveTranspose(0, 0)) << c.what;
        CKScoreTrack* melody = Engine().Staff()->VisibleTrack(0);
        ASSERT_NE(melody, nullptr);
        ASSERT_EQ(melody->notes[0]->key, 66 + 2 + 12) << c.what;
        melody->notes[0]->key = 1;
        c.change();
        // Fetched again, since a rebuild may put another track object in its place.
        melody = Engine().Staff()->VisibleTrack(0);
        EXPECT_EQ(melody->notes[0]->key, 66 + 2 + 12) << c.what;
    }
}

TEST_F(EngineTransposeTest, OctaveSignsOffRebuildsWithoutThem) {
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < 8; ++i) melody.NoteOn(0, 0, 100 + i % 3, 100).NoteOff(96, 0, 100 + i % 3);
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("high_song")).c_str(), 3, false, -1), 1);
    const auto shifted = [] {
        int lines = 0;
        for (const auto& line : Engine().Staff()->VisibleTrack(0)->noteLines[0]) lines += line->octaveShift != 0;
        return lines;
    };
    // Without this check the 0 after switching the signs off would prove nothing.
    ASSERT_GT(shifted(), 0);
    NX_Set8vaShow(false);
    EXPECT_EQ(shifted(), 0);
    NX_Set8vaShow(true);
    EXPECT_GT(shifted(), 0);
}

TEST_F(EngineTransposeTest, ChordsFollowSaxophoneSwitch) {
    NX_IsSaxCodeChanging(false);
    EXPECT_EQ(Engine().Staff()->layout.saxChordFollow, 0);
    // A 5 that survives the next call shows that setting the same value again does not touch the
    // layout.
    Engine().Staff()->layout.saxChordFollow = 5;
    NX_IsSaxCodeChanging(false);  // unchanged: nothing happens
    EXPECT_EQ(Engine().Staff()->layout.saxChordFollow, 5);
    NX_IsSaxCodeChanging(true);
    EXPECT_EQ(Engine().Staff()->layout.saxChordFollow, 1);
}

}  // namespace
