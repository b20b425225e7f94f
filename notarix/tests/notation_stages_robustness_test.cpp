/*
 * Builds 200 random three-measure songs and runs the notation stages over each one, checking only
 * that the result is sound, not how it looks. Each round picks a meter, a resolution and track
 * options, fills both voices with rests and chords of arbitrary length, scatters marks, and then
 * calls the stages one by one. The stages share the track's note lines and the per-part index over
 * them, so their order and the re-indexing between them matter.
 */
#include <gtest/gtest.h>

#include <random>

#include "score/notation_units.h"
#include "tests/support/note_lines.h"
#include "tests/support/song_fixture.h"

namespace {

// Odd lines, odd meters and stray marks run through the stages in pipeline order: every
// stage must stay inside the lists and keep durations and partner indices sound.
TEST(NotationStagesRobustness, RandomLinesThroughTheStages) {
    // The fixed seed gives the same songs on every run, so the round number in a failure message
    // is enough to reproduce it.
    std::mt19937 random(7);
    const int meters[][2] = {{4, 4}, {3, 4}, {6, 8}, {2, 2}, {9, 8}, {5, 4}, {12, 8}, {3, 8}};
    for (int round = 0; round < 200; ++round) {
        testsupport::SmallSongOptions options;
        // The options cycle with periods 8, 3, 5 and 2, so every combination they can form turns
        // up within 120 rounds. The hymn switch follows odd rounds and so meets only 3/4, 2/2, 5/4
        // and 3/8.
        const auto& meter = meters[round % 8];
        options.numerator = meter[0];
        options.denominator = meter[1];
        options.ticksPerQuarter = (round % 3 == 0) ? 480 : 120;
        options.measures = 3;
        auto staff = testsupport::MakeSmallSong(options);
        CKScoreTrack* track = testsupport::FirstTrack(*staff);
        if (round % 5 == 0) {
            track->flags |= CKBaseTrack::kDrumKit;
            track->parts[1]->staffLayout = 8;
        }
        staff->hymnOn = round % 2;
        staff->hymnKind = 1;
        staff->hymnVoice = 1;
        track->voice |= 0x18;
        const int end = staff->scoreData->songEndTick;
        const int q = options.ticksPerQuarter;
        for (int v = 0; v < 2; ++v) {
            int tick = static_cast<int>(random() % (q / 2));
            while (tick < end) {
                // At least one tick, so the loop always advances even when the random gap is 0.
                // Nothing trims the length, so a line may cross a measure or run past the song's
                // end.
                const int length = std::max(1, static_cast<int>(random() % (2 * q)));
                if (random() % 4 == 0) {
                    testsupport::AddRestLine(*track, v, tick, length);
                } else {
                    CKScoreNoteLine* line =
                        testsupport::AddChordLine(*track, v, tick, length, {48 + static_cast<int>(random() % 36)});
                    // The second key, 60 to 64, lies within the first one's range of 48 to 83, so
                    // a chord can hold the same key twice.
                    if (random() % 3 == 0) {
                        const int key = 60 + static_cast<int>(random() % 5);
                        track->AddNoteToLine(line, testsupport::AddPlainNote(*track, tick, key, length), v);
                    }
                    notation::AssignValue(*track, line, nullptr);
                    if (random() % 6 == 0) {
                        auto* mark = new ScoreMark;
                        mark->flagsA = 0x800000u << (random() % 4);
                        track->marks.emplace_back(mark);
                        track->notes[line->GetNoteIndex(0)]->mark = mark;
                    }
                }
                tick += length + static_cast<int>(random() % 20);
            }
        }
        for (int k = 0; k < 3; ++k) {
            auto* mark = new ScoreMark;
            mark->startTick = static_cast<int>(random() % end);
            mark->flagsB = 0x100u << (random() % 3);
            track->markCopies.emplace_back(mark);
        }
        // IndexNoteLinesByPart is called again after the stages that insert, collapse or extend
        // lines, so that the next stage reads line ranges that match the lists. DetectTuplets runs
        // twice, with 1 before the tremolo and trill stages and with 0 after them.
        track->ReduceHymnChords();
        track->KeepOneHymnVoice();
        track->InsertRests();
        track->IndexNoteLinesByPart();
        track->DetectDrumTuplets();
        track->DetectTuplets(1);
        track->IndexNoteLinesByPart();
        track->CollapseTremolos();
        track->CollapseTrills();
        track->IndexNoteLinesByPart();
        track->ExtendNotesOverRests();
        track->IndexNoteLinesByPart();
        track->DetectTuplets(0);
        track->BeamNoteLines();
        track->BeamShortNoteLines();
        track->MarkWholeMeasureRests();
        track->MergeRests();
        if (track->RemoveSecondVoiceMeasureRests()) track->IndexNoteLinesByPart();
        track->LinkVoiceNoteLines();
        track->MarkChordSeconds();
        track->ApplyBeamGroupMarks();
        track->MirrorLinkedNoteLines();
        for (int v = 0; v < 2; ++v) {
            for (const auto& line : track->noteLines[v]) {
                EXPECT_GE(line->duration, 0) << "round " << round;
                // A negative index passes, and it is the only kind that can when the other voice
                // is empty. The cast to int matters: against an unsigned size, a negative index
                // would turn into a huge number and fail.
                EXPECT_TRUE(line->crossIndex < static_cast<int>(track->noteLines[1 - v].size())) << "round " << round;
            }
        }
    }
}

}  // namespace
