/*
 * Loads small generated songs through the NX_ calls and checks what the engine holds afterwards:
 * keys and their steps, channel roles and records, the rap track, lyrics, and a released manager
 * lock. The open stream and the loaded score are separate state, so a failed load or a probe can
 * change the lyric answers while the score still answers. The manual melody channel is set before
 * the load that is to use it. The last two tests check the key arithmetic without an engine.
 */
#include <array>
#include <thread>
#include <vector>

#include "engine/key_info.h"
#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::SmfBuilder;

struct SongShape {
    const char* marker = nullptr;
    const char* extraTrackName = nullptr;
    int secondChannel = 1;
};

// Each note track fills one 4/4 measure of 4 * 96 = 384 ticks, the melody with 96 + 288. A null
// marker or extra name leaves that event or track out.
std::string WriteSong(const SongShape& shape) {
    SmfBuilder b;
    b.Division(96);
    auto& conductor = b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    if (shape.marker) conductor.Marker(0, shape.marker);
    b.Track().Name("Melody").NoteOn(0, 0, 72, 100).NoteOff(96, 0, 72).NoteOn(0, 0, 74, 100).NoteOff(288, 0, 74);
    b.Track().Name("Bass").NoteOn(0, shape.secondChannel, 48, 100).NoteOff(384, shape.secondChannel, 48);
    if (shape.extraTrackName) b.Track().Name(shape.extraTrackName).NoteOn(0, 2, 60, 90).NoteOff(384, 2, 60);
    return b.WriteTempFile("engine_song");
}

class EngineLoadingTest : public StartedEngineTest {
protected:
    int Load(const SongShape& shape, int rapTrack = -1) {
        return NX_SetMidiFile(U16(WriteSong(shape)).c_str(), 3, false, rapTrack);
    }
    static std::array<int, 2> Deltas() {
        std::array<int, 2> d{99, 99};
        EXPECT_TRUE(NX_GetGenderDeltaKey(&d[0], &d[1]));
        return d;
    }
    static std::array<int, 4> Balance() {
        std::array<int, 4> b{99, 99, 99, 99};
        EXPECT_TRUE(NX_GetBallanceInfo(&b[0], &b[1], &b[2], &b[3]));
        return b;
    }
    // Whether another thread can take the manager lock now.
    static bool LockIsFree() {
        // Tried from a second thread, since a lock that lets its owner enter again would look free
        // to the thread that forgot to leave it. The join makes sure the result is written before
        // it is read.
        bool free = false;
        std::thread t([&] {
            ISync& lock = notarix::Engine()->ManagerLock();
            free = lock.TryEnter();
            if (free) lock.Leave();
        });
        t.join();
        return free;
    }
};

TEST_F(EngineLoadingTest, KeyMarkerGivesKeysAndDeltasAndManualKeysOverrideThem) {
    ASSERT_EQ(Load({"KEY O:C M:A W:E"}), 1);
    EXPECT_EQ(Deltas(), (std::array<int, 2>{-3, 4}));
    EXPECT_EQ(Balance(), (std::array<int, 4>{0, 0, 3, 4}));
    // -10 leaves the male and female keys alone. With the song key at 2 sharps, D, the steps
    // change without a load: D to A is 5 down, D to E is 2 up.
    NX_SetBalanceKeyManual(0, 2, -10, -10);
    EXPECT_EQ(Balance(), (std::array<int, 4>{0, 2, 3, 4}));
    EXPECT_EQ(Deltas(), (std::array<int, 2>{-5, 2}));
    // Mode -1 ends the manual choice: the 2, 1, 1 beside it have no effect and the marker's keys
    // return.
    NX_SetBalanceKeyManual(-1, 2, 1, 1);
    EXPECT_EQ(Balance(), (std::array<int, 4>{0, 0, 3, 4}));
    EXPECT_EQ(Deltas(), (std::array<int, 2>{-3, 4}));
}

// The default targets lie a semitone to either side of C: 5 sharps is B, so -1, and 5 flats is D
// flat, so 1.
TEST_F(EngineLoadingTest, WithoutMarkerTheDefaultKeysHold) {
    ASSERT_EQ(Load({}), 1);
    EXPECT_EQ(Deltas(), (std::array<int, 2>{-1, 1}));
    EXPECT_EQ(Balance(), (std::array<int, 4>{0, 0, 5, -5}));
}

TEST_F(EngineLoadingTest, MissingFileFailsDropsTheStreamAndReleasesTheLock) {
    ASSERT_EQ(Load({}), 1);
    EXPECT_GE(NX_GetLyricCount(0), 0);
    EXPECT_EQ(NX_SetMidiFile(u"/nonexistent/song.mid", 3, false, -1), 0);
    EXPECT_EQ(NX_GetLyricCount(0), -1);
    EXPECT_TRUE(LockIsFree());
    int m = 7;
    EXPECT_TRUE(NX_GetGenderDeltaKey(&m, nullptr));  // the song stays loaded
}

TEST_F(EngineLoadingTest, FailedChannelAnalysisReleasesTheLockAndKeepsTheSongLoaded) {
    // 100 lies beyond the 16 channels of a port, and -3 is negative without being the -1 that asks
    // for the automatic choice. The setting outlasts the failed loads, so it is set back before
    // the last one.
    for (int channel : {5, 100, -3}) {  // no track there: view mode 3 finds nothing to show
        NX_SetMelodyChannelManual(channel);
        EXPECT_EQ(Load({}), 0) << channel;
        EXPECT_TRUE(LockIsFree());
        int male = 99;
        EXPECT_TRUE(NX_GetGenderDeltaKey(&male, nullptr));
    }
    NX_SetMelodyChannelManual(-1);
    EXPECT_EQ(Load({}), 1);
}

TEST_F(EngineLoadingTest, BrokenFileFailsWithoutHoldingTheLock) {
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("x").NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60);
    b.TruncateBy(9);
    const int result = NX_SetMidiFile(U16(b.WriteTempFile("broken")).c_str(), 3, false, -1);
    EXPECT_TRUE(result == 0 || result == 1);
    EXPECT_TRUE(LockIsFree());
}

TEST_F(EngineLoadingTest, Rap1FlagFollowsTrackNamesAndTheRapTrackArgument) {
    struct Case {
        const char* trackName;
        int rapTrack;
        int expected;
    };
    // A track name or a rap track argument is enough by itself; only with neither is the flag 0.
    const Case cases[] = {{nullptr, -1, 0}, {nullptr, 0, 1}, {"RAP1 voice", -1, 1}, {"RAP1 voice", 3, 1}};
    for (const Case& c : cases) {
        SongShape shape;
        shape.extraTrackName = c.trackName;
        ASSERT_EQ(Load(shape, c.rapTrack), 1);
        EXPECT_EQ(NX_HasRap1Track(), c.expected) << (c.trackName ? c.trackName : "none") << " " << c.rapTrack;
    }
}

TEST_F(EngineLoadingTest, Rap1TrackSearchByRoleOrChannel) {
    ASSERT_EQ(Load({}, 1), 1);
    CNotarix* e = notarix::Engine();
    ASSERT_NE(e->Rap1Track(), nullptr);
    EXPECT_EQ(e->Rap1Track()->channel, 1);
    // -1 and 0 both answer 1 although the rap track sits on channel 1, so a hit does not need the
    // track's own channel. 9 has no track and 1000 is no channel.
    const struct {
        int channel;
        int found;
    } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {9, 0}, {1000, 0}};
    for (const auto& c : cases) EXPECT_EQ(e->FindRap1Track(c.channel), c.found) << c.channel;
}

// The test loads no song itself, so the lyric count of 0 or more comes from the stream the probe
// opened. A missing file leaves no stream, and the count is -1.
TEST_F(EngineLoadingTest, HasRapTrackProbesANewStreamWithoutRebuildingTheScore) {
    SongShape rap;
    rap.extraTrackName = "RAP1 voice";
    EXPECT_TRUE(NX_HasRapTrack(U16(WriteSong(rap)).c_str(), 3));
    EXPECT_FALSE(NX_HasRapTrack(U16(WriteSong({})).c_str(), 3));
    EXPECT_GE(NX_GetLyricCount(0), 0);
    EXPECT_FALSE(NX_HasRapTrack(u"/nonexistent/song.mid", 3));
    EXPECT_EQ(NX_GetLyricCount(0), -1);
    EXPECT_TRUE(LockIsFree());
}

// The probe swaps the stream but not the score: the lyric count becomes the probed song's 0, while
// the title is still the loaded song's.
TEST_F(EngineLoadingTest, LyricQueriesFollowTheProbedFileWhileTheScoreStays) {
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("Sung").Tempo(0, 500000);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < 12; ++i) melody.Lyric(0, "la").NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60);
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("sung")).c_str(), 4, false, -1), 1);
    ASSERT_GT(NX_GetLyricCount(0), 0);
    EXPECT_FALSE(NX_HasRapTrack(U16(WriteSong({})).c_str(), 4));
    EXPECT_EQ(NX_GetLyricCount(0), 0);
    EXPECT_STREQ(NX_GetMidiTitle(nullptr), "Sung");
}

TEST_F(EngineLoadingTest, ChannelRolesOfTwoNoteTracksWithoutDrums) {
    ASSERT_EQ(Load({}), 1);
    int melody = 9, second = 9, drum = 9, alt = 9, guitar = 9, ukulele = 9;
    NX_GetChannelInfos(&melody, &second, &drum, &alt, &guitar, &ukulele);
    EXPECT_EQ(melody, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(drum, -2);
    EXPECT_EQ(NX_GetVisibleTrackCnt(), 2);  // view mode 3 of a plain file: its two piano staves
    // The staff's tab copies of the melody take the tab roles.
    EXPECT_EQ(guitar, 0);
    EXPECT_EQ(ukulele, 0);
}

// A record's index is port * 16 + channel, so on port 0 Melody is record 0 and Bass record 1.
// Record 2 has no track and keeps empty names.
TEST_F(EngineLoadingTest, ChannelRecordsNameTheirSlotsAfterTheTracks) {
    ASSERT_EQ(Load({}), 1);
    const CNotarix& e = *notarix::Engine();
    const struct {
        int index;
        int slot;
        const char* name;
    } cases[] = {{0, 0, "Melody"}, {1, 0, "Bass"}};
    for (const auto& c : cases) {
        const ChannelRecord& r = e.ChannelRef(c.index);
        EXPECT_NE(r.state, 0) << c.index;
        EXPECT_EQ(r.name, "Default Instrument") << c.index;
        EXPECT_EQ(r.slotShown[c.slot], 1) << c.index;
        EXPECT_EQ(r.slotNames[c.slot], c.name) << c.index;
    }
    EXPECT_EQ(e.ChannelRef(2).name, "");
    EXPECT_EQ(e.ChannelRef(2).slotNames[0], "");
}

// Overwrites the fields of two loaded tracks and runs only the channel analysis, to reach ports,
// flags and drum kits that the generated songs do not have.
TEST_F(EngineLoadingTest, ChannelAnalysisOfTwoTracksByRolesPortsAndChannels) {
    struct TrackSetup {
        uint32_t voice, flags;
        int port, channel;
    };
    struct Role {
        int port, channel, slot;
        bool operator==(const ChannelRole& r) const { return port == r.port && channel == r.channel && slot == r.slot; }
    };
    // In the first case neither track is flagged and port 1 beats port 0, so the melody is {1, 3,
    // 0}, in record 1 * 16 + 3 = 19, and the second role goes to record 0. A role of -2, -2, -2 is
    // held by no channel. In the second case both tracks share record 0, so the two expected
    // states have to be equal.
    const struct {
        const char* what;
        TrackSetup first, second;
        Role melody, secondRole, drum;
        int track0x40;
        int states[2];  // of the records of the two tracks
    } cases[] = {
        {"no role flags: the highest port plays the melody, the other record the second role",
         {0, 0, 0, 0}, {0, 0, 1, 3}, {1, 3, 0}, {0, 0, 0}, {-2, -2, -2}, -2, {2, 1}},
        {"flagged roles on one channel: the second track takes slot 1",
         {0x8, 0, 0, 0}, {0x10, 0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {-2, -2, -2}, -2, {3, 3}},
        {"a flagged copy is only remembered; no second record is left",
         {0x40, 0, 0, 0}, {0, 0, 0, 5}, {0, 5, 0}, {-2, -2, -2}, {-2, -2, -2}, 0, {0, 1}},
        {"a drum kit without partner takes the drum role",
         {0x8, 0, 0, 0}, {0, CKBaseTrack::kDrumKit, 0, 9}, {0, 0, 0}, {0, 9, 0}, {0, 9, 0}, -2, {3, 2}},
    };
    ASSERT_EQ(Load({}), 1);
    CNotarix& e = *notarix::Engine();
    auto& tracks = e.Staff()->tracks;
    ASSERT_GE(tracks.size(), 2u);
    // Records of the cases already run, to show that each analysis frees what it no longer uses:
    // 19 from the first case has to be free in the second. Record 0 belongs to every case and is
    // skipped.
    std::vector<int> earlier;
    for (const auto& c : cases) {
        const TrackSetup setups[2] = {c.first, c.second};
        for (size_t i = 0; i < tracks.size(); ++i) {
            CKScoreTrack& t = *tracks[i];
            if (i >= 2) {
                t.voice = 0x4;  // the staff's derived copies stay out of it
                continue;
            }
            t.voice = setups[i].voice;
            t.flags = setups[i].flags;
            t.port = setups[i].port;
            t.channel = setups[i].channel;
            t.pairMark = 0;
        }
        e.AnalyzeChannels();
        const SongInfoRecord& info = e.SongInfo();
        EXPECT_TRUE(c.melody == info.melody) << c.what;
        EXPECT_TRUE(c.secondRole == info.second) << c.what;
        EXPECT_TRUE(c.drum == info.drum) << c.what;
        EXPECT_EQ(info.track0x40, c.track0x40) << c.what;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(e.ChannelRef(setups[i].port * 16 + setups[i].channel).state, c.states[i]) << c.what << " " << i;
        }
        // The records of the cases before, not used by this one, are free again.
        for (const int index : earlier) {
            if (index == setups[0].port * 16 + setups[0].channel || index == setups[1].port * 16 + setups[1].channel)
                continue;
            const ChannelRecord& r = e.ChannelRef(index);
            EXPECT_EQ(r.state, 0) << c.what << " " << index;
            EXPECT_EQ(r.slots[0], -2) << c.what << " " << index;
            EXPECT_EQ(r.name, "") << c.what << " " << index;
            EXPECT_EQ(r.slotNames[0], "") << c.what << " " << index;
        }
        for (const TrackSetup& setup : setups) earlier.push_back(setup.port * 16 + setup.channel);
    }
}

// The flag starts at 5 so that the 1 seen afterwards must come from the load. The manual keys are
// set before the load and still have to reach the staff.
TEST_F(EngineLoadingTest, APlainLoadHandsTheKeyWordsAndTheChordFollowFlagToTheStaff) {
    NX_SetBalanceKeyManual(1, 3, -10, -10);
    notarix::Engine()->Staff()->layout.saxChordFollow = 5;
    ASSERT_EQ(Load({}), 1);
    const CKMidiEditor& staff = *notarix::Engine()->Staff();
    EXPECT_EQ(staff.keyMode, 1);
    EXPECT_EQ(staff.songKey, 3);
    EXPECT_EQ(staff.layout.saxChordFollow, 1);
}

// The same staff object is read before and after the failure; a current track that stayed set
// would belong to the earlier song.
TEST_F(EngineLoadingTest, AFailedLoadForgetsTheCurrentTracks) {
    ASSERT_EQ(Load({}), 1);
    const CKMidiEditor& staff = *notarix::Engine()->Staff();
    ASSERT_NE(staff.CurrentTrack(0), nullptr);
    NX_SetMelodyChannelManual(5);  // the build stops after the channel analysis
    EXPECT_EQ(Load({}), 0);
    EXPECT_EQ(staff.CurrentTrack(0), nullptr);
}

TEST_F(EngineLoadingTest, SongWithoutNoteTracksFailsWithoutHoldingTheLock) {
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("Song").Tempo(0, 500000);
    EXPECT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("empty_song")).c_str(), 3, false, -1), 0);
    EXPECT_TRUE(LockIsFree());
    EXPECT_EQ(NX_SetMidiStream(nullptr, false), 0);
    EXPECT_TRUE(LockIsFree());
}

TEST_F(EngineLoadingTest, AFailedLoadKeepsNoRapTrackOfTheSongBefore) {
    ASSERT_EQ(Load({}, 1), 1);
    ASSERT_NE(notarix::Engine()->Rap1Track(), nullptr);
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("Song").Tempo(0, 500000);
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("no_notes")).c_str(), 3, false, -1), 0);
    EXPECT_EQ(notarix::Engine()->Rap1Track(), nullptr);
}

// The melody moves to channel 1, where the bass plays, but its slot stays 0. Outputs that are not
// wanted may be null.
TEST_F(EngineLoadingTest, ManualMelodyChannelReplacesOnlyTheChannelAtTheNextLoad) {
    NX_SetMelodyChannelManual(1);
    ASSERT_EQ(Load({}), 1);
    int melody = 9, second = 9;
    NX_GetChannelInfos(&melody, &second, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(melody, 1);
    EXPECT_EQ(notarix::Engine()->SongInfo().melody.slot, 0);
}

TEST(GenderDeltaTest, ShortestStepWithTheTritoneTie) {
    struct Case {
        int tonic, target, expected;
    };
    // 0 to 9 is 9 up or 3 down, so -3; 11 to 1 is -10, which wraps to 2. Six semitones are equally
    // far both ways, and the sign follows the plain difference: 0 to 6 gives 6, 6 to 0 gives -6.
    const Case cases[] = {{0, 9, -3}, {0, 4, 4}, {0, 6, 6}, {6, 0, -6}, {11, 1, 2},
                          {1, 11, -2}, {5, 5, 0}, {0, 11, -1}, {0, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(notarix::GenderDelta(c.tonic, c.target), c.expected) << c.tonic << "->" << c.target;
    }
}

// Mode 0 reads a key number as major and 1 as minor, sharps positive and flats negative, so 0 is C
// or A. Each sharp raises the tonic 7 semitones: 3 sharps make 21, which is 9 within the octave,
// and the shortest way there is -3.
TEST(KeyStepsTest, BothTonicTables) {
    struct Case {
        int mode, song, male, female, maleDelta, femaleDelta;
    };
    const Case cases[] = {
        {0, 0, 3, 4, -3, 4},    // C major to A and E major
        {0, 0, 5, -5, -1, 1},   // the no-marker keys
        {1, 0, 3, -3, -3, 3},   // A minor to F# minor and C minor
        {1, -3, 0, 4, -3, 1},   // C minor to A minor and C# minor
        {0, 0, 6, 6, 6, 6},     // C major to F# major: the tritone above goes up
        {0, 6, 0, 0, -6, -6},   // F# major to C major: the tritone below goes down
    };
    for (const Case& c : cases) {
        KeyInfo k;
        k.mode = c.mode;
        k.songKey = c.song;
        k.maleKey = c.male;
        k.femaleKey = c.female;
        notarix::ComputeKeySteps(&k);
        EXPECT_EQ(k.maleDelta, c.maleDelta) << c.mode << " " << c.song << " " << c.male;
        EXPECT_EQ(k.femaleDelta, c.femaleDelta) << c.mode << " " << c.song << " " << c.female;
    }
}

}  // namespace
