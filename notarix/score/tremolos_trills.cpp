// Score stage: collapses marked runs of repeated or alternating notes into one tremolo or trill line.
#include <algorithm>
#include <cstdlib>

#include "score/line_tail.h"
#include "score/notation_units.h"

namespace {

// Scans both voices backwards for lines marked as the end of a tremolo or trill, walks back to the
// matching start mark and, if the run qualifies, folds it into its first line. Tremolo runs must
// repeat the same keys, trill runs must alternate between a main note and a neighbour, and both
// need at least three lines of equal duration. Collapse does the removal for both; since it takes
// out lines behind the start, the indexes still to be scanned stay valid.
constexpr uint32_t kTremoloStart = 0x2000000;
constexpr uint32_t kTremoloEnd = 0x4000000;
constexpr uint32_t kTrillStart = 0x800000;
constexpr uint32_t kTrillEnd = 0x1000000;

bool HasNoteMark(const CKBaseTrack& track, const CKScoreNoteLine& line, uint32_t flagA) {
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note != nullptr && note->mark != nullptr && (note->mark->flagsA & flagA)) return true;
    }
    return false;
}

int EntryKey(const CKBaseTrack& track, const CKScoreNoteLine& line, int e) {
    const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
    // Two missing notes compare equal in SameKeys, since both give -1.
    return note != nullptr ? note->key : -1;
}

int EntryPosition(const CKBaseTrack& track, const CKScoreNoteLine& line, int e) {
    const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
    // Far outside the staff, so a missing note is not taken for a step away from a real one.
    return note != nullptr ? note->position : -1000;
}

bool SameKeys(const CKBaseTrack& track, const CKScoreNoteLine& a, const CKScoreNoteLine& b) {
    if (a.GetNoteCount() != b.GetNoteCount()) return false;
    for (int e = 0; e < a.GetNoteCount(); ++e)
        if (EntryKey(track, a, e) != EntryKey(track, b, e)) return false;
    return true;
}

// Every entry one semitone or one staff position away from the main note's entry.
bool IsAuxiliary(const CKBaseTrack& track, const CKScoreNoteLine& main, const CKScoreNoteLine& aux) {
    if (main.GetNoteCount() != aux.GetNoteCount()) return false;
    for (int e = 0; e < main.GetNoteCount(); ++e) {
        // Either distance is enough: keys 60 and 62 are no semitone apart, but at positions 35 and
        // 36 they are a step.
        const bool semitone = std::abs(EntryKey(track, main, e) - EntryKey(track, aux, e)) == 1;
        const bool step = std::abs(EntryPosition(track, main, e) - EntryPosition(track, aux, e)) == 1;
        if (!semitone && !step) return false;
    }
    return true;
}

// Removes the lines after start up to and including last; the start line takes their time.
// The voice is scanned backwards, so the lines beyond the next one are done with: they wait
// in the tail instead of shifting with every removal.
void Collapse(CKBaseTrack& track, LineTail& tail, int v, int start, int last) {
    tail.HoldFrom(last + 2);
    CKScoreNoteLine* head = track.noteLines[v][start].get();
    // Right only because the callers have checked that the lines last equally long: four lines of
    // 120 become one of 480.
    head->duration *= last - start + 1;
    // From the highest index down, so that a removal does not shift the lines still to be removed.
    for (int i = last; i > start; --i) track.RemoveNoteLine(v, i);
    track.AdjustLineRange(v, -(last - start));
}

}  // namespace

int CKBaseTrack::CollapseTremolos() {
    int changed = 0;
    for (int v = 0; v < 2; ++v) {
        LineTail tail(noteLines[v]);
        const int first = LineRangeBegin(v);
        const int end = LineRangeEnd(v);
        for (int e = end - 1; e >= first; --e) {
            const CKScoreNoteLine& last = *noteLines[v][e];
            if (last.IsRest() || !HasNoteMark(*this, last, kTremoloEnd)) continue;
            int start = -1;
            // Begins at the end line itself, so a line carrying both marks gives a run of 1, which
            // the length test below turns down.
            for (int i = e; i >= first; --i) {
                const CKScoreNoteLine& line = *noteLines[v][i];
                if (line.IsRest() || line.duration != last.duration || !SameKeys(*this, line, last)) break;
                if (HasNoteMark(*this, line, kTremoloStart)) {
                    start = i;
                    break;
                }
            }
            if (start < 0) continue;
            const int run = e - start + 1;
            // A run that crosses into another measure stays as written. Setting e to start resumes
            // the scan before the run, so its inner lines are not tried as ends.
            if (run < 3 || notation::PartAt(*this, noteLines[v][start]->tick) !=
                               notation::PartAt(*this, last.tick)) {
                e = start;
                continue;
            }
            CKScoreNoteLine* head = noteLines[v][start].get();
            const int beams = notation::BeamCount(head->valueCode);
            Collapse(*this, tail, v, start, e);
            head->tremolo = 1;
            // Where the value code has no beams, the number of lines takes their place: a run of 4
            // gets 4 strokes.
            head->tremoloStrokes = beams != 0 ? beams : run;
            changed = 1;
            e = start;
        }
    }
    return changed;
}

int CKBaseTrack::CollapseTrills() {
    int changed = 0;
    for (int v = 0; v < 2; ++v) {
        LineTail tail(noteLines[v]);
        const int first = LineRangeBegin(v);
        const int end = LineRangeEnd(v);
        for (int e = end - 1; e >= first; --e) {
            const CKScoreNoteLine& last = *noteLines[v][e];
            if (last.IsRest() || !HasNoteMark(*this, last, kTrillEnd)) continue;
            int start = -1;
            for (int i = e; i >= first; --i) {
                const CKScoreNoteLine& line = *noteLines[v][i];
                if (line.IsRest() || line.duration != last.duration ||
                    line.GetNoteCount() != last.GetNoteCount())
                    break;
                if (HasNoteMark(*this, line, kTrillStart)) {
                    start = i;
                    break;
                }
            }
            // With three lines or more there is at least one at an odd distance from the start, so
            // auxLine is set by the time it is used below.
            if (start < 0 || e - start + 1 < 3) continue;
            const CKScoreNoteLine& main = *noteLines[v][start];
            bool alternates = true;
            int auxLine = -1;
            for (int i = start + 1; i <= e && alternates; ++i) {
                const CKScoreNoteLine& line = *noteLines[v][i];
                if ((i - start) % 2 == 0) {
                    alternates = SameKeys(*this, main, line);
                } else {
                    alternates = IsAuxiliary(*this, main, line);
                    auxLine = i;
                }
            }
            if (!alternates) continue;
            CKScoreNoteLine* head = noteLines[v][start].get();
            // Read before Collapse, which removes the auxiliary line from the voice.
            const CKScoreNote* aux = GetNote(noteLines[v][auxLine]->GetNoteIndex(0));
            head->trillAccidental = aux != nullptr ? aux->accidental : 0;
            Collapse(*this, tail, v, start, e);
            head->trill = 1;
            changed = 1;
            e = start;
        }
    }
    return changed;
}
