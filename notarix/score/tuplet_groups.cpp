// Score stage: tuplet groups from the song's tuplet marks: their lines, beams and brackets.
#include <algorithm>

#include "score/base_track.h"

namespace {

// Walks the song's marks once and turns their open, switch and close bits into tuplet groups on
// the note lines of voice 0. BuildTupletGroups keeps the open tick, the kind and the bracket side
// between marks, so it relies on the marks coming in tick order. MarkTupletLines sets the kind on
// the lines from the open tick up to, but not including, the closing one; at a close
// BeamTupletGroup then cuts beams that cross the border and beams the group anew. An open tick of
// -1 means that no group is open, and both helpers then do nothing.
constexpr uint32_t kOpenA = 0x8;
constexpr uint32_t kOpenB = 0x10;
constexpr uint32_t kSwitch = 0x20;
constexpr uint32_t kClose = 0x40;
constexpr uint32_t kBracketAbove = 0x2;
constexpr uint32_t kBracketBelow = 0x4;

constexpr uint32_t kBeamed = 0x10000;
constexpr uint32_t kBeamFirst = 0x20000;
constexpr uint32_t kBeamInner = 0x40000;
constexpr uint32_t kBeamLast = 0x80000;
constexpr uint32_t kBeamBits = kBeamed | kBeamFirst | kBeamInner | kBeamLast;
constexpr int kQuarterCode = 6;

enum BeamLevel { kLeftStub = 0, kRightStub = 1 };

void DropBeam(CKScoreNoteLine* line) {
    line->flags &= ~kBeamBits;
    line->beamGroup = 0;
    line->beamLevels[kLeftStub] = 0;
    line->beamLevels[kRightStub] = 0;
}

}  // namespace

void CKBaseTrack::MarkTupletLines(int from, int to, uint32_t groupBit) {
    if (from < 0) return;
    const CKScorePart* part = GetPart(PartIndexOfTick(from));
    auto& lines = noteLines[0];
    const int count = static_cast<int>(lines.size());
    const int first = part != nullptr ? std::clamp(part->firstLine[0], 0, count) : 0;
    for (int i = first; i < count; ++i) {
        CKScoreNoteLine* line = lines[i].get();
        if (line->tick >= to) break;
        if (line->tick >= from) line->flags |= groupBit;
    }
}

void CKBaseTrack::BeamTupletGroup(int from, int to, int bracket) {
    if (from < 0) return;
    const CKScorePart* part = GetPart(PartIndexOfTick(from));
    auto& lines = noteLines[0];
    const int count = static_cast<int>(lines.size());
    int begin = part != nullptr ? std::clamp(part->firstLine[0], 0, count) : 0;
    while (begin < count && lines[begin]->tick < from) ++begin;
    int end = begin;
    while (end < count && lines[end]->tick < to) ++end;
    if (begin == end) return;

    // A beam coming from before the tuplet ends at its last line before it.
    if (begin > 0) {
        CKScoreNoteLine* before = lines[begin - 1].get();
        if ((before->flags & kBeamed) && !(before->flags & kBeamLast)) {
            // Its partners now lie inside the tuplet, so a first line would be a beam of one.
            if (before->flags & kBeamFirst) {
                DropBeam(before);
            } else {
                before->flags = (before->flags & ~kBeamInner) | kBeamLast;
                int start = begin - 1;
                while (start > 0 && !(lines[start]->flags & kBeamFirst)) --start;
                lines[start]->beamGroup = static_cast<uint16_t>(begin - start);
            }
        }
    }
    // A beam running on past the tuplet starts again after it.
    if (end < count) {
        CKScoreNoteLine* after = lines[end].get();
        if ((after->flags & kBeamed) && !(after->flags & kBeamFirst)) {
            if (after->flags & kBeamLast) {
                DropBeam(after);
            } else {
                after->flags = (after->flags & ~kBeamInner) | kBeamFirst;
                int n = 1;
                // The new first line needs its own count, so the rest of the beam is counted up to
                // its last line.
                for (int k = end + 1; k < count; ++k) {
                    const uint32_t f = lines[k]->flags;
                    if (!(f & kBeamed) || (f & kBeamFirst)) break;
                    ++n;
                    if (f & kBeamLast) break;
                }
                after->beamGroup = static_cast<uint16_t>(n);
            }
        }
    }

    CKScoreNoteLine* holder = nullptr;
    CKScoreNoteLine* last = nullptr;
    for (int i = begin; i < end; ++i) {
        CKScoreNoteLine* line = lines[i].get();
        if (line->flags & kBeamed) DropBeam(line);
        line->tupletBracket = bracket;
        // Lines of this code or above get the bracket but no beam. They do not end the beam
        // either: a later short line joins the same holder.
        if (line->valueCode >= kQuarterCode) continue;
        if (holder == nullptr) {
            holder = line;
            line->flags |= kBeamed | kBeamFirst;
            line->beamLevels[kLeftStub] = 0;
            line->beamLevels[kRightStub] = 1;
            line->beamGroup = 1;
        } else {
            // The line before was marked last for the time being and becomes an inner one now that
            // another follows; the holder stays first. Three short lines thus end as first, inner
            // and last, with a count of 3 on the holder.
            if (last != holder) {
                last->flags = (last->flags & ~kBeamLast) | kBeamInner;
                last->beamLevels[kRightStub] = 1;
            }
            line->flags |= kBeamed | kBeamLast;
            ++holder->beamGroup;
        }
        last = line;
    }
    // A single short line has nothing to be beamed with.
    if (holder != nullptr && holder->beamGroup == 1) DropBeam(holder);
}

int CKBaseTrack::BuildTupletGroups() {
    int openTick = -1;
    uint32_t openKind = 0;
    int bracket = 0;
    auto closeGroup = [&](int tick) {
        MarkTupletLines(openTick, tick, openKind);
        BeamTupletGroup(openTick, tick, bracket);
        bracket = 0;
        openTick = -1;
        openKind = 0;
    };
    for (const auto& mark : markCopies) {
        const uint32_t d = mark->flagsD;
        const int tick = mark->endTick;
        if (d & kBracketAbove) bracket = 1;
        if (d & kBracketBelow) bracket = 2;
        if (d & (kOpenA | kOpenB)) {
            // One mark can close a group and open the next at the same tick, so the close must
            // come before openTick is overwritten.
            if ((d & kClose) && openTick >= 0) closeGroup(tick);
            openTick = tick;
            openKind = (d & kOpenA) ? CKScoreNoteLine::kTupletA : CKScoreNoteLine::kTupletB;
        } else if (d & kSwitch) {
            // The lines so far get the old kind, and those from this tick on the other one.
            MarkTupletLines(openTick, tick, openKind);
            openKind = openKind == CKScoreNoteLine::kTupletB ? CKScoreNoteLine::kTupletA : CKScoreNoteLine::kTupletB;
            openTick = tick;
        } else if (d & kClose) {
            if (openTick >= 0) closeGroup(tick);
            openTick = -1;
            openKind = 0;
        }
    }
    return 0;
}
