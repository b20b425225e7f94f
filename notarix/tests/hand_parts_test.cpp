/*
 * Checks how a two-hand piano file is recognised and shown: which track becomes the melody, in
 * what order and under which clefs the staves appear, and that the printed staves get a brace.
 * Apart from the table of hand names, the tests build a song in memory, load it through the
 * fixture and then read the engine's shared state, so a load has to come first. The NX_ calls
 * change that same state, and the helpers read it back afresh.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/hand_tracks.h"
#include "engine/notarix_engine.h"
#include "hand_song_test.h"
#include "layout/glyph_index.h"
#include "score/score_track.h"
#include "tests/support/two_hand_song.h"

namespace {

using testsupport::TwoHandSong;

class HandPartsTest : public HandSongTest {
protected:
    void Load(const testsupport::Bytes& bytes) { ASSERT_EQ(LoadSong(bytes), 1); }
    static CNotarix& Engine() { return *notarix::Engine(); }
    static const CKScoreTrack& Track(int i) { return *Engine().Staff()->tracks[i]; }
    static std::string NameOf(const ChannelRole& role) {
        // Channels are numbered on across the ports, 16 to each: port 1, channel 2 is 18. The slot
        // then gives a track index; a negative one, or a track without a name, yields an empty
        // string.
        const int track = Engine().ChannelRef(role.port * 16 + role.channel).slots[role.slot];
        return track >= 0 && Track(track).name ? *Track(track).name : "";
    }
    static std::vector<std::string> Shown() {
        std::vector<std::string> names;
        const CKMidiEditor& staff = *Engine().Staff();
        for (int i = 0; i < staff.VisibleTrackCount(false); ++i) names.push_back(*staff.VisibleTrack(i)->name);
        return names;
    }
};

TEST(HandOfNameTest, NamesThatMarkAHand) {
    // Both hands in one name cancel out to None. Bright Piano and Leftover hold a hand's word
    // inside a longer one and must not match, while PianoLH must, even with no space before the
    // mark.
    const struct {
        const char* name;
        notarix::Hand hand;
    } cases[] = {
        {"Right Hand", notarix::Hand::Right}, {"left hand", notarix::Hand::Left},
        {"Piano RH", notarix::Hand::Right},   {"Piano RH LH", notarix::Hand::None},
        {"Solo-Right", notarix::Hand::Right}, {"Solo-Left", notarix::Hand::Left},
        {"RIGHT", notarix::Hand::Right},      {"PianoLH", notarix::Hand::Left},
        {"R.H.", notarix::Hand::Right},       {"l.h.", notarix::Hand::Left},
        {"Treble", notarix::Hand::Right},     {"Bass", notarix::Hand::Left},
        {"upper", notarix::Hand::Right},      {"Lower", notarix::Hand::Left},
        {"Handbell", notarix::Hand::None},    {"Rhythm Guitar", notarix::Hand::None},
        {"Bright Piano", notarix::Hand::None}, {"Leftover", notarix::Hand::None},
    };
    for (const auto& c : cases) EXPECT_EQ(notarix::HandOfName(c.name), c.hand) << c.name;
}

TEST_F(HandPartsTest, UpperHandIsTheMelodyOfAPlainFile) {
    const struct {
        const char* what;
        TwoHandSong song;
    } cases[] = {
        {"hands on channels 0 and 1", {0, 1}},
        {"right hand on the higher channel", {1, 0}},
        {"named hands sharing a channel over a band", {3, 3, "Right Hand", "Left Hand", true, 192}},
    };
    // In the third case both hands share channel 3, so only the slot tells them apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load(testsupport::BuildTwoHandSong(c.song));
        const SongInfoRecord& info = Engine().SongInfo();
        // The left hand is the file's first note track.
        EXPECT_EQ(Engine().ChannelRef(info.melody.port * 16 + info.melody.channel).slots[info.melody.slot], 1);
        EXPECT_EQ(Engine().ChannelRef(info.second.port * 16 + info.second.channel).slots[info.second.slot], 0);
        EXPECT_EQ(info.melody.channel, c.song.rightChannel);
        // The default view of a file outside the song conventions: the piano staves.
        EXPECT_EQ(Shown(), (std::vector<std::string>{"Right Hand", "Left Hand"}));
    }
}

TEST_F(HandPartsTest, SongFileRolesKeepTheirMelody) {
    // RAP1 follows the song-file convention: it is the melody and takes the melody channel's place.
    Load(HandsAndRapSong());
    // RAP1 plays key 62 and Right Hand key 80, so a choice by pitch alone would fail here.
    EXPECT_EQ(NameOf(Engine().SongInfo().melody), "RAP1");
}

TEST_F(HandPartsTest, ShownTracksTakeTheirOrderAndClefs) {
    Load(testsupport::BuildTwoHandSong({}));
    const int order[] = {1, 0};
    // The clefs pair with the entries of order, not with track numbers: clef 4 goes to order[1],
    // which is track 0.
    const int pianoClefs[] = {1, 4};
    ASSERT_EQ(NX_SetVisibleTracks(order, pianoClefs, 2), 2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Right Hand", "Left Hand"}));
    EXPECT_EQ(Track(1).clef, 1);
    EXPECT_EQ(Track(0).clef, 4);
    // C2 sits 12 steps higher under the bass clef than its spelled place.
    EXPECT_EQ(Track(0).notes.front()->position, -14 + 12);

    const int trebleBoth[] = {1, 1};
    ASSERT_EQ(NX_SetVisibleTracks(order, trebleBoth, 2), 2);
    EXPECT_EQ(Track(0).clef, 1);
    // A new clef must also move the notes: the bass clef's -2 may not remain.
    EXPECT_NE(Track(0).notes.front()->position, -14 + 12);

    const int badTrack[] = {1, 99};
    const int badClef[] = {1, 3};
    // Each refused call must leave the earlier view standing, even though badTrack begins with a
    // valid entry.
    EXPECT_EQ(NX_SetVisibleTracks(badTrack, pianoClefs, 2), -1);
    EXPECT_EQ(NX_SetVisibleTracks(order, badClef, 2), -1);
    EXPECT_EQ(NX_SetVisibleTracks(order, pianoClefs, 0), -1);
    EXPECT_EQ(NX_SetVisibleTracks(nullptr, nullptr, 2), -1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Right Hand", "Left Hand"}));
}

TEST_F(HandPartsTest, PrintedHandsAreJoinedByABrace) {
    Load(testsupport::BuildTwoHandSong({}));
    const int order[] = {1, 0};
    const int clefs[] = {1, 4};
    ASSERT_EQ(NX_SetVisibleTracks(order, clefs, 2), 2);
    ASSERT_GE(NX_BeginPrinting(-1, 0, 1, 1, 3, 1, 1), 1);
    // The brace count needs a filled page, so printing ends only after the last item is read.
    ASSERT_GT(NX_UpdatePrintPage(1), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Right Hand", "Left Hand"}));
    const char16_t brace = GlyphAt(SymbolGlyphTable, SymbolGlyph::Brace);
    int braces = 0;
    const NoteItemList& page = Engine().PrintPageList();
    for (size_t i = 0; i < page.Count(); ++i)
        if (page.Item(i).kind == kNoteItemGlyph && page.Item(i).text[0] == brace) ++braces;
    NX_EndPrinting();
    // Four measures of quarters fit one system.
    EXPECT_GE(braces, 1);
}

}  // namespace
