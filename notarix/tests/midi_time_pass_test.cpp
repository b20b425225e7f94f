/*
 * Loads small MIDI files built in memory and checks the sample positions, the song length and the
 * sorted event lists that loading computes. A builder assembles the tracks, LoadStream parses the
 * bytes, and the tests read the timed events back through the track list. Times are in samples,
 * 44100 to the second, and track numbers count from 1. Many tracks leave out the end-of-track
 * event, so that a note is the last event and list sizes and indexes stay predictable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "midi/midi_stream.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

using testsupport::LoadStream;
using testsupport::SmfBuilder;
using testsupport::TrackEvents;

namespace {

// [track number, index in track] of every event of a list.
std::vector<std::pair<int, int>> Positions(const CMidiStream& s, const MidiEventPtrList& list) {
    std::vector<std::pair<int, int>> out;
    for (const CMidiEvent* e : list) {
        std::vector<CMidiEvent*> events = TrackEvents(s.Tracks().TrackAt(e->trackNumber));
        // The event is found by pointer, so the list has to come from the same stream. An event
        // that its track does not hold would get the track's event count as index.
        int index = static_cast<int>(std::find(events.begin(), events.end(), e) - events.begin());
        out.emplace_back(e->trackNumber, index);
    }
    return out;
}

TEST(TimePass, FileTempoAndDefaultTempo) {
    struct Case {
        bool tempo;
        uint32_t time;
    };
    // 96 ticks at division 96 are one quarter: 0.6 s * 44100 = 26460 samples, and 0.5 s at the
    // default tempo gives 22050.
    for (Case c : {Case{true, 26460}, Case{false, 22050}}) {
        SmfBuilder b;
        b.Division(96);
        auto& t = b.Track();
        if (c.tempo) t.RawHex("00 FF 51 03 09 27 C0");  // 600000, 100 BPM
        t.NoteOn(96, 0, 60, 100).NoEndOfTrack();
        CMidiStream s;
        ASSERT_EQ(LoadStream(b.Build(), &s), 0);
        CMidiEvent* note = TrackEvents(s.Tracks().FirstTrack()).back();
        EXPECT_EQ(note->absTick, 96u);
        EXPECT_EQ(note->time, c.time);
        EXPECT_EQ(s.SongLength(), c.time);
        EXPECT_EQ(SamplesToMs(note->time), c.tempo ? 600 : 500);  // without a tempo, the standard 120 BPM
    }
}

TEST(TimePass, EachTrackWalksTheSharedTempoList) {
    SmfBuilder b;
    b.Division(96);
    // The second tempo falls at tick 48, in the middle of the other track's first delta of 96, so
    // that one delta has to be timed in two parts.
    b.Track().Tempo(0, 500000).Tempo(48, 250000);
    b.Track().NoteOn(96, 0, 60, 100).NoteOff(1, 0, 60).NoEndOfTrack();
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    std::vector<CMidiEvent*> notes = TrackEvents(s.Tracks().TrackAt(2));
    // 48 ticks at 500000 (11025 samples) and 48 at 250000 (5512.5 to 5513), each segment rounded.
    EXPECT_EQ(notes[0]->time, 16538u);
    EXPECT_EQ(notes[1]->time, 16538u + 115u);  // 114.84375 rounded
    EXPECT_EQ(s.SongLength(), 16653u);
}

TEST(TimePass, EverySegmentBetweenTempoChangesIsRoundedOnItsOwn) {
    SmfBuilder b;
    b.Division(96);
    auto& conductor = b.Track().Tempo(0, 500000);
    // The value repeats, but each event still opens a new segment at ticks 1 to 8, which is why
    // the rounding adds up.
    for (int i = 0; i < 8; ++i) conductor.Tempo(1, 250000);
    b.Track().NoteOn(9, 0, 60, 100).NoteOn(1, 0, 60, 0).NoEndOfTrack();
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    std::vector<CMidiEvent*> notes = TrackEvents(s.Tracks().TrackAt(2));
    // 229.6875 -> 230, then eight times 114.84375 -> 115: 1150, where one sum would give 1148.
    EXPECT_EQ(notes[0]->time, 1150u);
    EXPECT_EQ(notes[1]->time, 1265u);
}

TEST(TimePass, NothingWithoutDivision) {
    SmfBuilder b;
    // With a division of 0 a tick has no length. Loading still succeeds, but no event is filed.
    b.Division(0).Track().NoteOn(10, 0, 60, 1);
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    EXPECT_EQ(s.SongLength(), 0u);
    EXPECT_TRUE(s.Tracks().TimeSorted().empty());
}

TEST(TimePass, OverflowStopsThePass) {
    SmfBuilder b;
    b.Division(1);
    // One tick lasts 16.777215 s, about 739875 samples, so 0x0FFFFFFF ticks go far past 32 bits.
    // The tempo event and the first note are filed before that point, the later events are not,
    // and loading still answers 0.
    b.Track().Tempo(0, 0xFFFFFF).NoteOn(0, 0, 60, 1).NoteOn(0x0FFFFFFF, 0, 62, 1).NoteOn(1, 0, 64, 1);
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    EXPECT_EQ(s.SongLength(), 0u);
    EXPECT_EQ(s.Tracks().TimeSorted().size(), 2u);  // what was filed before the overflow
}

TEST(TimePass, SortedAcrossTracksKeepingTrackOrderAtEqualTimes) {
    SmfBuilder b;
    b.Division(96);
    b.Track().NoteOn(0, 0, 60, 1).NoteOn(96, 0, 62, 1).NoEndOfTrack();
    b.Track().NoteOn(48, 1, 50, 1).NoteOn(48, 1, 52, 1).NoteOn(48, 1, 54, 1).NoEndOfTrack();
    b.Track().NoteOn(0, 2, 40, 1).NoEndOfTrack();
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    using P = std::vector<std::pair<int, int>>;
    // At tick 96 the second event of track 1 meets the second of track 2 (48 + 48), and the lower
    // track goes first; tracks 1 and 3 do the same at tick 0.
    EXPECT_EQ(Positions(s, s.Tracks().TimeSorted()), (P{{1, 0}, {3, 0}, {2, 0}, {1, 1}, {2, 1}, {2, 2}}));
}

TEST(TimePass, RapAndEtudeFiling) {
    SmfBuilder b;
    b.Track().Name("Melody").NoteOn(0, 0, 60, 1).NoEndOfTrack();
    b.Track().Name("RAP1").NoteOn(0, 1, 60, 1).NoEndOfTrack();
    b.Track().Name("ETUDE").NoteOn(0, 2, 60, 1).NoEndOfTrack();
    for (bool includeRap : {false, true}) {
        CMidiStream s;
        ASSERT_EQ(LoadStream(b.Build(), &s, includeRap), 0);
        std::set<int> tracks;
        for (const CMidiEvent* e : s.Tracks().TimeSorted()) tracks.insert(e->trackNumber);
        EXPECT_EQ(tracks, (includeRap ? std::set<int>{1, 2} : std::set<int>{1})) << includeRap;
        // Events are timed whether filed or not.
        EXPECT_EQ(TrackEvents(s.Tracks().TrackAt(3)).back()->absTick, 0u);
    }
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s, false), 0);
    // Retiming rebuilds the list: name and note of tracks 1 and 2 make 4, where adding to the 2
    // already filed would make 6.
    s.Retime(true);
    EXPECT_EQ(s.Tracks().TimeSorted().size(), 4u);
}

TEST(TimePass, ProgramListRules) {
    SmfBuilder b;
    b.Track()
        .Control(0, 0, 0, 1)     // bank select MSB
        .Control(0, 0, 0x20, 2)  // bank select LSB
        .Control(0, 0, 7, 100)   // volume: not filed in the program list
        .Program(0, 0, 5)
        .Sysex(0, testsupport::HexToBytes("41 10 42 12 40 1A 15 02 0F F7"))
        .Sysex(0, testsupport::HexToBytes("41 10 42 12 40 2A 15 02 0F F7"))  // not a part 1x
        .Sysex(0, testsupport::HexToBytes("41 10 42 12 40 1A 15 02 F7"))     // one byte short
        .Sysex(0, testsupport::HexToBytes("41 10 42 12 40 1A 15 02 0F F7 00"))
        .NoEndOfTrack();
    b.Track().Name("Etude").Program(0, 1, 9).NoEndOfTrack();
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    using P = std::vector<std::pair<int, int>>;
    // Index 7 shows that a byte after F7 does no harm, while index 6 is left out for its missing
    // byte. The program change of track 2 is absent because of the track's name, here in mixed
    // case.
    EXPECT_EQ(Positions(s, s.Tracks().ProgramList()), (P{{1, 0}, {1, 1}, {1, 3}, {1, 4}, {1, 7}}));
}

TEST(TimePass, AddSortedUsesItsHint) {
    MidiEventPtrList list;
    CMidiMessageEvent a(0, 0x90), b(0, 0x90), c(0, 0x90);
    a.time = 10;
    b.time = 20;
    c.time = 10;
    auto hint = list.begin();
    CMidiTrackList::AddSorted(list, hint, &a, 10, 1, 0);
    CMidiTrackList::AddSorted(list, hint, &b, 20, 1, 0);
    hint = list.begin();
    list.insert(list.begin(), nullptr);  // missing elements are passed over
    // Taken again after the insertion, so that the walk begins on the null element.
    hint = list.begin();
    // The walk passes a, whose time is equal, and stops before b at 20, so equal times keep their
    // order of arrival. The hint then moves to the new element.
    CMidiTrackList::AddSorted(list, hint, &c, 10, 2, 7);
    EXPECT_EQ(std::vector<CMidiEvent*>(list.begin(), list.end()), (std::vector<CMidiEvent*>{nullptr, &a, &c, &b}));
    EXPECT_EQ(c.trackNumber, 2);
    EXPECT_EQ(c.port, 7);
    EXPECT_EQ(*hint, &c);
}

}  // namespace
