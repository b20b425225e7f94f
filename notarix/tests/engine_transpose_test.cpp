#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/glyph_index.h"
#include "layout/note_item_list.h"
#include "score/score_note.h"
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
    b.Track().Name("Melody").NoteOn(0, 0, 66, 100).NoteOff(192, 0, 66).NoteOn(0, 0, 68, 100).NoteOff(576, 0, 68);
    b.Track().Name("Bass").NoteOn(0, 1, 42, 100).NoteOff(768, 1, 42);
    return b.WriteTempFile("transpose_song");
}

class EngineTransposeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(NX_Init(), 0);
    }
    void Load(int sharps = 0, const char* keyMarker = nullptr) {
        ASSERT_EQ(NX_SetMidiFile(U16(WriteSong(sharps, keyMarker)).c_str(), 3, false, -1), 1);
    }
    static CNotarix& Engine() { return *notarix::Engine(); }
    // Sharp and flat glyphs per drawn staff of the first page (the songs have no accidentals).
    static double KeySignsPerStaff() {
        CKMidiEditor& staff = *Engine().Staff();
        NoteItemList page, wipe, third;
        staff.DrawPage(0, &page, &wipe, &third, nullptr);
        int signs = 0;
        for (size_t i = 0; i < page.Count(); ++i)
            if (page.Item(i).kind == kNoteItemGlyph &&
                (page.Item(i).text[0] == SymbolGlyphTable[2][0] || page.Item(i).text[0] == SymbolGlyphTable[2][2]))
                ++signs;
        const int staves = static_cast<int>(staff.courses.size()) * staff.VisibleTrackCount(false);
        return staves > 0 ? static_cast<double>(signs) / staves : -1;
    }
};

TEST_F(EngineTransposeTest, ToneGivesTheNewKeyOfThePart) {
    EXPECT_EQ(NX_SetTransposeTone(2), 0);
    EXPECT_EQ(Engine().StoredTone(), 2);
    Load();
    EXPECT_EQ(NX_SetTransposeTone(2), 2);
    const CKScoreTrack* melody = Engine().Staff()->VisibleTrack(0);
    ASSERT_NE(melody, nullptr);
    EXPECT_EQ(melody->notes[0]->key, 68);
    EXPECT_EQ(NX_SetTransposeTone(3), -3);
    EXPECT_EQ(melody->notes[0]->key, 69);
    EXPECT_EQ(Engine().LiveSongInfo().tone0, 3);
    EXPECT_EQ(Engine().LiveSongInfo().tone1, 3);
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

TEST_F(EngineTransposeTest, SaxophoneWritesSixSharpsAsFourFlats) {
    Load(6, "KEY O:F# M:A W:E");
    ASSERT_EQ(Engine().LiveSongInfo().songKey, 6);
    const double before = KeySignsPerStaff();
    EXPECT_DOUBLE_EQ(before, 6.0);
    EXPECT_TRUE(NX_SetSaxTranspose(1, 0));
    EXPECT_EQ(Engine().LiveSongInfo().saxMode0, 1);
    EXPECT_EQ(Engine().Staff()->VisibleTrack(0)->notes[0]->keySig, -4);
    EXPECT_DOUBLE_EQ(KeySignsPerStaff(), 4.0);
    // An octave step keeps the saxophone part in its written key.
    EXPECT_TRUE(NX_SetOctaveTranspose(0, 0));
    EXPECT_EQ(Engine().Staff()->VisibleTrack(0)->notes[0]->keySig, -4);
}

TEST_F(EngineTransposeTest, OctaveStepsStayWithinOneOctave) {
    Load();
    const CKScoreTrack* melody = Engine().Staff()->VisibleTrack(0);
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

    CKMidiEditor& staff = *Engine().Staff();
    const int both[2] = {0, 1};
    staff.SetVisibleTracks(both, 2);
    ASSERT_EQ(staff.VisibleTrackCount(false), 2);
    staff.VisibleTrack(1)->flags |= CKBaseTrack::kGuitarTab;
    EXPECT_FALSE(NX_SetOctaveTranspose(0, 1));
    EXPECT_EQ(Engine().LiveSongInfo().octave1, 0);
}

TEST_F(EngineTransposeTest, OctaveWithoutSongAnswersTrue) {
    EXPECT_TRUE(NX_SetOctaveTranspose(0, 0));
    EXPECT_FALSE(NX_SetCapoTranspose(2));
    EXPECT_FALSE(NX_SetSaxTranspose(1, 0));
}

TEST_F(EngineTransposeTest, CapoLeavesTheKeysToTheReferenceSongKey) {
    Load();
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
    Load(2);
    const SongInfoRecord& info = Engine().LiveSongInfo();
    EXPECT_EQ(info.saxMode1, 2);
    EXPECT_EQ(std::vector<int>({info.tone0, info.tone1}), std::vector<int>({4, 4}));
    EXPECT_EQ(info.octave0, 0);
    EXPECT_EQ(info.songKey, info.songKey2);
}

TEST_F(EngineTransposeTest, ChordsFollowSaxophoneSwitch) {
    NX_IsSaxCodeChanging(false);
    EXPECT_EQ(Engine().Staff()->layout.saxChordFollow, 0);
    Engine().Staff()->layout.saxChordFollow = 5;
    NX_IsSaxCodeChanging(false);  // unchanged: nothing happens
    EXPECT_EQ(Engine().Staff()->layout.saxChordFollow, 5);
    NX_IsSaxCodeChanging(true);
    EXPECT_EQ(Engine().Staff()->layout.saxChordFollow, 1);
}

}  // namespace
