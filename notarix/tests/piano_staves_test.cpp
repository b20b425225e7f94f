// The piano staves: what a file outside the song conventions shows by default, however its two
// hands come (two tracks on two channels or on one, one track for both hands), and every note
// track on request.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/notarix_engine.h"
#include "hand_song_test.h"
#include "midi/midi_stream_ex.h"
#include "shown_staves.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"
#include "tests/support/two_hand_song.h"

namespace {

using testsupport::TwoHandSong;

class PianoStavesTest : public HandSongTest {
protected:
    // Name and clef of each shown staff, top to bottom, through the interface.
    static Staves Shown() { return ShownStaves(); }
    static const CKScoreTrack& ShownTrack(int i) { return *notarix::Engine()->Staff()->VisibleTrack(i); }
};

TEST_F(PianoStavesTest, TwoHandsShowOnTwoStavesHoweverTheFileHoldsThem) {
    TwoHandSong sameChannel;
    sameChannel.rightChannel = sameChannel.leftChannel = 0;
    sameChannel.division = 192;
    TwoHandSong unnamed = sameChannel;  // a notation program's piano score: one track a staff
    unnamed.rightName = unnamed.leftName = "";
    unnamed.band = false;
    unnamed.division = 480;
    TwoHandSong oneTrack;  // both hands in one track on one channel
    oneTrack.oneTrack = true;
    oneTrack.rightName = "Piano";
    oneTrack.band = false;
    TwoHandSong oneTrack192 = oneTrack;
    oneTrack192.division = 192;
    const struct {
        const char* what;
        TwoHandSong song;
        Staves staves;
    } cases[] = {
        {"two channels, division 480", {}, {{"Right Hand", 1}, {"Left Hand", 4}}},
        {"two tracks on one channel, division 192", sameChannel, {{"Right Hand", 1}, {"Left Hand", 4}}},
        {"two unnamed tracks on one channel", unnamed, {{"", 1}, {"", 4}}},
        {"one track, division 480", oneTrack, {{"Piano", 1}, {"Piano", 4}}},
        {"one track, division 192", oneTrack192, {{"Piano", 1}, {"Piano", 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(LoadSong(testsupport::BuildTwoHandSong(c.song)), 1);
        EXPECT_EQ(notarix::Engine()->AppliedViewMode(), NX_VIEW_PIANO_STAVES);
        ASSERT_EQ(Shown(), c.staves);
        // Every right-hand note above, every left-hand note below: 16 quarters a hand.
        for (int staff = 0; staff < 2; ++staff) {
            const CKScoreTrack& t = ShownTrack(staff);
            EXPECT_EQ(t.notes.size(), 16u) << staff;
            for (const auto& note : t.notes) EXPECT_EQ(note->key < 60, staff == 1) << staff << " " << note->key;
        }
    }
}

TEST_F(PianoStavesTest, OneTrackSplitsOnlyWhenItHoldsTwoHands) {
    // A tune crossing middle C, one note at a time, stays one staff.
    testsupport::SmfBuilder tune;
    tune.Division(480);
    auto& line = tune.Track().Name("Tune").Tempo(0, 500000);
    for (int i = 0; i < 16; ++i) line.NoteOn(0, 0, 52 + i % 16, 90).NoteOff(480, 0, 52 + i % 16);
    ASSERT_EQ(LoadSong(tune.Build()), 1);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(ShownTrack(0).notes.size(), 16u);

    // Chords over both sides of middle C, each hand on its own channel, some struck at full
    // velocity: split once, whatever the channels, every note on one staff and no cross head.
    testsupport::SmfBuilder two;
    two.Division(480);
    auto& chords = two.Track().Name("Ensemble").Tempo(0, 500000);
    for (int i = 0; i < 16; ++i)
        chords.NoteOn(0, 0, 67, i % 2 ? 90 : 127).NoteOn(0, 1, 43, i % 3 ? 90 : 127).NoteOff(480, 0, 67).NoteOff(0, 1, 43);
    ASSERT_EQ(LoadSong(two.Build()), 1);
    ASSERT_EQ(Shown(), (Staves{{"Ensemble", 1}, {"Ensemble", 4}}));
    for (int staff = 0; staff < 2; ++staff) {
        EXPECT_EQ(ShownTrack(staff).notes.size(), 16u) << staff;
        for (const auto& note : ShownTrack(staff).notes) {
            EXPECT_EQ(note->key, staff == 0 ? 67 : 43);
            EXPECT_FALSE(ShownTrack(staff).HasCrossHead(note.get()));
        }
    }

    // Notes on the drum channel too: a band in one track, not a piano part.
    testsupport::SmfBuilder band;
    band.Division(480);
    auto& all = band.Track().Name("Band").Tempo(0, 500000);
    for (int i = 0; i < 16; ++i) all.NoteOn(0, 0, 67, 90).NoteOn(0, 0, 43, 90).NoteOn(0, 9, 42, 90).NoteOff(480, 0, 67).NoteOff(0, 0, 43).NoteOff(0, 9, 42);
    ASSERT_EQ(LoadSong(band.Build()), 1);
    EXPECT_EQ(Shown().size(), 1u);
}

// One track of both hands on two channels, whichever hand's key is let go last (the track plays on
// that channel): its lower staff, a bass, reads in bass clef in the piano staves and among all
// the tracks, as on one channel.
TEST_F(PianoStavesTest, AOneTrackPianosLowerStaffReadsInBassClefWhateverItsChannel) {
    for (const int lastChannel : {0, 1}) {
        SCOPED_TRACE("let go last on channel " + std::to_string(lastChannel));
        testsupport::SmfBuilder b;
        b.Division(480);
        auto& piano = b.Track().Name("Piano").Tempo(0, 500000);
        for (int i = 0; i < 16; ++i) {
            piano.NoteOn(0, 0, 67 + i % 3, 90).NoteOn(0, 1, 43 - i % 5, 90);
            if (lastChannel == 1) piano.NoteOff(480, 0, 67 + i % 3).NoteOff(0, 1, 43 - i % 5);
            else piano.NoteOff(480, 1, 43 - i % 5).NoteOff(0, 0, 67 + i % 3);
        }
        ASSERT_EQ(LoadSong(b.Build()), 1);
        EXPECT_EQ(Shown(), (Staves{{"Piano", 1}, {"Piano", 4}}));
        ASSERT_TRUE(NX_SetStaffViewMode(19, false));
        ASSERT_GE(Shown().size(), 2u);
        EXPECT_EQ(Shown()[0], (std::pair<std::string, int>{"Piano", 1}));
        EXPECT_EQ(Shown()[1], (std::pair<std::string, int>{"Piano", 4}));
        NX_SetStaffViewMode(3, false);
    }
}

// Piano parts as files hold them (tests/fixtures/hands/make_hands.py): the staves by hand names
// first, and each note of the shown parts once among the staves.
TEST_F(PianoStavesTest, PianoPartsShowOnTwoStavesEachNoteOnce) {
    const struct {
        const char* file;
        Staves staves;
        std::vector<std::string> parts;  // the file's tracks the staves show
    } cases[] = {
        {"hands_middle_c.mid", {{"Solo-Right", 1}, {"Solo-Left", 4}}, {"Solo-Right", "Solo-Left"}},
        {"hands_crossed.mid", {{"Right Hand", 4}, {"Left Hand", 1}}, {"Right Hand", "Left Hand"}},
        {"one_track_chords.mid", {{"Piano", 1}, {"Piano", 4}}, {"Piano"}},
        {"one_track_channels.mid", {{"Piano", 1}, {"Piano", 4}}, {"Piano"}},
        {"band_piano.mid", {{"Piano RH RH", 1}, {"Piano LH", 4}}, {"Piano RH RH", "Piano RH LH", "Piano LH"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testsupport::TestDataDir() + "/../fixtures/hands/" + c.file;
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        EXPECT_EQ(Shown(), c.staves);
        // The file's notes of those tracks, as the stream holds them.
        std::multiset<std::pair<int, int>> expected, shown;
        const CMidiStreamEx* stream = notarix::Engine()->Stream();
        for (const CMidiTrack* t = stream->Tracks().FirstTrack(); t != nullptr; t = t->nextTrack) {
            std::string name;
            uint64_t tick = 0;
            std::vector<std::pair<int, int>> notes;
            for (const CMidiEvent* e = t->FirstEvent(); e != nullptr; e = e->next) {
                tick += e->deltaTicks;
                if (const CMidiMetaEvent* meta = e->AsMeta(); meta != nullptr && meta->metaType == 3)
                    name.assign(meta->data.begin(), meta->data.end());
                const CMidiMessageEvent* m = e->AsMessage();
                if (m != nullptr && (e->status & 0xF0) == 0x90 && m->data2 > 0) notes.emplace_back(static_cast<int>(tick), m->data1);
            }
            if (std::find(c.parts.begin(), c.parts.end(), name) != c.parts.end()) expected.insert(notes.begin(), notes.end());
        }
        for (int staff = 0; staff < NX_GetVisibleTrackCnt(); ++staff)
            for (const auto& note : ShownTrack(staff).notes) shown.emplace(note->tick, note->key);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(PianoStavesTest, RoleViewsOfAPlainFileShowTheRightHandAsItsMelody) {
    const std::string path = testsupport::TestDataDir() + "/../fixtures/hands/hands_middle_c.mid";
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    for (int mode = 1; mode <= 7; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(NX_SetStaffViewMode(mode, false));
        ASSERT_GE(NX_GetVisibleTrackCnt(), 1);
        EXPECT_EQ(Shown().front().first, "Solo-Right");
    }
    NX_SetStaffViewMode(3, false);
}

TEST_F(PianoStavesTest, RoleViewClefsDoNotDependOnWhatWasShownBefore) {
    // The left hand on channel 2 is a low-bass track of its own; the piano staves give it the bass clef.
    NX_SetStaffViewMode(19, false);
    ASSERT_EQ(LoadSong(testsupport::BuildTwoHandSong({})), 1);
    const Staves fresh = Shown();
    ASSERT_TRUE(NX_SetStaffViewMode(NX_VIEW_PIANO_STAVES, false));
    ASSERT_EQ(Shown(), (Staves{{"Right Hand", 1}, {"Left Hand", 4}}));
    ASSERT_TRUE(NX_SetStaffViewMode(19, false));
    EXPECT_EQ(Shown(), fresh);
    NX_SetStaffViewMode(3, false);
}

TEST_F(PianoStavesTest, OneRuleDecidesTheViewAndTheTextsOfASongFile) {
    for (bool songFile : {false, true}) {
        SCOPED_TRACE(songFile);
        testsupport::SmfBuilder b;
        b.Division(480);
        b.Track().Name("Song").Tempo(0, 500000);
        if (songFile) b.Track().Name("@KMIDI");
        auto& guitar = b.Track().Name("Guitar").Program(0, 2, 24);  // the first channel's part: no hand
        for (int i = 0; i < 8; ++i) guitar.NoteOn(0, 2, 64, 90).NoteOff(480, 2, 64);
        for (const auto& [name, key] : {std::pair<const char*, int>{"Right Hand", 72}, {"Left Hand", 48}}) {
            auto& t = b.Track().Name(name);
            for (int i = 0; i < 8; ++i) t.NoteOn(0, key == 72 ? 3 : 4, key, 90).NoteOff(480, key == 72 ? 3 : 4, key);
        }
        ASSERT_EQ(LoadSong(b.Build()), 1);
        EXPECT_EQ(notarix::Engine()->Staff()->scoreData->songConventions, songFile);
        EXPECT_EQ(notarix::Engine()->AppliedViewMode() == NX_VIEW_PIANO_STAVES, !songFile);
        // Asked for, a song file's piano staves are its keyboard tracks named for the two hands.
        ASSERT_TRUE(NX_SetStaffViewMode(NX_VIEW_PIANO_STAVES, false));
        EXPECT_EQ(Shown(), (Staves{{"Right Hand", 1}, {"Left Hand", 4}}));
        NX_SetStaffViewMode(3, false);
    }
}

TEST_F(PianoStavesTest, SongFileConventionsKeepTheirViewMode) {
    ASSERT_EQ(LoadSong(HandsAndRapSong()), 1);
    EXPECT_NE(notarix::Engine()->AppliedViewMode(), NX_VIEW_PIANO_STAVES);
    // Asked for, the piano staves still show: the melody and the higher other part.
    ASSERT_TRUE(NX_SetStaffViewMode(NX_VIEW_PIANO_STAVES, false));
    EXPECT_EQ(Shown(), (Staves{{"Right Hand", 1}, {"RAP1", 1}}));
}

TEST_F(PianoStavesTest, EveryNoteTrackShowsUpToThirtyTwo) {
    ASSERT_EQ(LoadSong(testsupport::BuildTwoHandSong({})), 1);
    ASSERT_TRUE(NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, false));
    EXPECT_EQ(Shown(), (Staves{{"Left Hand", 4}, {"Right Hand", 1}, {"Drums", NX_STAFF_PERCUSSION}, {"Bass", 4}}));
    NX_SetStaffViewMode(3, false);

    for (int count : {32, 33}) {
        SCOPED_TRACE(count);
        testsupport::SmfBuilder b;
        b.Division(480);
        b.Track().Tempo(0, 500000);
        for (int t = 0; t < count; ++t)
            b.Track().Name("Part " + std::to_string(t)).NoteOn(0, t % 9, 60 + t, 90).NoteOff(480, t % 9, 60 + t);
        ASSERT_EQ(LoadSong(b.Build()), 1);
        const Staves before = Shown();
        EXPECT_EQ(NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, false), count <= NX_MAX_SHOWN_STAVES);
        if (count <= NX_MAX_SHOWN_STAVES) EXPECT_EQ(NX_GetVisibleTrackCnt(), count);
        else EXPECT_EQ(Shown(), before);
        NX_SetStaffViewMode(3, false);
    }
}

TEST_F(PianoStavesTest, ShownStaffCutsItsNameAndAnswersOnlyForAShownStaff) {
    ASSERT_EQ(LoadSong(testsupport::BuildTwoHandSong({})), 1);
    char name[6] = "xxxxx";
    EXPECT_EQ(NX_GetShownStaff(0, name, sizeof name), 1);
    EXPECT_STREQ(name, "Right");
    EXPECT_EQ(NX_GetShownStaff(1, nullptr, 0), 4);
    name[0] = 'x';
    EXPECT_EQ(NX_GetShownStaff(2, name, sizeof name), -1);
    EXPECT_EQ(NX_GetShownStaff(-1, name, sizeof name), -1);
    EXPECT_EQ(name[0], 'x');
}

TEST_F(PianoStavesTest, ANoteTrackViewThatDoesNotFitIsNotKeptForTheNextSong) {
    testsupport::SmfBuilder b;
    b.Division(480);
    b.Track().Tempo(0, 500000);
    for (int t = 0; t < 40; ++t) b.Track().Name("Part").NoteOn(0, t % 9, 60, 90).NoteOff(480, t % 9, 60);
    const testsupport::Bytes many = b.Build();

    ASSERT_EQ(LoadSong(testsupport::BuildTwoHandSong({})), 1);
    ASSERT_TRUE(NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, false));
    // A song past the staff count still loads, on its role view.
    ASSERT_EQ(LoadSong(many), 1);
    EXPECT_GE(NX_GetVisibleTrackCnt(), 1);
    // Refused, it is not kept either.
    ASSERT_TRUE(NX_SetStaffViewMode(1, false));
    EXPECT_FALSE(NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, false));
    EXPECT_EQ(notarix::Engine()->staffViewMode, 1);
    NX_SetStaffViewMode(3, false);
}

}  // namespace
