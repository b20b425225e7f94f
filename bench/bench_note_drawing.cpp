// Drawing every screen page of generated songs whose measures hold chords with accidentals,
// a beamed group and a second voice.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>

#include "bench/screen_page_drawing.h"
#include "layout/midi_staff.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tests/support/layout_fixture.h"

namespace {

// Times the drawing of note pages, from measures whose note lines are written by hand instead of
// coming from the notation pipeline. AddLine creates the notes of one chord and the line that
// refers to them, then works out the stem ends. DrawNotePages gives each part two voices, records
// which lines belong to it and marks the beam, since no other stage does this here. Only then does
// it make the staff visible and hand it to DrawScreenPages.
void AddLine(CKScoreTrack& track, int voice, int tick, int duration, int valueCode, std::initializer_list<int> positions) {
    CKScoreNoteLine* line = track.InsertEmptyNoteLine(voice, -1);
    line->kind = CKScoreNoteLine::kNotes;
    line->tick = tick;
    line->duration = duration;
    line->valueCode = static_cast<uint16_t>(valueCode);
    for (int p : positions) {
        auto* note = new CKScoreNote;
        note->tick = tick;
        note->time = tick * 4;
        note->duration = duration;
        note->key = static_cast<uint8_t>(60 + p);
        note->velocity = 100;
        note->position = static_cast<int16_t>(p);
        // Positions divisible by 3, zero and negative ones included, get an accidental: in the
        // chord 0, 3, 4 the first two do.
        note->accidental = static_cast<uint8_t>(p % 3 == 0 ? 2 : 0);
        track.InsertNote(note);
        line->AddEntry(static_cast<int>(track.notes.size()) - 1, note->key, duration);
    }
    line->stemDir = line->stemDir2 = static_cast<uint16_t>(voice + 1);
    // Comes last because it works from the entries and stem directions set above.
    line->UpdateStemEnds(track.notes);
}

void DrawNotePages(benchmark::State& state) {
    testsupport::LayoutTestScope scope;
    testsupport::SmallSongOptions options;
    options.measures = static_cast<int>(state.range(0));
    std::unique_ptr<CKMidiStaff> staff = testsupport::MakeSmallSong(options);
    CKScoreTrack* track = testsupport::FirstTrack(*staff);
    for (const auto& part : track->parts) {
        const int t = part->startTick;
        for (int voice = 0; voice < 2; ++voice) {
            // Taken before the voice's lines are added, so it points at the first of them; the
            // count further down is the growth of the list since then.
            part->firstLine[voice] = static_cast<int>(track->noteLines[voice].size());
            if (voice == 0) {
                // Voice 0 fills the 480-tick measure with 120 + 120 + 4 * 60, and voice 1 with 240
                // + 240.
                AddLine(*track, 0, t, 120, 6, {0, 3, 4});
                AddLine(*track, 0, t + 120, 120, 6, {13});
                for (int k = 0; k < 4; ++k) AddLine(*track, 0, t + 240 + 60 * k, 60, 3, {3 + k});
            } else {
                AddLine(*track, 1, t, 240, 9, {-3});
                AddLine(*track, 1, t + 240, 240, 9, {-2, 0});
            }
            part->lineCount[voice] = static_cast<int>(track->noteLines[voice].size()) - part->firstLine[voice];
            part->shortestLine[voice] = static_cast<int16_t>(part->firstLine[voice]);
        }
        part->voiceCount = 2;
        // The beam covers the four 60-tick lines, which come after the two quarters, hence the
        // offset of 2. All four share one flag bit, the first adds 0x20000 and the other three add
        // 0x40000; the group size is stored on the first line only.
        CKScoreNoteLine* beamStart = track->GetNoteLine(part->firstLine[0] + 2, 0);
        for (int k = 0; k < 4; ++k)
            track->GetNoteLine(part->firstLine[0] + 2 + k, 0)->flags |= 0x10000 | (k == 0 ? 0x20000 : 0x40000);
        beamStart->beamGroup = 4;
    }
    testsupport::ShowAll(*staff);
    benchpages::DrawScreenPages(state, *staff, options.measures);
}
BENCHMARK(DrawNotePages)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

}  // namespace
