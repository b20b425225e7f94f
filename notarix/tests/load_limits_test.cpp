// What a load refuses and why: file problems, the track, note and measure limits, and the
// reasons the C interface gives for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "layout/midi_staff.h"
#include "midi/load_problem.h"
#include "midi/midi_stream.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::Bytes;
using testsupport::SmfBuilder;

// A file of `tracks` tracks of one note each.
std::string ManyTracks(int tracks) {
    SmfBuilder b;
    b.Division(96);
    // The remainder keeps the channel within MIDI's 16 however many tracks are asked for.
    for (int t = 0; t < tracks; ++t) b.Track().NoteOn(0, t % 16, 60, 90).NoteOff(96, t % 16, 60);
    return b.WriteTempFile("many_tracks");
}

// One track of `notes` short notes one tick apart, with running status.
std::string ManyNotes(int notes) {
    SmfBuilder b;
    b.Division(96);
    auto& track = b.Track().RunningStatus(true);
    // No note-offs are written: the keys cycle through 40 to 79, so each is struck again 40 ticks
    // later. Running status leaves out the repeated status byte, which keeps a file of a million
    // notes smaller.
    for (int i = 0; i < notes; ++i) track.NoteOn(i == 0 ? 0 : 1, 0, 40 + i % 40, 90);
    return b.WriteTempFile("many_notes");
}

// A 4/4 song of `tracks` tracks whose notes end in measure `measures`.
std::string LongSong(int measures, int tracks) {
    SmfBuilder b;
    b.Division(96);
    // The time signature sits on a track of its own that has no notes.
    b.Track().TimeSignature(0, 4, 2);
    // A measure is 4 * 96 = 384 ticks. The second note's delta counts from the first note's end at
    // tick 96, so it starts on the second quarter of the last measure and ends inside it.
    for (int t = 0; t < tracks; ++t)
        b.Track().NoteOn(0, t % 16, 60, 90).NoteOff(96, t % 16, 60).NoteOn(static_cast<uint32_t>(384 * (measures - 1)), t % 16, 62, 90).NoteOff(96, t % 16, 62);
    return b.WriteTempFile("long_song");
}

std::string SongWithTrackName(size_t nameBytes) {
    SmfBuilder b;
    b.Division(96);
    b.Track().Name(std::string(nameBytes, 'N')).NoteOn(0, 0, 60, 90).NoteOff(96, 0, 60);
    return b.WriteTempFile("long_name");
}

std::string SmpteSong() {
    SmfBuilder b;
    // A division with its top bit set means SMPTE time, not ticks per quarter.
    b.Division(0xE728);
    b.Track().NoteOn(0, 0, 60, 90).NoteOff(96, 0, 60);
    return b.WriteTempFile("smpte");
}

// The file ends inside the only track's first event: no note is left.
std::string CutSong() {
    SmfBuilder b;
    b.Division(96);
    b.Track().NoteOn(0, 0, 60, 90).NoteOff(96, 0, 60);
    // Two note events and the end-of-track event, 4 bytes each, make 12 bytes; cutting 10 leaves a
    // delta time and a status byte.
    b.TruncateBy(10);
    return b.WriteTempFile("cut");
}

std::string NotMidi() {
    const std::string path = testing::TempDir() + "/not_midi.mid";
    // The file exists and can be opened, so the refusal has to come from its first bytes, which
    // are not those of a MIDI header.
    testsupport::WriteFile(path, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'});
    return path;
}

struct RefusedCase {
    const char* name;
    std::string path;
    int code;
    std::string text;
};

class LoadLimitsTest : public StartedEngineTest {};

TEST_F(LoadLimitsTest, EachRefusalGivesItsReason) {
    // Three tracks over the limit show that the message gives the real count, 4099, while the note
    // message names only the limit. The last case stays under the limit of measures per song, 5000
    // against 10000, and fails on the total instead: 5000 * 44 = 220000.
    const RefusedCase cases[] = {
        {"missing", testing::TempDir() + "/no_such_song.mid", NX_LOAD_FILE_NOT_FOUND, "file not found"},
        {"not midi", NotMidi(), NX_LOAD_NOT_MIDI, "not a MIDI file"},
        {"cut", CutSong(), NX_LOAD_DAMAGED_CHUNK, "damaged chunk (track 1)"},
        {"smpte", SmpteSong(), NX_LOAD_BAD_DIVISION, "time division not in ticks per quarter"},
        {"name", SongWithTrackName(1000), NX_LOAD_TRACK_NAME_TOO_LONG, "track name of 1000 bytes or more"},
        {"tracks", ManyTracks(NX_MAX_TRACKS + 3), NX_LOAD_TOO_MANY_TRACKS, "too many tracks (4099, at most 4096)"},
        {"notes", ManyNotes(NX_MAX_NOTES + 1), NX_LOAD_TOO_MANY_NOTES, "too many notes (more than 1000000)"},
        {"measures", LongSong(NX_MAX_MEASURES + 1, 1), NX_LOAD_TOO_MANY_MEASURES,
         "too many measures (10001, at most 10000)"},
        // 41 tracks of the file and the copy tracks the staff derives.
        {"measure cells", LongSong(5000, 41), NX_LOAD_TOO_MANY_MEASURES,
         "too many measures (220000 in all 44 tracks, at most 200000)"},
    };
    // The loads share one engine, so each case must also replace the reason left by the one
    // before.
    for (const RefusedCase& c : cases) {
        EXPECT_EQ(NX_SetMidiFile(U16(c.path).c_str(), 3, false, -1), 0) << c.name;
        EXPECT_EQ(NX_GetLoadError(), c.code) << c.name;
        EXPECT_EQ(std::string(NX_GetLoadErrorText()), c.text) << c.name;
    }
}

TEST_F(LoadLimitsTest, SongsAtTheLimitsLoadAndClearTheReason) {
    const std::string songs[] = {ManyTracks(NX_MAX_TRACKS), SongWithTrackName(999), LongSong(NX_MAX_MEASURES - 1, 1)};
    for (const std::string& song : songs) {
        // A refused load first, so that there is a reason for the good load to clear.
        ASSERT_EQ(NX_SetMidiFile(U16(NotMidi()).c_str(), 3, false, -1), 0);
        EXPECT_EQ(NX_SetMidiFile(U16(song).c_str(), 3, false, -1), 1) << song;
        EXPECT_EQ(NX_GetLoadError(), NX_LOAD_OK) << song;
        EXPECT_STREQ(NX_GetLoadErrorText(), "") << song;
    }
}

// A hundred-odd bytes would notate as 10,001 measures of tied notes in each of four tracks.
TEST_F(LoadLimitsTest, ATinyFileOfEndlessNotesIsRefused) {
    SmfBuilder b;
    b.Division(1);
    // At one tick per quarter a 4/4 measure is 4 ticks, so a length of 4 * 10000 + 1 ticks reaches
    // one tick into measure 10001. The length costs only 3 bytes as a delta time.
    for (int t = 0; t < 4; ++t) b.Track().NoteOn(0, t, 60 + t, 90).NoteOff(4 * NX_MAX_MEASURES + 1, t, 60 + t);
    const Bytes bytes = b.Build();
    EXPECT_LT(bytes.size(), 150u);
    const std::string path = testing::TempDir() + "/endless_notes.mid";
    ASSERT_TRUE(testsupport::WriteFile(path, bytes));
    EXPECT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 0);
    EXPECT_STREQ(NX_GetLoadErrorText(), "too many measures (10001, at most 10000)");
}

TEST_F(LoadLimitsTest, HasRapTrackKeepsTheReadReason) {
    // False is also the answer for a readable file without a rap track, so the load error is what
    // tells the two apart.
    EXPECT_FALSE(NX_HasRapTrack(U16(ManyTracks(NX_MAX_TRACKS + 1)).c_str(), 3));
    EXPECT_EQ(NX_GetLoadError(), NX_LOAD_TOO_MANY_TRACKS);
}

TEST(LoadLimits, NoEngineIsAReasonToo) {
    // Ends any engine an earlier test may have left, so the result does not depend on test order.
    NX_Terminate();
    EXPECT_EQ(NX_GetLoadError(), NX_LOAD_NO_ENGINE);
    EXPECT_STREQ(NX_GetLoadErrorText(), "the engine is not initialised");
}

// Reads through CMidiStream directly, without an engine. After the refusal the problem still holds
// the count, 4097, but the track list is empty, so a caller cannot go on with a partly read song.
TEST(LoadLimits, ARefusedReadKeepsNoTracks) {
    SmfBuilder b;
    b.Division(96);
    for (int t = 0; t < NX_MAX_TRACKS + 1; ++t) b.Track();
    CMidiStream stream;
    testsupport::LoadStream(b.Build(), &stream);
    EXPECT_EQ(stream.ReadProblem().code, NX_LOAD_TOO_MANY_TRACKS);
    EXPECT_EQ(stream.ReadProblem().count, NX_MAX_TRACKS + 1);
    EXPECT_EQ(stream.Tracks().TrackCount(), 0);
    EXPECT_EQ(stream.Tracks().FirstTrack(), nullptr);
}

}  // namespace
