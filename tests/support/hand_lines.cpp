/*
 * Puts note and rest lines straight onto a track and then assigns them to its parts. The add
 * functions append to one voice at a time; IndexLinesByTick has to run after them, because it sees
 * just the lines present at that moment and rebuilds each part's range from zero.
 */
#include "tests/support/hand_lines.h"

namespace testsupport {

CKScoreNoteLine* AddNoteLine(CKBaseTrack& track, int voice, int tick, int duration, int key) {
    auto* note = new CKScoreNote;
    note->tick = tick;
    note->duration = duration;
    note->key = static_cast<uint8_t>(key);
    note->flags = CKScoreNote::kSounding;
    note->SetPitch(0, 0, 0);
    track.InsertNote(note);
    auto& lines = track.noteLines[voice];
    // Only the voice's last line is compared, so a note joins a chord only while no later line has
    // been added.
    if (!lines.empty() && lines.back()->tick == tick) {
        track.AddNoteToLine(lines.back().get(), note->insertIndex, voice);
        return lines.back().get();
    }
    return track.CreateNoteLine(tick, note->insertIndex, voice, -1);
}

CKScoreNoteLine* AddRestLine(CKBaseTrack& track, int voice, int tick, int duration, uint32_t kind) {
    CKScoreNoteLine* line = track.InsertEmptyNoteLine(voice, -1);
    line->tick = tick;
    line->duration = duration;
    line->kind = kind;
    if (kind == CKScoreNoteLine::kMeasureRest) line->flags |= 0x400;
    return line;
}

void IndexLinesByTick(CKBaseTrack& track) {
    for (auto& part : track.parts) {
        for (int v = 0; v < 2; ++v) {
            part->firstLine[v] = 0;
            part->lineCount[v] = 0;
            const auto& lines = track.noteLines[v];
            for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
                const int tick = lines[i]->tick;
                // The range is half-open: in a part that starts at 0 with length 1920, a line at
                // tick 1920 is left out.
                if (tick < part->startTick || tick >= part->startTick + part->length) continue;
                if (part->lineCount[v] == 0) part->firstLine[v] = i;
                ++part->lineCount[v];
            }
        }
    }
}

}  // namespace testsupport
