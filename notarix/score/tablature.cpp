// Score stage: assigns strings and frets to the notes of guitar and ukulele tab tracks.
#include <algorithm>
#include <iterator>

#include "score/staff_model.h"
#include "score/base_track.h"
#include "score/note_spelling.h"

namespace {

// Turns the written position of each note on a tab track into a string, a fret and a new position
// on that string's line. Both methods look up the natural note in a table, let SignedFret apply
// sharps, flats and the key signature, then move to lower strings until the fret reaches the
// chosen hand position. They overwrite the note's position, so the lookup starts from
// basePosition, which keeps the written place between runs. Rests and tied continuations are
// passed over.
struct StringFret {
    int string;  // 1 = highest
    int fret;
};

// Written natural notes from position -5 (the E below the C of key 60) up; six-string
// tuning written an octave up.
constexpr StringFret kGuitarNaturals[27] = {
    {6, 0}, {6, 1}, {6, 3}, {5, 0}, {5, 2}, {5, 3}, {4, 0}, {4, 2}, {4, 3},
    {3, 0}, {3, 2}, {2, 0}, {2, 1}, {2, 3}, {1, 0}, {1, 1}, {1, 3}, {1, 5},
    {1, 7}, {1, 8}, {1, 10}, {1, 12}, {1, 13}, {1, 15}, {1, 17}, {1, 19}, {1, 20},
};
constexpr int kGuitarLowestPosition = -5;
constexpr int kGuitarLowestKey = 52;
constexpr int kGuitarStrings = 6;

// Written natural notes from position 0 (the C of key 60) up; strings A, E, C, G.
constexpr StringFret kUkuleleNaturals[18] = {
    {3, 0}, {3, 2}, {2, 0}, {2, 1}, {2, 3}, {1, 0}, {1, 2}, {1, 3}, {1, 5},
    {1, 7}, {1, 8}, {1, 10}, {1, 12}, {1, 14}, {1, 15}, {1, 17}, {1, 19}, {1, 20},
};
constexpr int kUkuleleLowestKey = 60;
constexpr int kUkuleleStrings = 4;

constexpr int kUnplayable = -1;

bool IsTiedContinuation(const CKScoreNoteLine* line) {
    return (line->flags & CKScoreNoteLine::kTied) && !(line->flags & CKScoreNoteLine::kTieStart);
}

// Frets between two neighbouring strings, seen from the higher one.
int StringStep(int leaving) { return leaving == 2 ? 4 : 5; }

// An open string with a flat gives -1 on purpose: the callers' loops see a fret below their
// minimum and move to the next string. An explicit accidental wins over the key signature, which
// counts only when the note has none.
int SignedFret(const CKScoreNote& note, int fret) {
    fret = std::max(0, fret);
    if (note.accidental == kAccidentalSharp) return fret + 1;
    if (note.accidental == kAccidentalFlat) return fret - 1;
    if (note.accidental == kAccidentalNone && note.keyAltered != 0) {
        if (note.keySig > 0) return fret + 1;
        if (note.keySig < 0) return fret - 1;
    }
    return fret;
}

int DoubleSignStep(const CKScoreNote& note) {
    if (note.accidental == kAccidentalDoubleSharp) return 1;
    if (note.accidental == kAccidentalDoubleFlat) return -1;
    return 0;
}

}  // namespace

void CKBaseTrack::AssignGuitarTabFrets() {
    const int option = std::clamp(staff != nullptr ? staff->guitarTabFret : 1, 1, 10);
    // Option 1 allows open strings; from 2 up the option itself is the lowest fret wanted.
    const int minFret = option == 1 ? 0 : option;
    for (int v = 0; v < 2; ++v) {
        for (auto& linePtr : noteLines[v]) {
            CKScoreNoteLine* line = linePtr.get();
            if (line->IsRest() || IsTiedContinuation(line)) continue;
            for (int e = 0; e < line->GetNoteCount(); ++e) {
                CKScoreNote* note = GetNote(line->GetNoteIndex(e));
                if (note == nullptr) continue;
                note->tabHandPosition = option;
                // The position is replaced further down, so reading it again on a second run would
                // look up the wrong row. The base is therefore taken only on request or while it
                // still holds -100, which marks it as unset.
                if (saveBasePositions != 0 || note->basePosition == -100) note->basePosition = note->position;
                note->tabSpare = 0;
                const int row = note->basePosition - kGuitarLowestPosition + DoubleSignStep(*note);
                // The key test also catches a flat on row 0: its row is in the table, but key 51
                // lies below the lowest open string. Such a note keeps its position.
                if (row < 0 || row >= static_cast<int>(std::size(kGuitarNaturals)) || note->key < kGuitarLowestKey) {
                    note->tabFret = kUnplayable;
                    note->tabString = 5;
                    continue;
                }
                int string = kGuitarNaturals[row].string;
                int fret = SignedFret(*note, kGuitarNaturals[row].fret);
                // With option 5 the C at position 0 starts on string 5, fret 3, and becomes string
                // 6, fret 8. String 6 ends the search even if the fret is still too low.
                while (string >= 1 && string < kGuitarStrings && fret < minFret) {
                    fret += StringStep(string);
                    ++string;
                }
                string = std::clamp(string, 1, kGuitarStrings);
                if (note->fixedPosition != 0) string = kGuitarStrings;
                note->tabString = string;
                note->tabFret = std::max(0, fret);
                // String 1 lands on position 10 and string 6 on 0, two positions a string.
                note->position = static_cast<int16_t>((6 - string) * 2);
            }
            UpdateNoteLineStem(line, v);
        }
    }
    // Cleared only after both voices, since the notes of each read it.
    saveBasePositions = 0;
}

void CKBaseTrack::AssignUkuleleTabFrets() {
    const int option = std::clamp(staff != nullptr ? staff->ukuleleTabFret : 0, 0, 7);
    for (int v = 0; v < 2; ++v) {
        for (auto& linePtr : noteLines[v]) {
            CKScoreNoteLine* line = linePtr.get();
            if (line->IsRest() || IsTiedContinuation(line)) continue;
            for (int e = 0; e < line->GetNoteCount(); ++e) {
                CKScoreNote* note = GetNote(line->GetNoteIndex(e));
                if (note == nullptr) continue;
                note->tabHandPosition = option;
                if (saveBasePositions != 0 || note->basePosition == -100) note->basePosition = note->position;
                note->tabSpare = 0;
                const int row = note->basePosition + DoubleSignStep(*note);
                if (row < 0 || row >= static_cast<int>(std::size(kUkuleleNaturals)) || note->key < kUkuleleLowestKey) {
                    note->tabFret = kUnplayable;
                    note->tabString = 3;
                    continue;
                }
                int string = kUkuleleNaturals[row].string;
                int fret = SignedFret(*note, kUkuleleNaturals[row].fret);
                // The walk ends at string 3 because string 4 is tuned above it, so adding a step
                // there would give a wrong fret.
                while (string < 3 && fret < option) {
                    fret += StringStep(string);
                    ++string;
                }
                // The re-entrant G string lies a minor third above the E string.
                if (string == 2 && fret > option + 2) {
                    // With option 0 the G at position 4 is found on string 2, fret 3, and becomes
                    // the open string 4; the F below it, at fret 1, stays on string 2.
                    string = 4;
                    fret -= 3;
                }
                string = std::clamp(string, 1, kUkuleleStrings);
                if (note->fixedPosition != 0) string = kUkuleleStrings;
                note->tabString = string;
                note->tabFret = std::max(0, fret);
                note->position = static_cast<int16_t>((6 - string) * 2);
            }
            UpdateNoteLineStem(line, v);
        }
    }
    saveBasePositions = 0;
}
