// Velocities 126 and 127 mark notes only in a song file (a second-voice note; a marker note with a
// cross head whose range any played key matches). In any other file they are loud notes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "midi/midi_stream.h"
#include "midi/score_data.h"
#include "score/score_track.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

constexpr int kSecondVoiceVelocity = 126;
constexpr int kMarkerVelocity = 127;

// A General MIDI band song: drums, then a piano in one track on three channels (the right hand on
// 0, the left hand's two notes on 1 and 2). Measure 1 has four quarter chords, the first with its
// E4 struck at the velocity; measure 2 a whole-note C5 at the velocity over a C3, so the song
// ends on it. A tempo text makes the file a song file.
testsupport::Bytes BandSong(int velocity, bool songFile) {
    SmfBuilder b;
    b.Division(480);
    auto& conductor = b.Track().Name("Band").Tempo(0, 500000).TimeSignature(0, 4, 2);
    if (songFile) conductor.Text(0, "[tempo signature] 120");
    auto& drums = b.Track().Name("Drums").Program(0, 9, 0);
    for (int beat = 0; beat < 8; ++beat) drums.NoteOn(0, 9, 42, 90).NoteOff(480, 9, 42);
    auto& piano = b.Track().Name("Piano");
    for (int channel = 0; channel < 3; ++channel) piano.Program(0, channel, 3);
    for (int beat = 0; beat < 4; ++beat)
        piano.NoteOn(0, 0, 64, beat == 0 ? velocity : 90)
            .NoteOn(0, 0, 72, 90)
            .NoteOn(0, 1, 48, 90)
            .NoteOn(0, 2, 43, 90)
            .NoteOff(480, 0, 64)
            .NoteOff(0, 0, 72)
            .NoteOff(0, 1, 48)
            .NoteOff(0, 2, 43);
    piano.NoteOn(0, 0, 72, velocity).NoteOn(0, 1, 48, 90).NoteOff(1920, 0, 72).NoteOff(0, 1, 48);
    return b.Build();
}

// The voice whose note lines hold the note, -1 for none.
int VoiceOf(const CKScoreTrack& track, const CKScoreNote* note) {
    for (int voice = 0; voice < 2; ++voice)
        for (const auto& line : track.noteLines[voice])
            for (int e = 0; e < line->GetNoteCount(); ++e)
                if (track.GetNote(line->GetNoteIndex(e)) == note) return voice;
    return -1;
}

class VelocityMarksTest : public ::testing::Test {
protected:
    void SetUp() override { notarix::ResetSettings(); }
    void TearDown() override { notarix::ResetSettings(); }
};

TEST_F(VelocityMarksTest, OnlyASongFileReadsVelocitiesAsMarks) {
    const struct {
        const char* what;
        int velocity;
        bool songFile;
        bool secondVoice;  // the marked notes sit in the second voice
        bool marker;       // they have cross heads and marker ranges of their keys
    } cases[] = {
        {"plain file, 126", kSecondVoiceVelocity, false, false, false},
        {"plain file, 127", kMarkerVelocity, false, false, false},
        {"song file, 126", kSecondVoiceVelocity, true, true, false},
        {"song file, 127", kMarkerVelocity, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMidiStream stream;
        ASSERT_EQ(testsupport::LoadStream(BandSong(c.velocity, c.songFile), &stream), 0);
        CKMidiStaff staff;
        staff.Initialize(1u);
        ASSERT_EQ(staff.LoadMidiStream(&stream), 1);
        ASSERT_EQ(staff.scoreData->songConventions, c.songFile);
        int marked = 0;
        for (const auto& track : staff.tracks) {
            // The piano, or its two hands' staves in a plain file.
            if (track->name.value_or("") != "Piano") continue;
            for (const auto& line : track->noteLines[0]) EXPECT_FALSE(line->IsRest()) << "rest at " << line->tick;
            for (const auto& note : track->notes) {
                if (note->velocity != c.velocity) continue;
                ++marked;
                SCOPED_TRACE("key " + std::to_string(note->key));
                EXPECT_EQ(VoiceOf(*track, note.get()), c.secondVoice ? 1 : 0);
                EXPECT_EQ(track->HasCrossHead(note.get()), c.marker);
                EXPECT_EQ(track->GetMarkerKeyAtTick(note->tick), c.marker ? note->key : -1);
            }
        }
        EXPECT_EQ(marked, 2);
    }
}

}  // namespace
