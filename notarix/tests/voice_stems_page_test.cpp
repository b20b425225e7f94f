/*
 * Checks stem directions from a MIDI file through loading and layout. WriteSong turns held notes
 * into a temporary file with both voices on one track and channel, so the division into voices is
 * left to the engine. Each case loads its song, resizes the staff and then asks StemOf for one key
 * of the higher and one of the lower voice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/midi_staff.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

struct Held {
    int tick, length, key;
};

// List the notes of one key in time order: a note's release is queued before its start, and the
// stable sort keeps queue order within a tick. Key 60 held 0 to 240 and again 240 to 480 is
// therefore released at 240 before it sounds again.
std::string WriteSong(const std::vector<Held>& notes) {
    SmfBuilder b;
    b.Division(120);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    std::vector<std::pair<int, std::pair<bool, int>>> events;
    for (const Held& n : notes) {
        events.push_back({n.tick + n.length, {false, n.key}});
        events.push_back({n.tick, {true, n.key}});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int now = 0;
    for (const auto& [tick, what] : events) {
        // Deltas count from the previous event, so events on one tick after the first get 0.
        const auto delta = static_cast<uint32_t>(tick - now);
        if (what.first) melody.NoteOn(delta, 0, what.second, 100);
        else melody.NoteOff(delta, 0, what.second);
        now = tick;
    }
    return b.WriteTempFile("two_voices_stems");
}

class VoiceStemsTest : public StartedEngineTest {
protected:
    // Stem direction of the line holding the key in the laid-out first shown track, 0 when none.
    static int StemOf(int key) {
        // The first line found decides when a key occurs more than once, as 60 does in the second
        // case. The result 0 matches neither expected direction, so a missing note fails the
        // check.
        const CKScoreTrack* track = notarix::Engine()->Staff()->VisibleTrack(0);
        for (const auto& voice : track->noteLines)
            for (const auto& line : voice)
                for (int e = 0; e < line->GetNoteCount(); ++e)
                    if (const CKScoreNote* note = track->GetNote(line->GetNoteIndex(e)); note && note->key == key)
                        return line->stemDir2;
        return 0;
    }
};

// Two voices sounding together stem apart: the higher voice up, the lower down, whichever voice holds it.
TEST_F(VoiceStemsTest, HigherVoiceStemsUpLowerVoiceDown) {
    const struct {
        const char* what;
        std::vector<Held> notes;
        int up, down;  // a key of the higher and of the lower voice
    } cases[] = {
        {"held upper note over moving lower notes",
         {{0, 240, 72}, {240, 240, 74}, {0, 120, 64}, {120, 120, 65}, {240, 120, 67}, {360, 120, 69}}, 72, 64},
        {"held lower note under moving upper notes",
         {{0, 240, 60}, {240, 240, 60}, {0, 120, 67}, {120, 120, 69}, {240, 120, 71}, {360, 120, 72}}, 67, 60},
        {"beamed upper eighths near the top of the staff over a held lower note",
         {{0, 60, 72}, {60, 60, 70}, {120, 120, 69}, {0, 240, 58}, {240, 240, 57}}, 72, 58},
    };
    for (const auto& c : cases) {
        // A failed load ends the test, as StemOf would not be reading this case's song.
        ASSERT_EQ(NX_SetMidiFile(U16(WriteSong(c.notes)).c_str(), 3, false, -1), 1) << c.what;
        NX_ResizeStaff(1262, 695);
        EXPECT_EQ(StemOf(c.up), 1) << c.what;
        EXPECT_EQ(StemOf(c.down), 2) << c.what;
    }
}

}  // namespace
