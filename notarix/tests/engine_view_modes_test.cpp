/*
 * Checks how a view mode is turned into the list of tracks to show, by calling ChooseViewTracks
 * directly, without an engine or a MIDI file. Song supplies the roles and channel records of a
 * small two-port song; a test changes some of them, wraps them in a ViewModeInput and compares the
 * chosen tracks, the mode really applied and the keep or all flags.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/notarix_engine.h"
#include "engine/view_modes.h"

namespace {

using notarix::ChooseViewTracks;
using notarix::ViewModeInput;

// Port 0: melody on channel 0 (track 0), second on channel 1 (track 1); port 1: channel 3
// (track 2); the track flagged 0x80 is 5, the one flagged 0x40000 is 6.
struct Song {
    SongInfoRecord info;
    std::vector<ChannelRecord> channels = std::vector<ChannelRecord>(kChannelRecordCount);

    Song() {
        Use(0, 0, 0, 1);
        Use(1, 0, 1, 2);
        // Records are numbered port * 16 + channel, so port 1, channel 3 is record 19.
        Use(16 + 3, 1, 2, 3);
        info.melody = {0, 0, 0};
        info.second = {0, 1, 0};
        info.drum = {};
        info.altStaff = {};
        info.guitarTab = {};
        info.ukuleleTab = {};
        info.track0x80 = 5;
        info.track0x40000 = 6;
    }
    void Use(int index, int, int track, int state) {
        channels[index].state = state;
        channels[index].slots[0] = track;
        channels[index].slotShown[0] = 1;
    }
    // The input only points at this Song's members, so the Song has to outlive it.
    ViewModeInput Input(bool visible = false, bool secondCopy = false, bool drum = false) const {
        ViewModeInput in;
        in.info = &info;
        in.channels = &channels;
        in.hasVisibleTracks = visible;
        in.hasSecondCopy = secondCopy;
        in.hasDrumTrack = drum;
        return in;
    }
};

TEST(ViewModeTest, TracksOfEachMode) {
    Song song;
    const struct {
        int mode;
        std::vector<int> tracks;
    } cases[] = {
        {0, {0, 1, 2}},  // every used record's shown slots
        {1, {0}},
        {2, {0}},
        {3, {0, 5}},
        {4, {0}},       // no drum role: the melody alone
        {8, {1}},
        {10, {1, 5}},
        {15, {0, 2}},   // F(drum): the unset drum role excludes nothing; one track per port
    };
    for (const auto& c : cases) {
        const auto choice = ChooseViewTracks(c.mode, song.Input());
        EXPECT_EQ(choice.tracks, c.tracks) << "mode " << c.mode;
        EXPECT_EQ(choice.appliedMode, c.mode);
    }
}

TEST(ViewModeTest, FallbackSkipsTheNamedRolesPortsAndChannels) {
    Song song;
    song.info.melody = {};
    // -2 stands for no flagged track, and state 3 stops record 0 from counting as melody, so mode
    // 3 has nothing left but the fallback.
    song.info.track0x80 = -2;
    song.channels[0].state = 3;
    // F(second, melody): port 0 holds the second role, so only port 1 contributes.
    EXPECT_EQ(ChooseViewTracks(3, song.Input()).tracks, std::vector<int>({2}));
    // Without the channel rule, track 7 could appear beside 2 or in its place.
    song.Use(16 + 1, 1, 7, 3);  // port 1, channel 1 is the second role's channel
    EXPECT_EQ(ChooseViewTracks(3, song.Input()).tracks, std::vector<int>({2}));
}

TEST(ViewModeTest, MelodyFallbackTakesTheMelodyStateRecords) {
    Song song;
    song.info.melody = {};
    EXPECT_EQ(ChooseViewTracks(1, song.Input()).tracks, std::vector<int>({0}));
}

TEST(ViewModeTest, SecondRoleOnChannel33StandsForTheFlaggedTrack) {
    Song song;
    song.info.second = {0, 33, 0};
    EXPECT_EQ(ChooseViewTracks(8, song.Input()).tracks, std::vector<int>({6}));
}

TEST(ViewModeTest, NeedsCountOnlyWhenTracksAreVisible) {
    Song song;
    // With tracks visible, mode 3 needs the second copy and falls back to 1 without it, while mode
    // 11 turns into 4 with a drum track and into 1 without. With none visible nothing is checked,
    // as the first row shows.
    const struct {
        int mode;
        bool visible, secondCopy, drum;
        int applied;
    } cases[] = {
        {3, false, false, false, 3}, {3, true, false, false, 1}, {3, true, true, false, 3},
        {11, true, false, true, 4},  {11, true, false, false, 1}, {15, true, false, false, 1},
        {8, true, true, false, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseViewTracks(c.mode, song.Input(c.visible, c.secondCopy, c.drum)).appliedMode, c.applied)
            << c.mode << " " << c.visible << c.secondCopy << c.drum;
    }
}

TEST(ViewModeTest, EmptyModeThreeAndUnknownModesKeepTheTracks) {
    Song song;
    song.info.melody = {};
    song.info.track0x80 = -2;
    // With port 1 emptied and port 0 left out for holding the second role, the fallback finds no
    // track.
    song.channels[16 + 3] = ChannelRecord{};
    const auto three = ChooseViewTracks(3, song.Input());
    EXPECT_TRUE(three.keepTracks);
    EXPECT_EQ(three.result, -1);
    EXPECT_TRUE(ChooseViewTracks(25, song.Input()).keepTracks);
    EXPECT_TRUE(ChooseViewTracks(19, song.Input()).allTracks);
}

}  // namespace
