// Score stage: links overlapping note lines of the two voices and marks seconds in chords.
#include <algorithm>

#include "score/notation_units.h"

namespace {

constexpr uint32_t kBeamedLine = 0x10000;

bool UnderABeam(const CKScoreNoteLine& line) {
    return (line.flags & kBeamedLine) != 0 || line.UnderTupletBeam();
}

}  // namespace

namespace {

// Each span is half-open, so lines that only touch do not overlap: with a at 0 for 120 ticks, b at
// 120 fails both tests. Equal starts count through the second test, provided b has a length above
// zero.
bool Overlap(const CKScoreNoteLine& a, const CKScoreNoteLine& b) {
    const bool bInsideA = a.tick < b.tick && b.tick < a.tick + a.duration;
    const bool aInsideB = b.tick <= a.tick && a.tick < b.tick + b.duration;
    return bInsideA || aInsideB;
}

}  // namespace

// Pairs lines only within one part. The stored crossIndex is a position in the other voice's
// noteLines, so inserting or removing lines afterwards makes it stale.
int CKBaseTrack::LinkVoiceNoteLines() {
    for (const auto& part : parts) {
        if (part->voiceCount <= 1) continue;
        int firstA = 0;
        int endA = 0;
        int firstB = 0;
        int endB = 0;
        notation::PartLines(*this, *part, 0, &firstA, &endA);
        notation::PartLines(*this, *part, 1, &firstB, &endB);
        for (int i = firstA; i < endA; ++i) {
            CKScoreNoteLine& a = *noteLines[0][i];
            if (a.IsRest()) continue;
            for (int k = firstB; k < endB; ++k) {
                CKScoreNoteLine& b = *noteLines[1][k];
                if ((b.kind & CKScoreNoteLine::kMeasureRest) || !Overlap(a, b)) continue;
                if (!b.IsRest()) {
                    a.crossIndex = k;
                    if (b.crossIndex == -1) b.crossIndex = i;
                } else if (a.tick == b.tick && b.crossIndex == -1) {
                    // A rest starting with a first-voice line is placed clear of that line's notes and stem.
                    b.crossIndex = i;
                }
                // The flags below concern only lines that start together; a rest in the second
                // voice can get them too.
                if (a.tick != b.tick) continue;
                if (a.tupletBracket == -1) b.links[2] = 1;
                if (LinesCollide(&a, &b)) {
                    a.links[1] = 1;
                    b.links[0] = 1;
                }
            }
        }
    }
    return 0;
}

// Relies on the links[2] and crossIndex values that LinkVoiceNoteLines sets.
void CKBaseTrack::MirrorLinkedNoteLines() {
    for (int v = 0; v < 2; ++v) {
        const int first = LineRangeBegin(v);
        const int end = LineRangeEnd(v);
        for (int i = first; i < end; ++i) {
            CKScoreNoteLine& line = *noteLines[v][i];
            // A line under a beam keeps the direction its group was given from both voices.
            if (line.links[2] == 0 || UnderABeam(line)) continue;
            const CKScoreNoteLine* partner = GetNoteLine(line.crossIndex, 0);
            if (partner == nullptr || (partner->stemDir2 != 1 && partner->stemDir2 != 2)) continue;
            // Directions 1 and 2 swap, as 3 - 1 = 2 and 3 - 2 = 1; the check above keeps out 0,
            // which would give 3.
            line.stemDir = line.stemDir2 = static_cast<uint16_t>(3 - partner->stemDir2);
        }
    }
}

int CKBaseTrack::MarkChordSeconds() {
    for (int v = 0; v < 2; ++v) {
        const int first = LineRangeBegin(v);
        const int end = LineRangeEnd(v);
        for (int i = first; i < end; ++i) {
            CKScoreNoteLine& line = *noteLines[v][i];
            // Writing 0 for rests and single notes clears a mark left from an earlier run.
            line.chordSeconds = line.GetNoteCount() >= 2 ? HasSecondInChord(&line) : 0;
        }
    }
    return 0;
}
