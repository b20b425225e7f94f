/*
 * Saves practice runs and compares the files with ones built by hand, byte for byte or by their
 * last tracks, then loads some of them again to see that the take comes back. The usual path is to
 * load a song, call Begin, feed key events through NX_NotifyNoteEvent and save with
 * NX_SaveNewTrackToMIDI. The event helpers spell out the expected tracks in delta ticks, so their
 * order and the song's end tick matter. The end tick comes from the staff on show, so it has to be
 * read before another file is loaded.
 */
#include <cstdio>
#include <fstream>
#include <iterator>

#include "recorder_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::Bytes;
using testsupport::SmfBuilder;
using testsupport::TrackBuilder;

// The track chunks of a built file, without its header chunk.
Bytes TrackChunks(const SmfBuilder& b) {
    // A standard MIDI header chunk takes 14 bytes: a 4-byte tag, a 4-byte length and 6 bytes of
    // data. Dropping it lets a test compare tracks without stating the track count or division.
    const Bytes built = b.Build();
    return Bytes(built.begin() + 14, built.end());
}

bool EndsWith(const Bytes& bytes, const Bytes& tail) {
    // The size check comes first, since stepping back further than the start of a shorter file
    // would be undefined.
    return bytes.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

bool Holds(const Bytes& bytes, const Bytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// Binary mode keeps the bytes untranslated. A file that can't be opened gives an empty result, so
// callers comparing with real content fail instead of crashing.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The song's melody as the fixture writes it, without its name, which the copy leaves behind.
void MelodyEvents(TrackBuilder& t) {
    // Eight notes end to end, each 1920 ticks, four quarters at division 480. The second alone has
    // velocity 127, which shows that the reference copy keeps the song's own velocities.
    const int keys[8] = {60, 72, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; ++i) t.NoteOn(0, 0, keys[i], i == 1 ? 127 : 100).NoteOff(1920, 0, keys[i]);
}

// The played track of PlayTwoNotes: key 60 closes at the song's end.
void PlayedTwoNotes(TrackBuilder& t, int end) {
    // The times are deltas: key 50 goes down at 100 and up 200 later, at 300, so the last release
    // needs end - 300 to fall on the song's end. An end below 300 would wrap in the unsigned cast.
    t.Name("ETUDE1")
        .Program(0, 0, 0)
        .NoteOn(0, 0, 60, 100)
        .NoteOn(100, 0, 50, 100)
        .NoteOff(200, 0, 50)
        .NoteOff(static_cast<uint32_t>(end - 300), 0, 60);
}

// The song's bass, the other hand of a run of the melody, as the kept run writes it after its own
// tracks.
void OtherHandEvents(TrackBuilder& t, int end) {
    t.Name("PARTNER2").Program(0, 1, 0);
    for (int i = 0; i < 8; ++i) {
        const int key = i == 0 ? 48 : i == 1 ? 60 : 43;
        t.NoteOn(0, 1, key, 100).NoteOff(1920, 1, key);
    }
    // The eight notes fill 8 * 1920 = 15360 ticks. The end-of-track delta covers what is left up
    // to the song's end.
    t.EndOfTrack(static_cast<uint32_t>(end - 8 * 1920));
}

// Two tempos stand at tick 0: 500000, the MIDI default of 120 quarters a minute, ahead of the
// name, then the song's 480000, which takes effect because it comes later.
void ConductorEvents(TrackBuilder& t) {
    t.Tempo(0, 500000).Name("Song").Tempo(0, 480000).TimeSignature(0, 4, 2);
}

class PracticeFileTest : public RecorderTest {
protected:
    std::string SavePath(const char* stem) { return testsupport::TempPath(stem) + "_rt.rtm"; }
    int32_t EndTick() { return E().Staff()->scoreData->songEndTick; }
    // Both hands recorded (key 62 from 10 to 20, key 40 from 30 to 50) and saved.
    std::string SaveTwoHands(const char* stem) {
        LoadTwoHands(3);
        Begin();
        NX_NotifyNoteEvent(0, 62, true, 10);
        NX_NotifyNoteEvent(0, 62, false, 20);
        NX_NotifyNoteEvent(1, 40, true, 30);
        NX_NotifyNoteEvent(1, 40, false, 50);
        const std::string path = SavePath(stem);
        // This check can't be an ASSERT, because those macros return without a value and the
        // helper returns the path.
        EXPECT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));
        return path;
    }
    // Key 60 pressed at 0 and held; key 50 played from 100 to 300.
    void PlayTwoNotes() {
        // Key 60 gets no release here, so a save has to close the note itself.
        NX_NotifyNoteEvent(0, 60, true, 0);
        NX_NotifyNoteEvent(0, 50, true, 100);
        NX_NotifyNoteEvent(0, 50, false, 300);
    }
};

TEST_F(PracticeFileTest, OneRecordTrackWritesConductorReferenceAndPlayedTrack) {
    LoadPractice(1);
    Begin();
    PlayTwoNotes();
    const std::string path = SavePath("one_track");
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));
    const int end = EndTick();
    // Guards the end - 300 in PlayedTwoNotes before the expected file is built.
    ASSERT_GT(end, 300);

    SmfBuilder expected;
    expected.Division(480);
    ConductorEvents(expected.Track().RunningStatus(true));
    auto& reference = expected.Track().RunningStatus(true).Name("RAP1").Program(0, 0, 0);
    MelodyEvents(reference);
    PlayedTwoNotes(expected.Track().RunningStatus(true), end);
    OtherHandEvents(expected.Track().RunningStatus(true), end);
    const Bytes bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 14u);
    // The header is checked on its own first, so a wrong track count shows plainly: format 1, four
    // tracks, division 0x01E0 = 480. The four are the conductor, the reference, the played track
    // and the other hand.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14),
              testsupport::HexToBytes("4D 54 68 64 00 00 00 06 00 01 00 04 01 E0"));
    EXPECT_EQ(bytes, expected.Build());
}

TEST_F(PracticeFileTest, AnEmptyLogStillWritesPlayedTracksEndingAtTheSongEnd) {
    LoadPractice(1);
    Begin();
    const std::string path = SavePath("empty_log");
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));
    SmfBuilder tail;
    // With no notes before it, the end-of-track delta is the whole song length.
    tail.Track().Name("ETUDE1").Program(0, 0, 0).EndOfTrack(static_cast<uint32_t>(EndTick()));
    OtherHandEvents(tail.Track().RunningStatus(true), EndTick());
    EXPECT_TRUE(EndsWith(ReadAll(path), TrackChunks(tail)));
}

TEST_F(PracticeFileTest, ReloadedPracticeFileIsAnEtudeWhosePlayedNotesComeBackInMsAndFrames) {
    LoadPractice(1);
    Begin();
    PlayTwoNotes();
    const std::string path = SavePath("reload");
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));
    // Read before the reload replaces the staff. At 480000 microseconds a quarter and 480 ticks a
    // quarter, one tick lasts exactly one millisecond, so this tick count can also be compared
    // with a length in milliseconds below.
    const int end = EndTick();
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    EXPECT_TRUE(NX_IsEtudeMIDI());
    int count = 0;
    const EtudeNoteInfo* ms = NX_GetEtudeNotes(1000, &count);
    ASSERT_NE(ms, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ms[0].start, 0);
    EXPECT_EQ(ms[0].length, end);
    EXPECT_EQ(ms[0].key, 60);
    EXPECT_EQ(ms[0].velocity, 100);
    EXPECT_EQ(ms[1].start, 100);
    EXPECT_EQ(ms[1].length, 200);
    EXPECT_EQ(ms[1].key, 50);
    // The first argument is the number of units in a second: at 44100, a start of 100 ms becomes
    // 4410 and a length of 200 ms becomes 8820.
    const EtudeNoteInfo* frames = NX_GetEtudeNotes(44100, &count);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames[1].start, 4410);
    EXPECT_EQ(frames[1].length, 8820);
}

TEST_F(PracticeFileTest, TheSongsOwnRapTrackIsReusedWithoutASecondName) {
    SmfBuilder b;
    b.Division(480);
    b.Track().Name("Song").Tempo(0, 480000).TimeSignature(0, 4, 2);
    b.Track().Name("Bass").NoteOn(0, 1, 48, 100).NoteOff(1920, 1, 48);
    b.Track().Name("RAP1 voice").NoteOn(0, 0, 60, 100).NoteOff(1920, 0, 60);
    NX_SetRtEditMode(1);
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("rap_song")).c_str(), 3, true, -1), 1);
    Begin();
    const std::string path = SavePath("rap_reuse");
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));
    SmfBuilder expected;
    // The program change is expected ahead of the track's own name, and no plain "RAP1" name is
    // added. The track is searched for anywhere in the file, since others follow it.
    expected.Track().RunningStatus(true).Program(0, 0, 0).Name("RAP1 voice").NoteOn(0, 0, 60, 100).NoteOff(1920, 0, 60);
    EXPECT_TRUE(Holds(ReadAll(path), TrackChunks(expected)));
}

// A take of a song whose first tempo comes after its start keeps the song's clock: its notes come
// back at the times they were played.
TEST_F(PracticeFileTest, ATakeOfASongWithALateFirstTempoKeepsItsClock) {
    SmfBuilder b;
    b.Division(480);
    // Until this tempo the default of 500000 holds, so 100 ms is 96 ticks. A take that applied
    // 480000 from the start would bring those 96 ticks back as 96 ms, and the length of 200 ms as
    // 192.
    b.Track().Name("Song").TimeSignature(0, 4, 2).Tempo(kMeasure, 480000);
    b.Track().Name("Melody").NoteOn(0, 0, 60, 100).NoteOff(2 * kMeasure, 0, 60);
    b.Track().Name("Bass").NoteOn(0, 1, 48, 100).NoteOff(2 * kMeasure, 1, 48);
    NX_SetRtEditMode(1);
    ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("late_tempo")).c_str(), 3, true, -1), 1);
    Begin();
    PlayTwoNotes();
    const std::string path = SavePath("late_tempo");
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    int count = 0;
    const EtudeNoteInfo* ms = NX_GetEtudeNotes(1000, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ms[1].start, 100);
    EXPECT_EQ(ms[1].length, 200);
}

TEST_F(PracticeFileTest, TwoRecordTracksWriteTwoReferenceAndTwoPlayedTracks) {
    const Bytes bytes = ReadAll(SaveTwoHands("two_tracks"));
    // Five tracks: the conductor, two references and two played ones. Both hands are recorded
    // here, so no further track carries an unplayed hand.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), testsupport::HexToBytes("4D 54 68 64 00 00 00 06 00 01 00 05"));
    const int end = EndTick();
    SmfBuilder played;
    // The deltas add up to the times given in SaveTwoHands: 10 + 10 = 20 for the first hand and 30
    // + 20 = 50 for the second, which leaves end - 20 and end - 50 to the song's end.
    played.Track().Name("ETUDE1").Program(0, 0, 0).NoteOn(10, 0, 62, 100).NoteOff(10, 0, 62).EndOfTrack(end - 20);
    played.Track().Name("ETUDE2").Program(0, 1, 0).NoteOn(30, 1, 40, 100).NoteOff(20, 1, 40).EndOfTrack(end - 50);
    EXPECT_TRUE(EndsWith(bytes, TrackChunks(played)));
    // The second reference begins with a four-character name event and then program 0 on channel
    // 1, both at delta 0.
    EXPECT_TRUE(Holds(bytes, testsupport::HexToBytes("00 FF 03 04 52 41 50 32 00 C1 00")));
}

TEST_F(PracticeFileTest, VariantOneWritesAllPlayingOnOneTrackAndTheKeptNotesOnAnother) {
    LoadPractice(1);
    Begin();
    PlayTwoNotes();
    const std::string path = SavePath("variant_one");
    // The last argument selects the variant: true writes the kept notes as a fourth track, and the
    // bass is not written as the other hand.
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), true));
    const int end = EndTick();
    SmfBuilder expected;
    expected.Division(480);
    ConductorEvents(expected.Track().RunningStatus(true));
    MelodyEvents(expected.Track().RunningStatus(true).Name("RAP1").Program(0, 0, 0));
    PlayedTwoNotes(expected.Track().RunningStatus(true), end);
    // Only key 50 is expected here, moved to channel 1. Key 60, still down at the save, appears on
    // the played track alone.
    expected.Track()
        .RunningStatus(true)
        .Name("ETUDE2")
        .Program(0, 1, 0)
        .NoteOn(100, 1, 50, 100)
        .NoteOff(200, 1, 50)
        .EndOfTrack(static_cast<uint32_t>(end - 300));
    EXPECT_EQ(ReadAll(path), expected.Build());
}

TEST_F(PracticeFileTest, VariantOneLeavesMissedNotesOutOfTheKeptTrack) {
    LoadPractice(1);
    Begin();
    // Running the cycle in steps of 100 ms over eight measures with no key pressed lets the song's
    // notes pass unplayed.
    for (int ms = 0; ms <= 8 * kMeasure; ms += 100) Cycle(ms);
    // Without this check an empty record track would let the loop below pass having tested
    // nothing.
    ASSERT_FALSE(E().RecordTrack(0)->notes.empty());
    for (const auto& note : E().RecordTrack(0)->notes) ASSERT_EQ(note->matchResult, 3);
    const std::string path = SavePath("variant_one_missed");
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), true));
    SmfBuilder tail;
    // The kept track is still written with its name and program, though no note qualifies for it.
    tail.Track().Name("ETUDE2").Program(0, 1, 0).EndOfTrack(static_cast<uint32_t>(EndTick()));
    EXPECT_TRUE(EndsWith(ReadAll(path), TrackChunks(tail)));
}

TEST_F(PracticeFileTest, AFreeRecordingWithoutASongSavesAndReloadsAsAnEtude) {
    NX_SetRtEditMode(9);
    // Recording starts with no song loaded in this test, so the division of 480 is passed in and
    // has to turn up in the saved header.
    ASSERT_EQ(E().StartRecording(false, 480, false), 1);
    NX_NotifyNoteEvent(0, 64, true, 500);
    NX_NotifyNoteEvent(0, 64, false, 900);
    const std::string path = SavePath("free");
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));
    const Bytes bytes = ReadAll(path);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14), testsupport::HexToBytes("4D 54 68 64 00 00 00 06 00 01 00 03 01 E0"));
    // With no song to copy, the reference track holds its name and program, then ends at once with
    // a delta of 0.
    EXPECT_TRUE(Holds(bytes, testsupport::HexToBytes("00 FF 03 04 52 41 50 31 00 C0 00 00 FF 2F 00")));
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    EXPECT_TRUE(NX_IsEtudeMIDI());
    int count = 0;
    const EtudeNoteInfo* notes = NX_GetEtudeNotes(1000, &count);
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(notes[0].key, 64);
    EXPECT_NEAR(notes[0].start, 500, 1);
    EXPECT_NEAR(notes[0].length, 400, 1);
}

TEST_F(PracticeFileTest, RefusedForAPathThatCannotBeCreated) {
    LoadPractice(1);
    Begin();
    // The parent directory doesn't exist, so the file can't be opened for writing and the save has
    // to report it by returning false.
    EXPECT_FALSE(NX_SaveNewTrackToMIDI(U16(testsupport::TempPath("no_dir") + "/missing/x_rt.rtm").c_str(), false));
}

TEST_F(PracticeFileTest, RefusedWithoutARecordTrackAndCreatesNoFile) {
    ASSERT_EQ(NX_SetMidiFile(U16(WriteSong()).c_str(), 3, false, -1), 1);
    const std::string path = SavePath("refused");
    EXPECT_FALSE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));
    // The refusal must come before the file is opened for writing, or an empty file would be left
    // at the path.
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(PracticeFileTest, TwoEtudeTracksReloadInModeThreeWithARecordPairForEachHand) {
    const std::string path = SaveTwoHands("two_reload");
    // The mode is cleared first, so the 3 found after loading can only come from reading the file.
    NX_SetRtEditMode(0);
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    EXPECT_TRUE(NX_IsEtudeMIDI());
    EXPECT_EQ(E().realTimeEditMode.load(), 3);
    CKMidiEditor* staff = E().Staff();
    EXPECT_EQ(staff->staffViewMode, 3);
    EXPECT_TRUE(staff->etudeMark);
    EXPECT_EQ(staff->recordTrackCount, 0);
    const size_t n = staff->tracks.size();
    // The last four tracks are addressed as n - 4 to n - 1, two for each hand: the replayed track,
    // then the scored one. Fewer tracks would make these unsigned indexes wrap or land on the
    // wrong tracks.
    ASSERT_GE(n, 6u);
    struct Pair {
        const char* name;
        const char* reference;
        int key;
        int tick;
    };
    const Pair pairs[2] = {{"NewMelodyTrack", "RAP1", 62, 10}, {"NewObligatoTrack", "Rap2Copy", 40, 30}};
    for (int hand = 0; hand < 2; ++hand) {
        SCOPED_TRACE(hand);
        const CKScoreTrack& replayed = *staff->tracks[n - 4 + 2 * hand];
        const CKScoreTrack& scored = *staff->tracks[n - 3 + 2 * hand];
        const CKScoreTrack* source = staff->VisibleTrack(hand);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->name.value_or(""), pairs[hand].reference);
        for (const CKScoreTrack* t : {&replayed, &scored}) {
            EXPECT_EQ(t->name.value_or(""), pairs[hand].name);
            EXPECT_EQ(t->sourceTrack, source);
        }
        // The played note, and the song's notes passed unplayed marked missed.
        std::vector<const CKScoreNote*> played;
        for (const auto& note : replayed.notes)
            if (note->matchResult != kMatchMissed) played.push_back(note.get());
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0]->key, pairs[hand].key);
        EXPECT_EQ(played[0]->tick, pairs[hand].tick);
        EXPECT_GT(replayed.notes.size(), 1u);
        // The scored track has as many notes as its reference, and each is missed, since the
        // single key played in each hand answered none of them.
        EXPECT_EQ(scored.notes.size(), source->notes.size());
        for (const auto& note : scored.notes) EXPECT_EQ(note->matchResult, 3);
        // The first two visible tracks are the references and the next two the replayed ones. The
        // switch to the other edit method below puts the scored tracks in those two places.
        EXPECT_EQ(staff->VisibleTrack(2 + hand), &replayed);
    }
    ASSERT_EQ(staff->VisibleTrackCount(false), 4);
    int count = 0;
    const EtudeNoteInfo* notes = NX_GetEtudeNotes(1000, &count);
    ASSERT_EQ(count, 2);
    // Both hands come back in one list, the earlier start first, and the channel tells them apart.
    EXPECT_EQ(notes[0].key, 62);
    EXPECT_EQ(notes[0].channel, 0);
    EXPECT_EQ(notes[1].key, 40);
    EXPECT_EQ(notes[1].channel, 1);
    EXPECT_EQ(notes[1].start, 30);
    EXPECT_EQ(notes[1].length, 20);

    NX_SetRtEditMethod(true);
    ASSERT_EQ(staff->VisibleTrackCount(false), 4);
    EXPECT_EQ(staff->VisibleTrack(2), staff->tracks[n - 3].get());
    EXPECT_EQ(staff->VisibleTrack(3), staff->tracks[n - 1].get());
}

TEST_F(PracticeFileTest, RetranspositionRefillsTheEtudePairOnceWithItsScores) {
    LoadPractice(1);
    Begin();
    PlayTwoNotes();
    const std::string path = SavePath("retranspose");
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    CKMidiEditor* staff = E().Staff();
    const size_t n = staff->tracks.size();
    // Looks the track up again at each call, so the same lambda reads the scores before and after
    // the refill.
    const auto scores = [&] {
        std::vector<int> out;
        for (const auto& note : staff->tracks[n - 1]->notes) out.push_back(note->practiceScore);
        return out;
    };
    const size_t played = staff->tracks[n - 2]->notes.size();
    const std::vector<int> before = scores();
    // The two played notes, and the song's notes passed unplayed marked missed.
    const auto& replayed = staff->tracks[n - 2]->notes;
    ASSERT_EQ(std::count_if(replayed.begin(), replayed.end(), [](const auto& note) { return note->matchResult != kMatchMissed; }), 2);
    // A score above 0 gives the comparison meaning: if all were 0, a refill that lost the scores
    // would still pass.
    ASSERT_GT(before.front(), 0);
    E().RetransposeTracks();
    // The refill has to replace the notes. Appending them would double this count.
    EXPECT_EQ(staff->tracks[n - 2]->notes.size(), played);
    EXPECT_EQ(scores(), before);
    // Filling the tracks again must not leave the engine holding record tracks or recording.
    EXPECT_EQ(staff->recordTrackCount, 0);
    EXPECT_FALSE(E().IsRecording());
}

// The last release falls at end + 200, so the distance back to the song's end would be -200. Delta
// times can't be negative, so the played track ends right at its last event, while the other hand
// still ends at the song's end.
TEST_F(PracticeFileTest, NotesPlayedPastTheSongEndKeepTheEndOfTrackDeltaAtZero) {
    LoadPractice(1);
    Begin();
    const int end = EndTick();
    NX_NotifyNoteEvent(0, 50, true, end + 100);
    NX_NotifyNoteEvent(0, 50, false, end + 200);
    const std::string path = SavePath("past_end");
    ASSERT_TRUE(NX_SaveNewTrackToMIDI(U16(path).c_str(), false));
    SmfBuilder tail;
    tail.Track()
        .Name("ETUDE1")
        .Program(0, 0, 0)
        .NoteOn(static_cast<uint32_t>(end + 100), 0, 50, 100)
        .NoteOff(100, 0, 50);
    OtherHandEvents(tail.Track().RunningStatus(true), end);
    EXPECT_TRUE(EndsWith(ReadAll(path), TrackChunks(tail)));
}

// The disk fills during the save: the recording saved before keeps every byte.
TEST_F(PracticeFileTest, ASaveIntoAFullDiskKeepsTheEarlierRecording) {
    const std::string path = SaveTwoHands("full_disk");
    const Bytes before = ReadAll(path);
    // Makes sure a real recording is there to lose, as two empty reads would also compare equal.
    ASSERT_GT(before.size(), 100u);
    // The failing save runs in a child process and hands its outcome back as text, while the file
    // is read again from the test's own process.
    const std::string answer = testsupport::RunInChild({64, -1}, [&] {
        return NX_SaveNewTrackToMIDI(U16(path).c_str(), false) ? "saved" : "refused";
    });
    EXPECT_EQ(answer, "refused");
    // A refusal alone is not enough: a save that emptied the old file before writing would also
    // report failure, but the recording would be gone.
    EXPECT_EQ(ReadAll(path), before);
    std::remove(path.c_str());
}

}  // namespace
