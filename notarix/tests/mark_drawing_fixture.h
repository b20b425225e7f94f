// A laid-out six-measure song whose lines get notes by hand, for the curve, mark and grace
// note drawing tests.
#ifndef NOTARIX_TESTS_MARK_DRAWING_FIXTURE_H
#define NOTARIX_TESTS_MARK_DRAWING_FIXTURE_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "laid_out_song_test.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "note_item_records.h"
#include "score/score_marks.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tests/support/layout_fixture.h"

namespace markdrawing {

using itemrecords::Glyphs;
using itemrecords::Rec;
using itemrecords::Records;

// Six measures of 4/4 at 120 ticks per quarter, two half-note lines per measure in voice 0,
// laid out on screen; measures get their x and y offset as the measure drawing gives them.
class MarkDrawingTest : public LaidOutSongTest {
protected:
    void SetUp() override {
        MakeSong(6);
        testsupport::FillAllParts(*track, {{0, 240, 9}, {240, 240, 9}});
        ASSERT_NO_FATAL_FAILURE(LayOutSong(10));
        layout->stemGap = 1;
        layout->currentSize = 8;
        layout->staffSizeHalf = 4;
        ls = track->GetLineSpace();
        PlaceMeasures();
    }

    void PlaceMeasures() {
        for (int v = 0; v < static_cast<int>(track->visibleParts.size()); ++v) {
            CKScorePart* part = track->GetVisiblePart(v);
            const int system = track->GetSystemOfPart(v);
            const int first = track->GetSystemStartPart(v);
            track->curSystem = system;
            part->x = track->GetPartsWidth(first, v - first) + layout->systemIndent + layout->leftMargin;
            part->yShift = track->SystemStaffTop(layout, system) - track->GetStaffTopY(layout);
        }
        track->curSystem = 0;
    }

    CKScoreNoteLine* Line(int index, int voice = 0) { return track->noteLines[voice][index].get(); }

    // Gives line index notes at the positions (entries in position order) and a stem.
    CKScoreNoteLine* SetNotes(int index, std::initializer_list<int> positions, int stemDir = 1, int voice = 0) {
        CKScoreNoteLine* line = Line(index, voice);
        for (int position : positions) {
            auto note = std::make_unique<CKScoreNote>();
            note->position = static_cast<int16_t>(position);
            note->tick = line->tick;
            note->duration = line->duration;
            note->velocity = 100;
            track->notes.push_back(std::move(note));
            line->AddEntry(static_cast<int>(track->notes.size()) - 1, position, line->duration);
        }
        line->kind = CKScoreNoteLine::kNotes;
        line->stemDir = line->stemDir2 = static_cast<uint16_t>(stemDir);
        int low = 0, high = 0;
        track->GetNoteLinePitchRange(line, &low, &high, nullptr, nullptr);
        line->stemTop = static_cast<uint16_t>(high);
        line->stemBottom = static_cast<uint16_t>(low);
        return line;
    }

    CKScoreNote* NoteOf(int index, int entry = 0, int voice = 0) {
        return track->GetNote(Line(index, voice)->GetNoteIndex(entry));
    }

    // A mark owned by the track, attached to the note.
    ScoreMark* Mark(CKScoreNote* note, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
        auto mark = std::make_unique<ScoreMark>();
        mark->startTick = mark->endTick = note->tick;
        mark->flagsA = a;
        mark->flagsB = b;
        mark->flagsC = c;
        mark->flagsD = d;
        note->mark = mark.get();
        track->marks.push_back(std::move(mark));
        return note->mark;
    }

    int Y(int visible, int position) const {
        return track->GetPositionY(layout, track->GetVisiblePart(visible), position, false);
    }
    int TickX(int visible, int lineIndex) {
        return track->GetTickX(track->GetVisiblePart(visible), Line(lineIndex)->tick);
    }

    int ls = 0;
};

}  // namespace markdrawing

#endif
