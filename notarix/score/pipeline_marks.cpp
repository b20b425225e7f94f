// The track's own small stages: grace notes, the first sounding measure's tempo, text marks,
// stem-direction marks and the two hiding marks.
#include <algorithm>
#include <cstdint>

#include "score/base_track.h"

namespace {

using L = CKScoreNoteLine;
// Copies what notes and marks carry onto the note lines that show it. Stages that work from a tick
// find the part covering it, then walk that part's slice of each voice, given by firstLine and
// lineCount, so parts and lines must already be built and lie in tick order. The stem stage also
// needs stem directions and beam flags set beforehand, as it reverses what it finds. Each stage
// returns 0 whether or not it changed a line.
constexpr uint32_t kGraceMarkFlag = 0x400000;     // word A of a note's mark
constexpr uint32_t kStemFlipMarkFlag = 0x100;     // word D
constexpr uint32_t kHideWholeRestMarkFlag = 0x200;  // word D
constexpr uint32_t kHideNotesMarkFlag = 0x20;     // word B
constexpr uint32_t kBeamed = 0x10000;
constexpr uint32_t kBeamFirst = 0x20000;
constexpr uint32_t kBeamLast = 0x80000;
// Lines this long (a whole note at 120 per quarter) keep their stems and their rests.
constexpr int kWholeNoteTicksAt120 = 480;

}  // namespace

int CKBaseTrack::AttachGraceNotes() {
    for (int v = 0; v < 2; ++v) {
        for (int i = LineRangeBegin(v); i < LineRangeEnd(v); ++i) {
            CKScoreNoteLine* line = noteLines[v][i].get();
            // Middle and end pieces of a tie are passed over, so graces stand only before the
            // piece where the note is struck.
            if (line->IsRest() || (line->flags & (L::kTieMiddle | L::kTieEnd)) != 0) continue;
            for (int e = 0; e < line->GetNoteCount(); ++e) {
                const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
                if (note == nullptr || note->mark == nullptr || (note->mark->flagsA & kGraceMarkFlag) == 0) continue;
                line->firstGrace = note->firstGrace;
                line->graceCount = note->graceCount;
                line->hasGrace = 1;
                // A line holds one grace range, so the first note of the chord with a grace mark
                // supplies it and later ones are ignored.
                break;
            }
        }
    }
    return 0;
}

// Takes the first part whose voice 0 has a notes line, which must also carry a lyric when
// printLyrics is set, and stores the tempo in force there. startTempoIndex keeps its value when no
// part sounds or no tempo is found.
int CKBaseTrack::FindFirstSoundingPart() {
    const int count = static_cast<int>(parts.size());
    const auto& lines = noteLines[0];
    for (int p = 0; p < count; ++p) {
        const CKScorePart* part = parts[p].get();
        const int first = std::max(part->firstLine[0], 0);
        const int end = std::min<int>(part->firstLine[0] + part->lineCount[0], static_cast<int>(lines.size()));
        bool sounding = false;
        for (int i = first; i < end && !sounding; ++i) {
            const CKScoreNoteLine* line = lines[i].get();
            sounding = line->kind == L::kNotes && (printLyrics == 0 || line->hasLyric != 0);
        }
        if (!sounding) continue;
        // A part without a tempo of its own inherits one, so the search runs back to the nearest
        // part that has any and takes its last: tempoFirst 3 with tempoCount 2 gives index 4.
        for (int q = p; q >= 0; --q) {
            if (parts[q]->tempoCount < 1) continue;
            startTempoIndex = parts[q]->tempoFirst + parts[q]->tempoCount - 1;
            break;
        }
        break;
    }
    return 0;
}

int CKBaseTrack::AttachTextMarks() {
    if (textMarks.empty() || staff == nullptr) return 0;
    for (const auto& mark : textMarks) {
        const int second = FindNoteLineAtTime(mark->tick, 1, false);
        CKScoreNoteLine* line = GetNoteLine(second, 1);
        // Voice 1 takes the text only with a non-rest line starting exactly at the mark's tick.
        // Otherwise voice 0 takes it on whatever line is found for that time, a rest included.
        if (line == nullptr || line->tick != mark->tick || (line->kind & L::kRest) != 0)
            line = GetNoteLine(FindNoteLineAtTime(mark->tick, 0, false), 0);
        if (line != nullptr) line->markText = mark->text;
    }
    return 0;
}

// Counts stemDir2 values over the lines, skipping absent ones. A tie gives 1, and 0 means that no
// line has a direction yet.
int CKBaseTrack::GetMajorityStemDirection(int voiceIndex, int firstLine, int count) const {
    int up = 0;
    int down = 0;
    for (int i = firstLine; i < firstLine + count; ++i) {
        const CKScoreNoteLine* line = GetNoteLine(i, voiceIndex);
        if (line == nullptr) continue;
        up += line->stemDir2 == 1 ? 1 : 0;
        down += line->stemDir2 == 2 ? 1 : 0;
    }
    if (up == 0 && down == 0) return 0;
    return up >= down ? 1 : 2;
}

int CKBaseTrack::ApplyStemDirectionMarks() {
    // Four quarters in the track's own ticks: 480 per quarter gives 1920. Multiplying first
    // matters: 96 per quarter gives 384, while 96 / 120 alone would truncate to 0.
    const int longLine = kWholeNoteTicksAt120 * TicksPerQuarter() / 120;
    for (const auto& mark : markCopies) {
        if ((mark->flagsD & kStemFlipMarkFlag) == 0) continue;
        const int tick = mark->startTick;
        const CKScorePart* part = GetPartAtTick(tick, nullptr, true);
        if (part == nullptr) continue;
        for (int v = 0; v < 2; ++v) {
            const int first = std::max(part->firstLine[v], 0);
            // The end is taken from the unclamped firstLine, so a part with firstLine -1 and no
            // lines gives 0 to -1, an empty loop.
            const int end = std::min<int>(part->firstLine[v] + part->lineCount[v], static_cast<int>(noteLines[v].size()));
            for (int i = first; i < end; ++i) {
                CKScoreNoteLine* line = noteLines[v][i].get();
                if (line->duration >= longLine) continue;
                if (line->tick > tick) break;
                if (line->tick != tick) continue;
                int direction = line->stemDir2;
                // A beamed line is turned against the majority of its whole beam, not its own
                // direction. The walk stops at the first and last flags or at an unbeamed
                // neighbour, and may pass the part's bounds.
                if (line->flags & kBeamed) {
                    int from = i;
                    while (from > 0 && (noteLines[v][from]->flags & kBeamFirst) == 0 &&
                           (noteLines[v][from - 1]->flags & kBeamed) != 0)
                        --from;
                    int to = i;
                    const int size = static_cast<int>(noteLines[v].size());
                    while (to + 1 < size && (noteLines[v][to]->flags & kBeamLast) == 0 &&
                           (noteLines[v][to + 1]->flags & kBeamed) != 0)
                        ++to;
                    direction = GetMajorityStemDirection(v, from, to - from + 1);
                }
                if (direction != 1 && direction != 2) continue;
                // Only the marked line changes, with both direction fields kept equal; a direction
                // of 0 was skipped above because it has no opposite.
                line->stemDir = line->stemDir2 = direction == 1 ? 2 : 1;
                line->stemFixed = 1;
            }
        }
    }
    return 0;
}

int CKBaseTrack::HideMarkedWholeRests() {
    const int wholeRest = kWholeNoteTicksAt120 * TicksPerQuarter() / 120;
    for (const auto& mark : marks) {
        if ((mark->flagsD & kHideWholeRestMarkFlag) == 0) continue;
        const CKScorePart* part = GetPartAtTick(mark->startTick, nullptr, true);
        // The rest must be the only voice 0 line in its measure.
        if (part == nullptr || part->lineCount[0] != 1) continue;
        CKScoreNoteLine* line = GetNoteLine(part->firstLine[0], 0);
        if (line == nullptr) continue;
        // A measure rest qualifies at any duration, which covers metres whose bar is not four
        // quarters; a plain rest must last exactly a whole note.
        if ((line->kind & L::kMeasureRest) != 0 || ((line->kind & L::kRest) != 0 && line->duration == wholeRest))
            line->visible = 0;
    }
    return 0;
}

// Hides the lines of both voices that start exactly at the mark's tick; rests there stay, as do
// notes held over from before.
int CKBaseTrack::HideMarkedNoteLines() {
    for (const auto& mark : marks) {
        if ((mark->flagsB & kHideNotesMarkFlag) == 0) continue;
        const int tick = mark->startTick;
        const CKScorePart* part = GetPartAtTick(tick, nullptr, true);
        if (part == nullptr) continue;
        for (int v = 0; v < 2; ++v) {
            const int first = std::max(part->firstLine[v], 0);
            const int end = std::min<int>(part->firstLine[v] + part->lineCount[v], static_cast<int>(noteLines[v].size()));
            for (int i = first; i < end; ++i) {
                CKScoreNoteLine* line = noteLines[v][i].get();
                // Lines are in tick order, so nothing further on can match.
                if (line->tick > tick) break;
                if (line->tick == tick && !line->IsRest()) line->visible = 0;
            }
        }
    }
    return 0;
}
