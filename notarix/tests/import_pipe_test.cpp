/*
 * Builds small MIDI files in memory, sends them through CMidiStream into
 * CKMidiStaff::LoadMidiStream, and checks the tracks, voice bits, lyrics and song data left in the
 * staff. Build mode 1 is used where a test wants just the file's own tracks; the default mode 0
 * also appends three derived copies, whose notes are checked after BuildWaitingCopies. Two tests
 * go around the stream: one calls AddTextMark directly and one feeds hand-made event lists to the
 * staff. The fixture resets the settings before and after each test, so the order of the tests
 * does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "midi/midi_event.h"
#include "midi/midi_stream.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "score/score_track.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::Bytes;
using testsupport::SmfBuilder;

// The staff is owned here so that it outlives the stream it was read from. A result of 0 stands
// for a failed load, whether the stream or the staff refused the bytes.
struct Loaded {
    std::unique_ptr<CKMidiStaff> staff;
    int result = 0;
};

// The build mode has to be set before LoadMidiStream, which builds the tracks. When the bytes do
// not parse, the staff is returned initialized but never loaded, with result 0, so callers can
// still look at its empty state. The stream dies on return, so tests read what the staff holds and
// nothing from the stream.
Loaded Load(const Bytes& bytes, int buildMode = 0) {
    Loaded out;
    out.staff = std::make_unique<CKMidiStaff>();
    out.staff->Initialize(1u);
    out.staff->buildMode = buildMode;
    CMidiStream stream;
    if (testsupport::LoadStream(bytes, &stream) != 0) return out;
    out.result = out.staff->LoadMidiStream(&stream);
    return out;
}

// A conductor track first, as the song files have it.
SmfBuilder& Conductor(SmfBuilder& b, int division = 120) {
    // At 120 ticks to the quarter note, a 4/4 measure is 480 ticks, which is why many notes below
    // end with a delta of 480. The returned builder is the one passed in; a test's next Track()
    // call starts a new track after this one.
    b.Division(division);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    return b;
}

// Settings are shared by the whole process, so they are put back on both sides: a test neither
// inherits a changed setting nor leaves one behind.
class ImportPipeTest : public ::testing::Test {
protected:
    void SetUp() override { notarix::ResetSettings(); }
    void TearDown() override { notarix::ResetSettings(); }
};

// Role bits per kept track, and the song's melody, upper and lower voice indexes.
constexpr int kUnchecked = -2;
// One row of the role table. The three indexes come last and have defaults, so a row may leave
// them out; kUnchecked is -2 because -1 is itself an expected answer, for a song without that
// voice. The roles list must not be longer than the track list, since it is used to index the kept
// tracks.
struct VoiceRoleCase {
    const char* name;
    std::vector<std::pair<const char*, int>> tracks;  // name and channel, after the conductor
    uint32_t mask;                                    // the voice bits compared
    std::vector<uint32_t> roles;                      // voice & mask per kept track
    int melody = kUnchecked;
    int upper = kUnchecked;
    int lower = kUnchecked;
    friend void PrintTo(const VoiceRoleCase& c, std::ostream* os) { *os << c.name; }
};

// Taking ImportPipeTest as a base gives each table row the same settings reset as the plain tests.
class VoiceRoleTest : public ImportPipeTest, public ::testing::WithParamInterface<VoiceRoleCase> {};

// Every track gets the same single note, so the roles can differ only through name, channel and
// track order. In the practice file, for example, RAP1 and ETUDE1 share channel 0, yet RAP1 ends
// with 0x08 and ETUDE1 with 0x04.
TEST_P(VoiceRoleTest, RoleBitsOfEachTrack) {
    const VoiceRoleCase& c = GetParam();
    SmfBuilder b;
    Conductor(b);
    for (const auto& [name, channel] : c.tracks)
        b.Track().Name(name).NoteOn(0, channel, 60, 100).NoteOff(120, channel, 60);
    Loaded loaded = Load(b.Build(), 1);
    // Fatal, because the loop below indexes the staff's tracks by the row's positions; a dropped
    // or added track would shift every role.
    ASSERT_EQ(loaded.staff->tracks.size(), c.tracks.size());
    std::vector<uint32_t> roles;
    // Bits outside the mask are ignored: under 0x1F a voice word of 0x28 would compare as 0x08.
    for (size_t i = 0; i < c.roles.size(); ++i) roles.push_back(loaded.staff->tracks[i]->voice & c.mask);
    EXPECT_EQ(roles, c.roles);
    const ScoreData& song = *loaded.staff->scoreData;
    const int indexes[3] = {song.melodyTrack, song.upperVoiceTrack, song.lowerVoiceTrack};
    const int expected[3] = {c.melody, c.upper, c.lower};
    for (int k = 0; k < 3; ++k) {
        if (expected[k] != kUnchecked) {
            EXPECT_EQ(indexes[k], expected[k]) << "melody, upper, lower: " << k;
        }
    }
}

// A voice bit replaces the role bits below it: a voice on the melody's channel (the played
// track of a two-hand practice file) is not also taken for the melody shown with a voice.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceRoleTest,
    ::testing::Values(
        VoiceRoleCase{"BothVoicesOnTheMelodyChannel",
                      {{"RAP1", 0}, {"RAP2", 0}, {"Melody", 0}},
                      0x1F,
                      {0x08, 0x10, 0x04}},
        VoiceRoleCase{"PracticeFileWithPlayedTracks",
                      {{"RAP1", 0}, {"RAP2", 1}, {"ETUDE1", 0}, {"ETUDE2", 1}},
                      0x1F,
                      {0x08, 0x10, 0x04, 0x00}},
        VoiceRoleCase{"OnlyTheLowerVoiceOnTheSecondChannel", {{"Melody", 0}, {"RAP2", 1}}, 0x1F, {0x08, 0x10}},
        VoiceRoleCase{"LoneMelodyOnChannelZero", {{"Melody", 0}}, 0xFFFFFFFF, {0x20228}, 0, 0, -1},
        VoiceRoleCase{"LowestChannelIsMelodyAndFirstOtherTheLowerVoice",
                      {{"Piano", 3}, {"Melody", 0}, {"Strings", 5}},
                      0x3F,
                      {0x30, 0x28, 0x20},
                      1}),
    [](const ::testing::TestParamInfo<VoiceRoleCase>& info) { return std::string(info.param.name); });

// Six Hangul syllables in one lyric event: 18 bytes that fit a note, 30 once romanized.
TEST_F(ImportPipeTest, LyricThatFitsStaysWholeThoughItsRomanizationIsLonger) {
    // Each syllable is two bytes in the file and three in UTF-8, so 12 bytes read become 18
    // stored.
    std::string sixSyllables;
    for (int i = 0; i < 6; ++i) sixSyllables += "\xBD\xD6";  // CP949 for U+C30D, "Shang"
    SmfBuilder b;
    Conductor(b);
    // Times are deltas from the previous event, so the second lyric and the second note both fall
    // at tick 480, right where the first note ends.
    b.Track().Name("Melody").Lyric(0, sixSyllables).NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60)
        .Lyric(0, "la").NoteOn(0, 0, 62, 100).NoteOff(480, 0, 62);
    Loaded loaded = Load(b.Build());
    ASSERT_EQ(loaded.result, 1);
    const CKScoreTrack& melody = *loaded.staff->tracks[0];
    ASSERT_EQ(melody.notes.size(), 2u);
    // One syllable per note: had the long lyric been split over the notes, the second note would
    // not point at "la", index 1.
    EXPECT_EQ(melody.notes[0]->lyricIndex, 0);
    EXPECT_EQ(melody.notes[1]->lyricIndex, 1);

    CKMngLyric& lyrics = *loaded.staff->scoreData->lyrics;
    ASSERT_EQ(lyrics.FindGroup(1)->syllables.size(), 2u);
    LyricSyllable* first = lyrics.GetSyllable(1, 0);
    // A null nextPiece shows that the text was kept in one piece.
    EXPECT_EQ(first->nextPiece, nullptr);
    std::string whole;
    for (int i = 0; i < 6; ++i) whole += "\xEC\x8C\x8D";
    // The same syllable is asked for twice: with last argument 1 it comes back as Hangul, with 3
    // as the 30-byte romanization. The longer form must not be cut to the length of the stored
    // one.
    EXPECT_STREQ(lyrics.GetText(first, 1, 1), whole.c_str());
    std::string romanized;
    for (int i = 0; i < 6; ++i) romanized += "Shang";
    EXPECT_STREQ(lyrics.GetText(first, 1, 3), romanized.c_str());
}

// A RAP1 melody's lyrics sit in a voice group; with no first group in the song it keeps them.
TEST_F(ImportPipeTest, RapMelodyKeepsItsOwnLyricsWithoutAFirstGroup) {
    // The lyrics belong to the melody track itself, but that track is also a rap voice, so their
    // group is not number 1. The track's lyricVerse has to follow the group that exists; pointing
    // at group 1 would leave it without lyrics to print.
    SmfBuilder b;
    Conductor(b);
    b.Track().Name("RAP1").Lyric(0, "yo").NoteOn(0, 0, 67, 90).NoteOff(480, 0, 67);
    b.Track().Name("Piano").NoteOn(0, 1, 55, 90).NoteOff(480, 1, 55);
    Loaded loaded = Load(b.Build(), 1);
    ASSERT_EQ(loaded.result, 1);
    const ScoreData& song = *loaded.staff->scoreData;
    ASSERT_EQ(song.melodyTrack, 0);
    ASSERT_EQ(song.lyrics->groups.size(), 1u);
    const int group = song.lyrics->groups[0]->groupId;
    EXPECT_NE(group, 1);
    const CKScoreTrack& rap = *loaded.staff->tracks[0];
    EXPECT_EQ(rap.lyricIndex, 0);
    EXPECT_EQ(rap.lyricVerse, group);
    EXPECT_EQ(rap.printLyrics, 1);
}

// Program changes and controllers 7 and 10 do not keep a track alive, while the pedal, controller
// 64, leaves a mark for its press and one for its release. tracksRead is 1 although two tracks are
// kept, so it must not be used as their count.
TEST_F(ImportPipeTest, KeepsTracksWithNotesOrMarksOnly) {
    SmfBuilder b;
    Conductor(b);
    b.Track().Name("Notes").NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60);
    b.Track().Name("Controllers").Program(0, 2, 5).Control(0, 2, 7, 100).Control(10, 2, 10, 64);
    b.Track().Name("Pedal").Control(0, 3, 64, 127).Control(480, 3, 64, 0);
    Loaded loaded = Load(b.Build(), 1);
    ASSERT_EQ(loaded.result, 1);
    ASSERT_EQ(loaded.staff->tracks.size(), 2u);
    EXPECT_EQ(*loaded.staff->tracks[0]->name, "Notes");
    EXPECT_EQ(*loaded.staff->tracks[1]->name, "Pedal");
    EXPECT_EQ(loaded.staff->tracks[1]->marks.size(), 2u);
    EXPECT_EQ(loaded.staff->scoreData->tracksRead, 1);
}

// The bank (controller 0) and the program are not stored as events; they become tags on the events
// that follow, tag1 for the program and tag2 for the bank. Hence two events remain out of four
// messages. The note-on with velocity 0 is stored as a note-off, and its tick, 240, ends both the
// track's range and the song.
TEST_F(ImportPipeTest, StoresEventsWithProgramAndBankTags) {
    SmfBuilder b;
    Conductor(b);
    b.Track().Name("Notes").Control(0, 0, 0, 3).Program(0, 0, 17).NoteOn(0, 0, 60, 100).NoteOn(240, 0, 60, 0);
    Loaded loaded = Load(b.Build(), 1);
    ASSERT_EQ(loaded.staff->tracks.size(), 1u);
    const CKScoreTrack& track = *loaded.staff->tracks[0];
    ASSERT_EQ(track.events.size(), 2u);
    EXPECT_EQ(track.events[0]->kind, CKScoreEvent::kNoteOn);
    EXPECT_EQ(track.events[1]->kind, CKScoreEvent::kNoteOff);
    EXPECT_EQ(track.events[1]->data2, 0);
    EXPECT_EQ(track.events[1]->tag1, 17);
    EXPECT_EQ(track.events[1]->tag2, 3);
    EXPECT_EQ(track.eventTag1, 17);
    EXPECT_EQ(track.eventTag2, 3);
    EXPECT_EQ(track.eventRange[1], 240);
    EXPECT_EQ(loaded.staff->scoreData->songEndTick, 240);
}

// Only bits 8 to 15 of the voice word are compared, as the lower ones hold the roles. Channel 9
// gives 0x100, channel 1 gives 0x400, and channel 4 gives 0x200.
TEST_F(ImportPipeTest, StartVoiceFollowsTheChannelMasks) {
    struct Case {
        int channel;
        uint32_t lowBits;
    } cases[] = {{9, 0x100}, {1, 0x400}, {4, 0x200}};
    for (const Case& c : cases) {
        SmfBuilder b;
        Conductor(b);
        b.Track().Name("A").NoteOn(0, 0, 60, 100).NoteOff(120, 0, 60);
        b.Track().Name("B").NoteOn(0, c.channel, 40, 100).NoteOff(120, c.channel, 40);
        Loaded loaded = Load(b.Build(), 1);
        ASSERT_EQ(loaded.staff->tracks.size(), 2u) << c.channel;
        EXPECT_EQ(loaded.staff->tracks[1]->voice & 0xFF00, c.lowBits) << c.channel;
    }
}

// A plain file's track plays on the channel of its notes; a song file's on that of its last message.
TEST_F(ImportPipeTest, TrackChannelIsItsNotesInAPlainFileAndItsLastMessageInASongFile) {
    // The notes are on channel 2 and the last messages on channel 5, so the two rules give
    // different answers. The track named "@KMIDI" is what switches the song conventions on; having
    // neither notes nor marks, it is not kept itself.
    for (const bool songFile : {false, true}) {
        SCOPED_TRACE(songFile ? "song file" : "plain file");
        SmfBuilder b;
        Conductor(b);
        if (songFile) b.Track().Name("@KMIDI");
        b.Track().Name("Lead").NoteOn(0, 2, 60, 100).NoteOff(120, 2, 60).Control(0, 5, 7, 100).Program(0, 5, 40);
        Loaded loaded = Load(b.Build(), 1);
        ASSERT_EQ(loaded.result, 1);
        ASSERT_EQ(loaded.staff->scoreData->songConventions, songFile);
        ASSERT_EQ(loaded.staff->tracks.size(), 1u);
        const int expected = songFile ? 5 : 2;
        EXPECT_EQ(loaded.staff->tracks[0]->channel, expected);
        EXPECT_EQ(loaded.staff->tracks[0]->sourceChannel, expected);
    }
}

// RAP1 ends up with the channel and program of Melody (0 and 5), RAP2 with those of Piano (3 and
// 7), though neither sends a program of its own. The file's channel survives in sourceChannel, and
// Melody keeps its 0x04 bit beside the new voices.
TEST_F(ImportPipeTest, RapVoicesTakeOverTheChannelValues) {
    SmfBuilder b;
    Conductor(b);
    b.Track().Name("Melody").Program(0, 0, 5).NoteOn(0, 0, 60, 100).NoteOff(120, 0, 60);
    b.Track().Name("Piano").Program(0, 3, 7).NoteOn(0, 3, 60, 100).NoteOff(120, 3, 60);
    b.Track().Name("RAP1").NoteOn(0, 10, 62, 100).NoteOff(120, 10, 62);
    b.Track().Name("RAP2").NoteOn(0, 11, 64, 100).NoteOff(120, 11, 64);
    Loaded loaded = Load(b.Build(), 1);
    ASSERT_EQ(loaded.staff->tracks.size(), 4u);
    const CKScoreTrack& rap1 = *loaded.staff->tracks[2];
    const CKScoreTrack& rap2 = *loaded.staff->tracks[3];
    EXPECT_EQ(rap1.channel, 0);
    EXPECT_EQ(rap1.eventTag1, 5);
    EXPECT_EQ(rap1.sourceChannel, 10);
    EXPECT_TRUE(rap1.voice & 0x08);
    EXPECT_EQ(rap2.channel, 3);
    EXPECT_EQ(rap2.eventTag1, 7);
    EXPECT_TRUE(rap2.voice & 0x10);
    EXPECT_TRUE(loaded.staff->tracks[0]->voice & 0x04);
    EXPECT_EQ(loaded.staff->scoreData->upperVoiceTrack, 2);
    EXPECT_EQ(loaded.staff->scoreData->lowerVoiceTrack, 3);
}

TEST_F(ImportPipeTest, RhythmTrackTextMarkKeeps255Bytes) {
    SmfBuilder b;
    Conductor(b);
    b.Track().Name("Rhythm").Message(0, 0xA0, {0, 0x04}).Text(0, std::string(1000, 'a'))
        .NoteOn(0, 0, 60, 100).NoteOff(120, 0, 60);
    Loaded loaded = Load(b.Build(), 1);
    ASSERT_EQ(loaded.staff->tracks.size(), 1u);
    const CKScoreTrack& track = *loaded.staff->tracks[0];
    EXPECT_EQ(track.flags, 0x2000u);
    ASSERT_EQ(track.textMarks.size(), 1u);
    EXPECT_EQ(std::strlen(track.textMarks[0]->text), 255u);
}

// The text is 257 bytes. A plain cut at 255 would keep the first byte of the last character and
// leave broken UTF-8, so the cut goes back to 254.
TEST_F(ImportPipeTest, TextMarkIsCutAtACharacterBoundary) {
    CKScoreTrack track(nullptr);
    std::string text(254, 'a');
    text += "\xEA\xB0\x80";  // a three-byte character across the limit
    track.AddTextMark(0, text.c_str());
    EXPECT_EQ(std::strlen(track.textMarks[0]->text), 254u);
}

// There is no conductor here: the first track holds both the tempo and a note, and must not be
// dropped as a mere tempo track. An empty name event leaves the name unset instead of holding an
// empty string.
TEST_F(ImportPipeTest, TwoTrackFileKeepsBothTracksAndEmptyNameIsNoName) {
    SmfBuilder b;
    b.Division(120);
    b.Track().Name("").Tempo(0, 500000).NoteOn(0, 0, 60, 100).NoteOff(120, 0, 60);
    b.Track().Name("Second").NoteOn(0, 1, 64, 100).NoteOff(120, 1, 64);
    Loaded loaded = Load(b.Build());
    ASSERT_EQ(loaded.result, 1);
    // The melody is the upper voice, so its three copies follow.
    ASSERT_EQ(loaded.staff->tracks.size(), 5u);
    EXPECT_FALSE(loaded.staff->tracks[0]->name.has_value());
    EXPECT_EQ(loaded.staff->tracks[0]->notes.size(), 1u);
    EXPECT_EQ(loaded.staff->tracks[1]->notes.size(), 1u);
}

// Two tracks are named RAP1, and all three copies must come from the first, at index 1. They take
// indexes 3 to 5 after the file's tracks, in a fixed order.
TEST_F(ImportPipeTest, Rap1SongGainsThreeCopiesInOrder) {
    SmfBuilder b;
    Conductor(b);
    b.Track().Name("Melody").NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60);
    b.Track().Name("RAP1").NoteOn(0, 10, 62, 100).NoteOff(480, 10, 62);
    b.Track().Name("RAP1").NoteOn(0, 12, 62, 100).NoteOff(480, 12, 62);
    Loaded loaded = Load(b.Build());
    ASSERT_EQ(loaded.result, 1);
    const auto& tracks = loaded.staff->tracks;
    ASSERT_EQ(tracks.size(), 6u);
    // The copies are already in the list after loading; this call comes before their notes are
    // looked at.
    loaded.staff->BuildWaitingCopies();
    const char* names[] = {"Rap1Copy", "GuitarTab", "UkuleleTab"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(*tracks[3 + i]->name, names[i]);
        EXPECT_EQ(tracks[3 + i]->sourceTrack, tracks[1].get());
        EXPECT_EQ(tracks[3 + i]->notes.size(), 1u);
    }
    // The copy carries its own bit, 0x40, without the upper voice bit 0x08, so it is not taken for
    // a second upper voice.
    EXPECT_EQ(tracks[3]->voice & 0x48, 0x40u);
    EXPECT_TRUE(tracks[4]->flags & CKBaseTrack::kGuitarTab);
    EXPECT_TRUE(tracks[5]->flags & CKBaseTrack::kUkuleleTab);
    EXPECT_FALSE(loaded.staff->HasRap2Source());
}

TEST_F(ImportPipeTest, MarkDrumTracksReplacesTheFlagWord) {
    SmfBuilder b;
    Conductor(b);
    b.Track().Name("Melody").NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60);
    b.Track().Name("Piano").NoteOn(0, 2, 48, 100).NoteOff(480, 2, 48);
    b.Track().Name("Drums").NoteOn(0, 9, 36, 100).NoteOff(120, 9, 36);
    Loaded loaded = Load(b.Build(), 1);
    ASSERT_EQ(loaded.staff->tracks.size(), 3u);
    // A flag is planted first so that the exact comparison below can tell replacing the word from
    // adding a bit to it.
    loaded.staff->tracks[2]->flags = CKBaseTrack::kGuitarTab;
    EXPECT_FALSE(loaded.staff->MarkDrumTracks(false));
    EXPECT_TRUE(loaded.staff->MarkDrumTracks(true));
    EXPECT_EQ(loaded.staff->tracks[2]->flags, CKBaseTrack::kDrumKit);
    EXPECT_EQ(loaded.staff->tracks[0]->flags, CKBaseTrack::kInitialFlags);
}

// One note of 268,435,455 ticks at one tick per quarter would need about 67 million 4/4 measures.
// The load must refuse this and leave neither song data nor half-built tracks behind.
TEST_F(ImportPipeTest, DamagedOrOversizedFilesFailCleanly) {
    SmfBuilder big;
    big.Division(1);
    big.Track().Name("Song").TimeSignature(0, 4, 2);
    big.Track().Name("A").NoteOn(0, 0, 60, 100).NoteOff(0x0FFFFFFF, 0, 60);
    big.Track().Name("B").NoteOn(0, 1, 60, 100).NoteOff(10, 1, 60);
    Loaded loaded = Load(big.Build());
    EXPECT_EQ(loaded.result, 0);
    EXPECT_EQ(loaded.staff->scoreData, nullptr);
    EXPECT_TRUE(loaded.staff->tracks.empty());

    SmfBuilder cut;
    Conductor(cut);
    cut.Track().Name("A").NoteOn(0, 0, 60, 100).NoteOff(120, 0, 60);
    cut.TruncateBy(6);
    Loaded truncated = Load(cut.Build());
    // Whether a cut file loads is left open; what counts is that song data exists exactly when the
    // result is not 0.
    EXPECT_EQ(truncated.staff->scoreData == nullptr, truncated.result == 0);
}

TEST_F(ImportPipeTest, DemoSongBuildsEveryTrack) {
    std::ifstream in(testsupport::TestDataDir() + "/demo.mid", std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Loaded loaded = Load(bytes);
    ASSERT_EQ(loaded.result, 1);
    // Called before the loop so that the copies, too, have their notes and parts when they are
    // checked.
    loaded.staff->BuildWaitingCopies();
    const ScoreData& song = *loaded.staff->scoreData;
    int measures = 0;
    for (const auto& entry : song.meterMap->entries) measures += entry->measureCount;
    for (const auto& track : loaded.staff->tracks) {
        // Each track has one part for every measure of the meter map, including measures where it
        // is silent.
        EXPECT_EQ(static_cast<int>(track->parts.size()), measures);
        EXPECT_FALSE(track->notes.empty());
    }
    const CKScoreTrack& melody = *loaded.staff->tracks[song.melodyTrack];
    EXPECT_EQ(melody.lyricVerse, 1);
    int linked = 0;
    for (const auto& note : melody.notes) linked += note->lyricLink == 5;
    EXPECT_GT(linked, 0);
}

// The low half of the status byte is the channel: 0x92 is a note-on on channel 2, 0x83 a note-off
// on channel 3. Ticks are absolute here, not deltas. The song data is built and handed to the
// staff first, then the lists are read, and the song length is taken last. Both lists get a track
// info, but a list without a note-on yields no track.
TEST_F(ImportPipeTest, EventListFormReadsEveryListWithNotes) {
    CKMidiStaff staff;
    staff.Initialize(1u);
    MidiEventPtrList lists[2];
    CMidiMessageEvent on(0, 0x92), off(0, 0x82), lonelyOff(0, 0x83);
    on.data1 = off.data1 = 60;
    on.data2 = 100;
    off.absTick = 240;
    lonelyOff.data1 = 64;
    lists[0] = {&on, &off};
    lists[1] = {&lonelyOff};
    const int32_t division = 120;
    staff.scoreData = staff.BuildScoreDataFromEventList(&division, 0, lists);
    ASSERT_NE(staff.scoreData, nullptr);
    ASSERT_EQ(staff.scoreData->trackInfos.size(), 2u);
    EXPECT_EQ(staff.scoreData->trackInfos[0]->channel, 2);
    EXPECT_EQ(staff.scoreData->trackInfos[1]->channel, 3);
    EXPECT_TRUE(staff.ReadEventList(lists));
    ASSERT_EQ(staff.tracks.size(), 1u);  // the second list has no note-on
    EXPECT_EQ(staff.tracks[0]->channel, 2);
    EXPECT_EQ(staff.tracks[0]->events.size(), 2u);
    EXPECT_EQ(staff.tracks[0]->eventRange[1], 240);
    EXPECT_EQ(staff.UpdateSongLength(), 1);
    EXPECT_EQ(staff.scoreData->songEndTick, 240);
}

}  // namespace
