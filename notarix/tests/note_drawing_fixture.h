// A laid-out two-measure staff whose first measure the note drawing tests fill by hand.
#ifndef NOTARIX_TESTS_NOTE_DRAWING_FIXTURE_H
#define NOTARIX_TESTS_NOTE_DRAWING_FIXTURE_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "laid_out_song_test.h"
#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "note_item_records.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "tests/support/layout_fixture.h"

namespace notetest {

using itemrecords::Glyphs;
using itemrecords::Rec;
using itemrecords::Records;

// Tests add lines first, mark beams or tuplets on them, call Layout once and then draw. Layout has
// to come after the lines because it numbers them, assigns them to measures and sets the measure
// pointer that the position helpers use.
class NoteDrawingTest : public LaidOutSongTest {
protected:
    static constexpr int kLs = 10;
    static constexpr int kQuarter = 120;

    void SetUp() override { MakeSong(2); }

    // A note at a staff position; notes go in tick order.
    CKScoreNote* AddNote(int tick, int position, int accidental = 0, int key = 60) {
        // The track's note list holds this same object from InsertNote on, so the returned pointer
        // can be used to change the note later.
        auto* note = new CKScoreNote;
        note->tick = tick;
        note->time = tick * 4;
        note->duration = kQuarter;
        note->key = static_cast<uint8_t>(key);
        note->velocity = 100;
        note->position = static_cast<int16_t>(position);
        // Rounds down for negative positions too, so that the step stays within 0 to 6: position
        // -1 gives octave -1 and step 6, and -7 gives octave -1 and step 0. Plain division would
        // give octave 0 and a step of -1, which wraps in the unsigned field.
        const int octave = position >= 0 ? position / 7 : -((6 - position) / 7);
        note->octave = static_cast<int8_t>(octave);
        note->step = static_cast<uint8_t>(position - 7 * octave);
        note->accidental = static_cast<uint8_t>(accidental);
        note->stemDir = position > 5 ? 2 : 1;
        track->InsertNote(note);
        return note;
    }

    // Searches by address, because a note's place in the list can change when another is inserted.
    // Gives -1 for a note that is not in the track.
    int IndexOf(const CKScoreNote* note) const {
        for (size_t i = 0; i < track->notes.size(); ++i)
            if (track->notes[i].get() == note) return static_cast<int>(i);
        return -1;
    }

    // A line of new notes at the positions, stems by the first note's side.
    CKScoreNoteLine* AddLine(int voice, int tick, std::initializer_list<int> positions, int valueCode = 6,
                             int direction = 1) {
        std::vector<CKScoreNote*> made;
        // All notes go in before any index is looked up, since the entries store places in the
        // note list. The key is 60 plus the position, so a test can tell the heads of a chord
        // apart by key: positions 7 and 8 become 67 and 68.
        for (int p : positions) made.push_back(AddNote(tick, p, 0, 60 + p));
        CKScoreNoteLine* line = track->InsertEmptyNoteLine(voice, -1);
        line->kind = CKScoreNoteLine::kNotes;
        line->tick = tick;
        line->duration = kQuarter;
        line->valueCode = static_cast<uint16_t>(valueCode);
        for (CKScoreNote* note : made) line->AddEntry(IndexOf(note), note->key, kQuarter);
        // The line takes its direction from the argument, while each note keeps the one AddNote
        // chose from its position, so the two can differ.
        line->stemDir = line->stemDir2 = static_cast<uint16_t>(direction);
        line->UpdateStemEnds(track->notes);
        return line;
    }

    // Marks lines [first, first + count) of voice 0 as one beam group.
    void Beam(int first, int count) {
        for (int k = 0; k < count; ++k) {
            CKScoreNoteLine* line = track->GetNoteLine(first + k, 0);
            // Every line gets the common bit 0x10000 plus one for its place: first, middle or
            // last. A group of three becomes 0x30000, 0x50000 and 0x90000, and only its first line
            // carries the count.
            line->flags |= 0x10000 | (k == 0 ? 0x20000 : k == count - 1 ? 0x80000 : 0x40000);
            line->beamGroup = static_cast<uint16_t>(k == 0 ? count : 0);
        }
    }

    // Marks lines [first, first + count) of voice 0 as one tuplet run.
    void Tuplet(int first, int count, int pattern = 0) {
        for (int k = 0; k < count; ++k) {
            CKScoreNoteLine* line = track->GetNoteLine(first + k, 0);
            // The same scheme one hex digit higher, with 0x100000 as the common bit; here the
            // count goes on every line of the run.
            line->flags |= k == 0 ? 0x300000 : k == count - 1 ? 0x900000 : 0x500000;
            line->tupletCount = static_cast<uint16_t>(count);
            line->tupletPattern = pattern;
        }
    }

    CKScoreNoteLine* AddRest(int voice, int tick, int valueCode) {
        CKScoreNoteLine* line = track->InsertEmptyNoteLine(voice, -1);
        line->kind = CKScoreNoteLine::kRest;
        line->tick = tick;
        line->duration = kQuarter;
        line->valueCode = static_cast<uint16_t>(valueCode);
        return line;
    }

    // Indexes the lines by measure, lays the staff out and readies the list.
    void Layout() {
        // The spacing needs a line in every measure.
        CKScoreNoteLine* filler = AddRest(0, 480, 11);
        // The filler starts at tick 480, the second measure of a 4/4 song with 120 ticks to the
        // quarter, and lasts the whole measure.
        filler->duration = 480;
        for (int v = 0; v < 2; ++v) {
            auto& lines = track->noteLines[v];
            for (size_t i = 0; i < lines.size(); ++i) lines[i]->index = static_cast<int32_t>(i);
            for (auto& part : track->parts) {
                part->firstLine[v] = 0;
                part->lineCount[v] = 0;
                bool any = false;
                for (size_t i = 0; i < lines.size(); ++i) {
                    // The end is exclusive: a line at tick 480 belongs to the second measure, not
                    // the first.
                    if (lines[i]->tick < part->startTick || lines[i]->tick >= part->startTick + part->length) continue;
                    if (!any) part->firstLine[v] = static_cast<int32_t>(i);
                    // For the first line found, the test on any comes before shortestLine is read,
                    // so a value left from earlier is not used as an index. Of equally short lines
                    // the earliest is kept.
                    if (!any || lines[i]->duration < lines[part->shortestLine[v]]->duration)
                        part->shortestLine[v] = static_cast<int16_t>(i);
                    any = true;
                    ++part->lineCount[v];
                }
                if (any) part->voiceCount = std::max(part->voiceCount, v + 1);
            }
        }
        ASSERT_NO_FATAL_FAILURE(LayOutSong(kLs));
        layout->stemWidth = 1;
        measure = track->GetVisiblePart(0);
    }

    void DrawMeasure() { track->DrawPartContents(&list, layout, 0, false); }

    // Expected places come from the track's own geometry, so the tests state offsets from a line
    // or position and not absolute coordinates.
    int Y(int position) const { return track->GetPositionY(layout, measure, position, false); }
    int X(const CKScoreNoteLine* line) const { return track->GetTickX(measure, line->tick); }
    int StaffTop() const { return track->GetStaffTopY(layout) + measure->yShift; }

    // Null until Layout has run; X, Y and StaffTop need it.
    CKScorePart* measure = nullptr;
};

}  // namespace notetest

#endif
