// Score stage: places notes on the staff for the clef and clears and restems octave-shifted lines.
#include <algorithm>

#include "score/staff_model.h"
#include "score/base_track.h"

namespace {

constexpr int kFixedPosition = 3;
// A shifted note stays within the staff or the space just outside it: no ledger line.
constexpr int kLowestShiftedPosition = 1;
constexpr int kHighestShiftedPosition = 11;
constexpr uint32_t kOctaveSignBits = 0x10 | 0x20 | 0x40;
constexpr uint32_t kTupletMember = 0x100000;
constexpr uint32_t kTupletFirst = 0x200000;
constexpr uint32_t kTupletLast = 0x800000;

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
    // Positions are already placed for the clef: its offset must not count twice.
    for (int e = 0; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
        if (note == nullptr) continue;
        if (note->fixedPosition != 0) return false;
        const int shifted = note->position + 7 * octaves;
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

// A tuplet's members keep one direction: that of the first member with a stem.
void CKBaseTrack::RestemPlacedLines(int v) {
    int first = 0;
    int end = 0;
    VisibleLineRange(v, &first, &end);
    for (int i = first; i < end; ++i)
        if (!noteLines[v][i]->IsRest()) UpdateNoteLineStem(noteLines[v][i].get(), v);
    for (int i = first; i < end; ++i) {
        if ((noteLines[v][i]->flags & kTupletFirst) == 0) continue;
        int last = i;
        while (last + 1 < end && (noteLines[v][last]->flags & kTupletLast) == 0 &&
               (noteLines[v][last + 1]->flags & kTupletMember) != 0)
            ++last;
        uint16_t stem = 0;
        for (int k = i; k <= last && stem == 0; ++k) stem = noteLines[v][k]->stemDir2;
        for (int k = i; k <= last; ++k) noteLines[v][k]->stemDir = noteLines[v][k]->stemDir2 = stem;
        i = last;
    }
}

int CKBaseTrack::PlaceNotes() {
    for (int i = 0; i < static_cast<int>(notes.size()); ++i) PlaceNote(i, 0);
    for (int v = 0; v < 2; ++v) RestemPlacedLines(v);
    const bool explicitClef = (flags & (kFixedBass | kFixedTreble)) != 0;
    const bool signsShown = staff != nullptr && staff->show8va != 0;
    // Tablature shows the sounding pitch and draws no octave lines: a respelled octave would
    // put its frets an octave off.
    if (!IsTabTrack()) {
        const bool automatic = !explicitClef && !(flags & kLowBass) && signsShown;
        for (int v = 0; v < 2; ++v) {
            ClearOctaveSigns(v);
            if (automatic) PlaceAutomaticOctaveSigns(v);
            if (explicitClef) PlaceMarkedOctaveSigns(v);
        }
        if (automatic) ShareOctaveLines();
        for (int v = 0; v < 2; ++v)
            if (!explicitClef && (signsShown || (flags & kLowBass))) RespellShiftedLines(v);
    }
    if (flags & kGuitarTab) AssignGuitarTabFrets();
    else if (flags & kUkuleleTab) AssignUkuleleTabFrets();
    return 0;
}
