#include <algorithm>

#include "layout/midi_staff.h"
#include "score/base_track.h"

namespace {

constexpr int kFixedPosition = 3;
constexpr int kLowestShiftedPosition = 0;
constexpr int kHighestShiftedPosition = 10;
constexpr uint32_t kOctaveSignBits = 0x10 | 0x20 | 0x40;

}  // namespace

void CKBaseTrack::VisibleLineRange(int voiceIndex, int* first, int* end) const {
    const int count = static_cast<int>(noteLines[voiceIndex].size());
    const int from = std::clamp(firstVisibleLine[voiceIndex], 0, count);
    *first = from;
    *end = visibleLineCount[voiceIndex] < 0 ? count
                                            : std::min(count, from + visibleLineCount[voiceIndex]);
}

void CKBaseTrack::PlaceNote(int noteIndex, int octaves) {
    CKScoreNote* note = GetNote(noteIndex);
    if (note == nullptr) return;
    note->Respell(note->keySig, spellShift + octaves, note->keyMode);
    note->position = static_cast<int16_t>(note->position + ClefPositionOffset(clef));
    note->stemDir = note->position > 5 ? 2 : 1;
    if (IsDrumKit()) MapDrumNote(noteIndex);
    if (note->fixedPosition != 0) {
        note->position = kFixedPosition;
        note->stemDir = 1;
    }
}

bool CKBaseTrack::CanShiftLine(const CKScoreNoteLine* line, int octaves) const {
    if (line == nullptr || line->IsRest() || octaves == 0) return false;
    const int offset = ClefPositionOffset(clef);
    for (int e = 0; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
        if (note == nullptr) continue;
        if (note->fixedPosition != 0) return false;
        const int shifted = note->position + 7 * octaves + offset;
        if (octaves < 0 && shifted < kLowestShiftedPosition) return false;
        if (octaves > 0 && shifted > kHighestShiftedPosition) return false;
    }
    return true;
}

void CKBaseTrack::ClearOctaveSigns(int v) {
    int first = 0;
    int end = 0;
    VisibleLineRange(v, &first, &end);
    for (int i = first; i < end; ++i) {
        CKScoreNoteLine* line = noteLines[v][i].get();
        line->octaveShift = 0;
        line->flags &= ~kOctaveSignBits;
    }
}

int CKBaseTrack::PlaceNotes() {
    for (int i = 0; i < static_cast<int>(notes.size()); ++i) PlaceNote(i, 0);
    // The stems were chosen from treble positions; a bass clef moves every head, so the stems
    // follow (without this an up stem would end at the treble position, below its head).
    if (ClefPositionOffset(clef) != 0 && !IsTabTrack()) {
        for (int v = 0; v < 2; ++v)
            for (auto& line : noteLines[v])
                if (!line->IsRest()) UpdateNoteLineStem(line.get(), v);
    }
    const bool explicitClef = (flags & (kFixedBass | kFixedTreble)) != 0;
    const bool signsShown = staff != nullptr && staff->show8va != 0;
    // Tablature shows the sounding pitch and draws no octave lines: a respelled octave would
    // put its frets an octave off.
    for (int v = 0; v < 2 && !IsTabTrack(); ++v) {
        ClearOctaveSigns(v);
        if (!explicitClef && !(flags & kLowBass) && signsShown) PlaceAutomaticOctaveSigns(v);
        if (explicitClef) PlaceMarkedOctaveSigns(v);
        if (!explicitClef && (signsShown || (flags & kLowBass))) RespellShiftedLines(v);
    }
    if (flags & kGuitarTab) AssignGuitarTabFrets();
    else if (flags & kUkuleleTab) AssignUkuleleTabFrets();
    return 0;
}
