/*
 * Sets up notes, chord lines and rests directly on a track and prints a voice as short text to
 * compare. AddChordLine makes its notes through AddPlainNote and links them to the line by the
 * returned index.
 */
#include "tests/support/note_lines.h"

namespace testsupport {

int AddPlainNote(CKBaseTrack& track, int tick, int key, int duration, int velocity) {
    auto* note = new CKScoreNote;
    note->tick = tick;
    note->key = static_cast<uint8_t>(key);
    note->duration = duration;
    note->velocity = static_cast<uint8_t>(velocity);
    note->SetPitch(0, 0, 0);
    track.notes.emplace_back(note);
    // The note goes straight into the list, so its index is set by hand to the last position.
    note->insertIndex = static_cast<int>(track.notes.size()) - 1;
    return note->insertIndex;
}

CKScoreNoteLine* AddChordLine(CKBaseTrack& track, int v, int tick, int duration, std::initializer_list<int> keys,
                              int valueCode) {
    CKScoreNoteLine* line = nullptr;
    for (int key : keys) {
        const int n = AddPlainNote(track, tick, key, duration);
        if (line == nullptr) line = track.CreateNoteLine(tick, n, v, -1);
        else track.AddNoteToLine(line, n, v);
    }
    // With no keys there is still a line, holding no notes.
    if (line == nullptr) line = track.InsertEmptyNoteLine(v, -1);
    // Set after the notes are in, so the caller's values replace any that building the line left
    // there.
    line->tick = tick;
    line->duration = duration;
    line->valueCode = static_cast<uint16_t>(valueCode);
    return line;
}

CKScoreNoteLine* AddRestLine(CKBaseTrack& track, int v, int tick, int duration) {
    CKScoreNoteLine* line = track.InsertEmptyNoteLine(v, -1);
    line->kind = CKScoreNoteLine::kRest;
    line->tick = tick;
    line->duration = duration;
    return line;
}

std::string DescribeVoice(const CKBaseTrack& track, int v) {
    std::string out;
    for (const auto& line : track.noteLines[v]) {
        if (!out.empty()) out += ' ';
        if (line->IsRest()) out += 'r';
        out += std::to_string(line->tick) + "+" + std::to_string(line->duration);
    }
    return out;
}

}  // namespace testsupport
