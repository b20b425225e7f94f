/*
 * Checks how Standard MIDI File bytes become tracks, events, tempos and flags in memory. Apart
 * from the TempoList test, which works on tracks directly, each test builds a file image with
 * SmfBuilder, loads it through LoadStream into a CMidiStream and then inspects the header, the
 * track list and the events. LoadStream answers 0 or -1 for the load as a whole, while ReadDamage
 * tells separately whether a load that returned 0 met cut or missing data. Event times are counted
 * at 44100 per second, ticks in the division the reader settled on, which can differ from the one
 * in the file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "layout/transposed_tracks.h"
#include "midi/midi_stream.h"
#include "midi/midi_track.h"
#include "score/score_track.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

using testsupport::HexToBytes;
using testsupport::LoadStream;
using testsupport::SmfBuilder;
using testsupport::TrackEvents;

namespace {

// The header claims 9 tracks and 8 bytes of body, but one track follows. The reader has to skip
// the two bytes past the usual six to find it, and keeps the claimed count as read. The length
// read (8) and the length to write (6) are separate fields. The two events are the note and the
// end of track that the builder adds by itself.
TEST(MidiRead, HeaderFieldsAndExtraHeaderBytes) {
    SmfBuilder b;
    b.Format(1).Division(480).DeclaredTrackCount(9).HeaderLength(8);
    b.Track().NoteOn(0, 0, 60, 100);
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    EXPECT_EQ(s.Header().format, 1);
    EXPECT_EQ(s.Header().trackCount, 9);
    EXPECT_EQ(s.Header().division, 480);
    EXPECT_EQ(s.Header().length, 8u);
    EXPECT_EQ(s.Header().lengthToWrite, 6u);
    ASSERT_EQ(s.Tracks().TrackCount(), 1);
    EXPECT_EQ(s.Tracks().Division(), 480);
    EXPECT_EQ(TrackEvents(s.Tracks().FirstTrack()).size(), 2u);
}

// A header chunk takes 14 bytes: tag, length and three 16-bit fields. Cutting at 12 loses the
// division. A missing header, a cut one and a foreign first chunk all give -1 with no tracks.
TEST(MidiRead, BrokenHeadersFail) {
    SmfBuilder noHeader;
    noHeader.NoHeader().Track().NoteOn(0, 0, 60, 100);
    SmfBuilder shortHeader;
    shortHeader.Division(96).TruncateTo(12);
    SmfBuilder foreign;
    foreign.NoHeader().ForeignChunk("RIFF", {1, 2, 3, 4, 5, 6});
    for (const SmfBuilder* b : {&noHeader, &shortHeader, &foreign}) {
        CMidiStream s;
        EXPECT_EQ(LoadStream(b->Build(), &s), -1);
        EXPECT_EQ(s.Tracks().TrackCount(), 0);
    }
}

// The claimed length runs far beyond the data, so skipping to the header's end uses up the track
// as well. The load still counts as successful, only with an empty track list.
TEST(MidiRead, HugeHeaderLengthReturnsAtOnce) {
    SmfBuilder b;
    b.HeaderLength(0xFFFFFFF0);
    b.Track().NoteOn(0, 0, 60, 100);
    CMidiStream s;
    EXPECT_EQ(LoadStream(b.Build(), &s), 0);
    EXPECT_EQ(s.Tracks().TrackCount(), 0);  // the track was swallowed by the header
}

// Each case: a good first track, then what the builder adds as the second piece. A track cut
// inside an event keeps the events before it; a cut, or fewer tracks than the header names,
// makes the read damaged.
TEST(MidiRead, WhereTheTrackListEnds) {
    // Gives three events: note on, note off and the builder's end of track. Cases whose second
    // piece yields no track therefore expect 3 in the last track.
    auto firstTrack = [](SmfBuilder& b) { b.Track().NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60); };
    struct Case {
        const char* name;
        std::function<void(SmfBuilder&)> second;
        int tracks;
        // Events in the last track kept, which may be the first track. TrackAt counts from 1, so
        // the number of tracks also serves as the index of the last one.
        size_t eventsInLast;
        bool damaged;
    };
    std::vector<Case> cases = {
        {"foreign chunk before the second track",
         [](SmfBuilder& b) {
             // An unknown chunk ends the track list; it is not skipped. The intact track behind it
             // is lost, and the read counts as damaged.
             b.ForeignChunk("XFIH", {1, 2});
             b.Track().NoteOn(0, 0, 62, 1);
         },
         1, 3, true},
        {"cut inside a delta", [](SmfBuilder& b) { b.Track().NoteOn(0, 0, 62, 1).RawHex("81").NoEndOfTrack(); }, 2, 1, true},
        {"cut inside a status", [](SmfBuilder& b) { b.Track().NoteOn(0, 0, 62, 1).RawHex("00").NoEndOfTrack(); }, 2, 1, true},
        {"last body cut short",
         [](SmfBuilder& b) { b.Track().NoteOn(0, 0, 62, 1).RawHex("00 90 3C").NoEndOfTrack(); }, 2, 1, true},
        {"meta length beyond the data",
         [](SmfBuilder& b) { b.Track().NoteOn(0, 0, 62, 1).RawHex("00 FF 01 8F 00 41").NoEndOfTrack(); }, 2, 1, true},
        {"delta of 65535 ticks is ordinary", [](SmfBuilder& b) { b.Track().NoteOn(65535, 0, 62, 1); }, 2, 2, false},
        {"five-byte delta", [](SmfBuilder& b) { b.Track().RawHex("81 80 80 80 00 90 3C 64"); }, 2, 0, true},
        {"header chunk in a track position",
         [](SmfBuilder& b) {
             // The tag alone decides: the body is a normal track, yet reading stops here, and the
             // MTrk chunk after it is not reached either.
             b.Track().Tag("MThd").NoteOn(0, 0, 62, 1);
             b.Track().NoteOn(0, 0, 64, 1);
         },
         1, 3, true},
        {"declared length shorter than the events",
         [](SmfBuilder& b) { b.Track().NoteOn(0, 0, 62, 1).NoteOff(10, 0, 62).DeclaredLength(4); }, 2, 1, false},
        {"cut inside a chunk tag", [](SmfBuilder& b) { b.Raw(HexToBytes("4D 54")); }, 1, 3, true},
        {"cut inside a chunk length", [](SmfBuilder& b) { b.Raw(HexToBytes("4D 54 72 6B 00 00")); }, 1, 3, true},
        {"stray padding after the tracks", [](SmfBuilder& b) { b.Raw(HexToBytes("00 00")); }, 1, 3, false},
    };
    for (const Case& c : cases) {
        SmfBuilder b;
        firstTrack(b);
        c.second(b);
        CMidiStream s;
        // Damage does not make the load fail, so 0 is expected in every case. This and the track
        // count are ASSERTs because the next lines look up the last track by its number.
        ASSERT_EQ(LoadStream(b.Build(), &s), 0) << c.name;
        ASSERT_EQ(s.Tracks().TrackCount(), c.tracks) << c.name;
        EXPECT_EQ(TrackEvents(s.Tracks().TrackAt(c.tracks)).size(), c.eventsInLast) << c.name;
        EXPECT_EQ(s.ReadDamage().damaged, c.damaged) << c.name;
        EXPECT_EQ(s.ReadDamage().tracksRead, c.tracks) << c.name;
    }
}

// A tempo of 0 would stop the song's clock: the file model takes 120 BPM for it.
TEST(MidiRead, ATempoOfZeroIsTakenAs120) {
    // With 96 ticks to the quarter, the note comes one quarter in. At 500000 us per quarter that
    // is half a second, or 22050 of 44100.
    SmfBuilder b;
    b.Division(96);
    b.Track().RawHex("00 FF 51 03 00 00 00").NoteOn(96, 0, 60, 100).NoteOff(96, 0, 60);
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    EXPECT_EQ(std::prev(s.Tracks().Tempos().end())->second, 500000u);
    const std::vector<CMidiEvent*> events = TrackEvents(s.Tracks().FirstTrack());
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1]->time, 22050u);
}

// The delta bytes 83 FF 7F decode to 3 * 16384 + 127 * 128 + 127 = 65535, the largest 16-bit
// value, which must not be taken as a marker or cut the track short.
TEST(MidiRead, DeltaOf65535TicksKeepsItsTrack) {
    SmfBuilder b;
    b.Track().NoteOn(0, 0, 60, 1).RawHex("83 FF 7F 80 3C 00");
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    std::vector<CMidiEvent*> events = TrackEvents(s.Tracks().FirstTrack());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1]->deltaTicks, 65535u);
    EXPECT_EQ(events[1]->absTick, 65535u);
}

TEST(MidiRead, RunningStatus) {
    // Eight events come out, the last being the builder's end of track. The first has no status to
    // inherit, so it keeps status 0 and is named as a note off. After a meta event, 05 01 42 is
    // read as type 05, length 1, text B; after a sysex, 01 F7 is length 1 and one data byte.
    SmfBuilder b;
    // A track that starts with a data byte, then running status after a note, a meta and a sysex.
    b.Track().RawHex("00 3C 40  00 90 3C 64  05 3E 64  00 FF 05 01 41  00 05 01 42  00 F0 01 F7  00 01 F7");
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    std::vector<CMidiEvent*> e = TrackEvents(s.Tracks().FirstTrack());
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(e[0]->status, 0);
    EXPECT_EQ(e[0]->TypeName(), "Note off       ");
    EXPECT_EQ(e[0]->AsMessage()->data2, 0x40);
    EXPECT_EQ(e[2]->status, 0x90);
    EXPECT_EQ(e[2]->AsMessage()->data1, 0x3E);
    ASSERT_NE(e[4]->AsMeta(), nullptr);  // meta running status is kept
    EXPECT_EQ(e[4]->AsMessage(), nullptr);
    EXPECT_EQ(e[4]->AsMeta()->metaType, 0x05);
    EXPECT_EQ(e[4]->Text(), "B");
    EXPECT_EQ(e[6]->status, 0xF0);
    EXPECT_EQ(e[6]->AsSysex()->data, HexToBytes("F7"));
}

TEST(MidiRead, MetaEventsFillTheTrack) {
    SmfBuilder b;
    // The time signature stores its denominator as a power of two, so 3 gives 8. The second tempo
    // has a delta of 0 and lands on tick 10 together with the first.
    b.Track().Port(0, 3).TimeSignature(0, 6, 3).KeySignature(0, -3, true).Tempo(10, 400000).Tempo(0, 300000);
    b.Track().Port(0, 1);
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    CMidiTrack* t = s.Tracks().FirstTrack();
    EXPECT_EQ(t->port, 3);
    EXPECT_EQ(t->FirstEvent()->port, 3);
    EXPECT_EQ(t->timeSigNumerator, 6);
    EXPECT_EQ(t->timeSigDenominator, 8);
    EXPECT_EQ(t->keySignature, -3);
    // The second track has no key or time signature of its own: -100 and 0 mark them as not set,
    // and nothing carries over from the first track. Zero could not serve for the key, since it is
    // a valid key signature.
    EXPECT_EQ(t->nextTrack->keySignature, -100);
    EXPECT_EQ(t->nextTrack->timeSigDenominator, 0);
    std::vector<TempoEntry> tempos = s.Tracks().Tempos().Entries();
    ASSERT_EQ(tempos.size(), 3u);
    EXPECT_EQ(tempos[0].tick, 0u);  // the ticks before the first tempo go at it
    EXPECT_EQ(tempos[0].usPerQuarter, 400000u);
    EXPECT_EQ(tempos[1].tick, 10u);
    EXPECT_EQ(tempos[1].usPerQuarter, 400000u);
    // Both tempos of tick 10 stay in the list in file order, so the later one is the last entry.
    EXPECT_EQ(tempos[2].usPerQuarter, 300000u);
    EXPECT_EQ(s.Tracks().Ports(), (std::set<uint8_t>{1, 3}));
}

// A track name and the flags it must set. rap1 comes on top of rap and does not replace it.
struct NameCase {
    const char* name;
    bool rap, rap1, exTrack, etude;
};

class TrackNameFlags : public ::testing::TestWithParam<NameCase> {};

TEST_P(TrackNameFlags, Table) {
    const NameCase& c = GetParam();
    SmfBuilder b;
    b.Track().Name(c.name).NoteOn(0, 0, 60, 1);
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    const CMidiTrack* t = s.Tracks().FirstTrack();
    EXPECT_EQ(t->rap, c.rap);
    EXPECT_EQ(t->rap1, c.rap1);
    EXPECT_EQ(t->exTrack, c.exTrack);
    EXPECT_EQ(t->etude, c.etude);
}

// Names match by their beginning, whatever the letter case: RAPPER counts as rap, and rap1xx as
// both rap and rap1. A name that stops short of the full word, such as EX TRAC or ETU, sets
// nothing.
INSTANTIATE_TEST_SUITE_P(Table, TrackNameFlags,
                         ::testing::Values(NameCase{"rap1xx", true, true, false, false},
                                           NameCase{"RAPPER", true, false, false, false},
                                           NameCase{"Rap", true, false, false, false},
                                           NameCase{"Ex Track3", false, false, true, false},
                                           NameCase{"EX TRAC", false, false, false, false},
                                           NameCase{"Etudes", false, false, false, true},
                                           NameCase{"ETU", false, false, false, false},
                                           NameCase{"Melody", false, false, false, false}));

// One rule names a practice run's played tracks, for the file reader and the layout alike.
TEST(PlayedTrackName, ReaderAndLayoutAgree) {
    // The word has to open the name, so MY ETUDE is not played, while anything may follow it, as
    // in ETUDE1. Each name goes through the shared rule, the loaded track's flag and the layout's
    // check, so a change to one of them alone fails here.
    const struct {
        const char* name;
        bool played;
    } cases[] = {{"ETUDE1", true}, {"etude2", true}, {"ETUDE", true},     {"Etude 1", true},
                 {"ETUD", false},  {"RAP1", false},  {"MY ETUDE", false}, {"Melody", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlayedTrackName(c.name), c.played) << c.name;
        SmfBuilder b;
        b.Track().Name(c.name).NoteOn(0, 0, 60, 1);
        CMidiStream s;
        ASSERT_EQ(LoadStream(b.Build(), &s), 0);
        EXPECT_EQ(s.Tracks().FirstTrack()->etude, c.played) << c.name;
        CKScoreTrack track(nullptr);
        track.name = std::string(c.name);
        EXPECT_EQ(notarix::IsPlayedTrack(track), c.played) << c.name;
    }
}

// A second name event adds its flags and leaves those of the first standing. Rap2 sets rap but not
// rap1.
TEST(TrackNameFlagsAccumulate, SeveralNamesInOneTrack) {
    SmfBuilder b;
    b.Track().Name("Etude 1").Name("Rap2");
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    const CMidiTrack* t = s.Tracks().FirstTrack();
    EXPECT_TRUE(t->etude);
    EXPECT_TRUE(t->rap);
    EXPECT_FALSE(t->rap1);
}

TEST(TempoListOrder, EqualTicksKeepArrivalOrder) {
    TempoList tempos;
    // Two tracks share one list, as the tracks of a file do. After both are built it still holds a
    // single entry, the default of 500000 us at tick 0.
    CMidiTrack first(1, &tempos);
    CMidiTrack second(2, &tempos);
    std::vector<TempoEntry> start = tempos.Entries();
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].tick, 0u);
    EXPECT_EQ(start[0].usPerQuarter, 500000u);

    // Clear removes the default entry too, so exactly the four added below remain. Their tempo
    // values 1 to 4 only serve as labels: tick 480 got 3 before 4, and both come before 2 at tick
    // 960.
    tempos.Clear();
    first.AddTempo(0, 1);
    first.AddTempo(960, 2);
    second.AddTempo(480, 3);
    first.AddTempo(480, 4);
    std::vector<uint32_t> order;
    for (const TempoEntry& e : tempos.Entries()) order.push_back(e.usPerQuarter);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 3, 4, 2}));

    CMidiTrack noList(3, nullptr);
    noList.AddTempo(0, 5);  // nothing to add to
    EXPECT_EQ(tempos.Size(), 4u);
}

// A division whose 32nd notes are not whole ticks is read at the smallest multiple where they
// are (those above 4095 at the multiple of 8 below them): ticks and tempo changes scale, the
// events keep their times.
TEST(MidiRead, DivisionsWithoutWhole32ndsAreScaled) {
    struct Case {
        uint16_t division, read;
    };
    // A 32nd is an eighth of a quarter. 100 / 8 is not whole but 200 / 8 is 25, so 100 doubles;
    // 333 is odd and needs the full factor of 8. 4095 * 8 = 32760 still fits the 15 bits a tick
    // division has in the file, whereas 4097 * 8 would not, so 4097 goes down to 4096.
    const Case cases[] = {{480, 480}, {96, 96}, {1000, 1000}, {100, 200}, {250, 1000}, {333, 2664},
                          {4095, 32760}, {4094, 16376}, {4097, 4096}, {4100, 4096}, {5001, 5000}, {32767, 32760}};
    for (const Case& c : cases) {
        SCOPED_TRACE("division " + std::to_string(c.division));
        SmfBuilder b;
        b.Division(c.division);
        // Events 0 and 1 are the tempos, 2 and 3 the notes. With d as the division, their absolute
        // ticks are 0, 3d, 3d + d/3 and 4d + d/3.
        b.Track().Tempo(0, 500000).Tempo(3u * c.division, 250000).NoteOn(c.division / 3, 0, 60, 100).NoteOff(
            c.division, 0, 60);
        CMidiStream s;
        ASSERT_EQ(LoadStream(b.Build(), &s), 0);
        EXPECT_EQ(s.Header().division, c.read);
        EXPECT_EQ(s.Tracks().Division(), c.read);
        const std::vector<CMidiEvent*> events = TrackEvents(s.Tracks().FirstTrack());
        ASSERT_GE(events.size(), 4u);
        // Scales an absolute tick, rounded to the nearest, so that rounding does not add up from
        // delta to delta. The 64 bits matter: for 32767 the last tick is 141990, and times 32760
        // that exceeds 32 bits.
        const auto scaled = [&](uint32_t tick) { return (uint64_t{tick} * c.read + c.division / 2) / c.division; };
        EXPECT_EQ(events[1]->absTick, scaled(3u * c.division));
        EXPECT_EQ(events[2]->absTick, scaled(3u * c.division + c.division / 3));
        EXPECT_EQ(events[3]->absTick, scaled(4u * c.division + c.division / 3));
        // Three quarters at 120 a minute, then a third of a quarter at 240: 1.5 s + 1/6 s.
        EXPECT_NEAR(events[2]->time, 44100 * (1.5 + (c.division / 3) / (4.0 * c.division)), 2);
        std::vector<uint32_t> tempoTicks;
        for (const auto& [tick, us] : s.Tracks().Tempos()) tempoTicks.push_back(tick);
        ASSERT_FALSE(tempoTicks.empty());
        EXPECT_EQ(tempoTicks.back(), scaled(3u * c.division));
    }
}

// Deltas scaled to a doubled division take more bytes (100 ticks is one byte, 200 two): the track
// is written back with the length of its scaled events, and reads back as it was read.
TEST(MidiRead, AScaledTrackWritesTheLengthOfItsScaledDeltas) {
    SmfBuilder b;
    b.Division(100);
    b.Track().NoteOn(0, 0, 60, 100).NoteOff(100, 0, 60).NoteOn(100, 0, 62, 100).NoteOff(100, 0, 62);
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    // Stops here if the division was not doubled, as the checks below would then say nothing about
    // scaled deltas.
    ASSERT_EQ(s.Header().division, 200);
    CMidiTrack* track = s.Tracks().FirstTrack();
    ASSERT_NE(track, nullptr);
    // Three deltas grow by one byte each, so a length kept from the source would be three bytes
    // short and cut the track when read back.
    EXPECT_EQ(track->lengthToWrite, track->EventBytes());
    CMidiStream back;
    ASSERT_EQ(LoadStream(testsupport::WriteStream(&s), &back), 0);
    std::vector<uint32_t> ticks;
    for (const CMidiEvent* event : TrackEvents(back.Tracks().FirstTrack())) ticks.push_back(event->absTick);
    EXPECT_EQ(ticks, (std::vector<uint32_t>{0, 200, 400, 600, 600}));
}

// A song whose ticks would leave the tick range when scaled keeps the ticks of its file.
TEST(MidiRead, ASongTooLongToScaleKeepsItsDivision) {
    SmfBuilder b;
    b.Division(100);
    auto& track = b.Track().NoteOn(0, 0, 60, 100);
    // 0x0FFFFFFF is the largest delta that four bytes can hold. Five of them reach tick
    // 1342177275; doubled for division 200 that would be 2684354550, beyond a signed 32-bit value,
    // and a single doubled delta would no longer fit four bytes.
    for (int i = 0; i < 5; ++i) track.NoteOff(0x0FFFFFFF, 0, 60).NoteOn(0, 0, 60, 100);
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    EXPECT_EQ(s.Header().division, 100);
    const std::vector<CMidiEvent*> events = TrackEvents(s.Tracks().FirstTrack());
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1]->absTick, 0x0FFFFFFFu);
}

}  // namespace
