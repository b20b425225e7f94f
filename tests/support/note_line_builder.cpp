/*
 * Puts notes and note lines on a borrowed track without running the stages that would derive them.
 * Note returns an index, Line refers to notes by such indices, and IndexByPart comes last, once
 * the lines and parts are in place.
 */
#include "tests/support/note_line_builder.h"

namespace testsupport {

int NoteLineBuilder::Note(int tick, int key, int duration, int keySig) {
    auto* note = new CKScoreNote;
    note->flags = CKScoreNote::kFromEventPair | CKScoreNote::kSounding;
    note->tick = tick;
    note->key = static_cast<uint8_t>(key);
    note->duration = duration;
    note->velocity = 100;
    note->SetPitch(keySig, 0, 0);
    track_.InsertNote(note);
    return note->insertIndex;
}

CKScoreNoteLine* NoteLineBuilder::Line(int voice, int tick, int duration, std::initializer_list<int> noteIndices,
                                       int valueCode) {
    CKScoreNoteLine* line = track_.InsertEmptyNoteLine(voice, -1);
    line->kind = CKScoreNoteLine::kNotes;
    line->tick = tick;
    line->duration = duration;
    line->valueCode = static_cast<uint16_t>(valueCode);
    // An index with no note behind it still gets an entry, with key 0.
    for (int index : noteIndices) {
        const CKScoreNote* note = track_.GetNote(index);
        line->AddEntry(index, note != nullptr ? note->key : 0, duration);
    }
    return line;
}

CKScoreNoteLine* NoteLineBuilder::NoteLine(int voice, int tick, int key, int duration, int valueCode, int keySig) {
    return Line(voice, tick, duration, {Note(tick, key, duration, keySig)}, valueCode);
}

CKScoreNoteLine* NoteLineBuilder::Rest(int voice, int tick, int duration, int valueCode) {
    CKScoreNoteLine* line = track_.InsertEmptyNoteLine(voice, -1);
    line->kind = CKScoreNoteLine::kRest;
    line->tick = tick;
    line->duration = duration;
    line->valueCode = static_cast<uint16_t>(valueCode);
    return line;
}

// One pass per voice moves next forward through lines and parts together, so both must be in tick
// order. Lines before a part's start are skipped and counted in no part.
void NoteLineBuilder::IndexByPart() {
    for (int v = 0; v < 2; ++v) {
        auto& lines = track_.noteLines[v];
        for (size_t i = 0; i < lines.size(); ++i) lines[i]->index = static_cast<int32_t>(i);
        size_t next = 0;
        for (auto& part : track_.parts) {
            while (next < lines.size() && lines[next]->tick < part->startTick) ++next;
            part->firstLine[v] = static_cast<int32_t>(next);
            int count = 0;
            // The end is exclusive: with a part from 0 of length 480, a line at 480 belongs to the
            // next part. A part without lines keeps a count of 0 and the index of the next line.
            while (next < lines.size() && lines[next]->tick < part->startTick + part->length) {
                ++next;
                ++count;
            }
            part->lineCount[v] = count;
        }
    }
}

}  // namespace testsupport
