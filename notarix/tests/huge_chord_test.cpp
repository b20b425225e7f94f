// Chords of 100,000 different notes load and print; under the sanitizers this is the run
// that a quadratic stage would make last for hours.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "score/score_track.h"
#include "engine/notarix_engine.h"
#include "tests/support/hostile_songs.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace {

constexpr int kNotes = 100000;

class HugeChordTest : public MeasuredEngineTest {};

TEST_F(HugeChordTest, OneLineOfAHundredThousandNotesLoadsAndPrints) {
    const std::string path = testsupport::TempPath("huge_chord") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::BuildChordOfDistinctNotes(kNotes)));
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1) << NX_GetLoadErrorText();

    const CKScoreTrack* chord = nullptr;
    for (const auto& track : notarix::Engine()->Staff()->tracks)
        if (track->notes.size() == static_cast<size_t>(kNotes)) chord = track.get();
    ASSERT_NE(chord, nullptr);
    ASSERT_FALSE(chord->noteLines[0].empty());
    EXPECT_EQ(chord->noteLines[0][0]->GetNoteCount(), kNotes);

    ASSERT_GT(NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1), 0);
    EXPECT_GT(NX_UpdatePrintPage(1), 0);
    NX_EndPrinting();
}

// Every key of every channel at one tick in each of 49 tracks: no note is merged away.
TEST_F(HugeChordTest, AChordOverFortyNineTracksKeepsEveryNote) {
    const std::string path = testsupport::TempPath("huge_chord_tracks") + ".mid";
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::BuildChordAcrossTracks(kNotes)));
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1) << NX_GetLoadErrorText();

    size_t notes = 0;
    for (const auto& track : notarix::Engine()->Staff()->tracks)
        if (track->sourceTrack == nullptr) notes += track->notes.size();
    EXPECT_EQ(notes, static_cast<size_t>(kNotes));

    ASSERT_GT(NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1), 0);
    EXPECT_GT(NX_UpdatePrintPage(1), 0);
    NX_EndPrinting();
}

}  // namespace
