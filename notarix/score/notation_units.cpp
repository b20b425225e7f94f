#include "score/notation_units.h"

#include <algorithm>
#include <cstdint>

#include "midi/score_data.h"

namespace notation {

namespace {

int Quarter(const CKBaseTrack& track) { return track.TicksPerQuarter(); }

}  // namespace

int GridUnit(const CKBaseTrack& track) {
    const ScoreData* song = track.GetScoreData();
    const int base = song != nullptr && song->baseDenominator > 0 ? song->baseDenominator : 32;
    return std::max(1, Quarter(track) * 4 / base);
}

int TickConstant(const CKBaseTrack& track, int ticksAt120) {
    return static_cast<int>(int64_t{ticksAt120} * Quarter(track) / 120);
}

int BeatUnits(const CKBaseTrack& track, const CKScorePart& part, int c) {
    const int q = Quarter(track);
    const int beatAt120 = static_cast<int>(int64_t{part.beatTicks} * 120 / q);
    const int unit = (part.timeSig[0] == 2 && beatAt120 == 240) ? 240 : 120;
    const int s120 = std::max(1, beatAt120 / unit);
    return static_cast<int>(int64_t{c} * s120 * q / 120);
}

bool IsMeter(const CKScorePart& part, int numerator, int denominator) {
    return part.timeSig[1] == numerator && part.timeSig[0] == denominator;
}

int BeatLength(const CKScorePart& part) {
    int b = part.beatTicks;
    if (part.timeSig[0] == 8 && (part.timeSig[1] == 6 || part.timeSig[1] == 12)) b *= 3;
    return std::max(1, b);
}

int SubBeatLength(const CKScorePart& part) {
    if (part.timeSig[0] == 8 && (part.timeSig[1] == 6 || part.timeSig[1] == 12))
        return std::max(1, part.beatTicks);
    return std::max(1, part.beatTicks / 2);
}

int NoteLineEndBeat(const CKScoreNoteLine& line, const CKScorePart& part) {
    const int64_t end = int64_t{line.tick} - part.startTick + line.duration;
    const int64_t b = BeatLength(part);
    const int64_t q = end / b;
    return static_cast<int>(end % b > 0 ? q + 1 : q);
}

bool IsDrumLayoutPart(const CKBaseTrack& track, const CKScorePart& part) {
    return track.IsDrumKit() && (part.staffLayout & 0x8) != 0;
}

CKScorePart* PartAt(const CKBaseTrack& track, int tick, int* index) {
    return track.GetPartAtTick(tick, index, true);
}

int LastWorkingPart(const CKBaseTrack& track) {
    const int last = static_cast<int>(track.parts.size()) - 1;
    return track.visibleEnd >= 0 ? std::min(track.visibleEnd, last) : last;
}

void PartLines(const CKBaseTrack& track, const CKScorePart& part, int v, int* first, int* end) {
    const int size = static_cast<int>(track.noteLines[v].size());
    *first = std::clamp(part.firstLine[v], 0, size);
    *end = std::clamp(part.firstLine[v] + part.lineCount[v], *first, size);
}

int AssignValue(const CKBaseTrack& track, CKScoreNoteLine* line, int* valueTicks) {
    const ScoreData* song = track.GetScoreData();
    int ticks = line->duration;
    int code = 0;
    if (song != nullptr) code = song->AssignNoteValue(line->tick, line->duration, line->kind, line->flags, &ticks);
    code = std::max(code, 0);
    line->valueCode = static_cast<uint16_t>(code);
    if (valueTicks != nullptr) *valueTicks = ticks;
    return code;
}

void LinkTiePieces(CKScoreNoteLine* first, CKScoreNoteLine* second) {
    using L = CKScoreNoteLine;
    if (first == nullptr || second == nullptr || second->IsRest()) return;
    constexpr uint32_t kTieBits = L::kTied | L::kTieStart | L::kTieMiddle | L::kTieEnd;
    second->flags &= ~kTieBits;
    if (first->flags & L::kTieEnd) {
        first->flags = (first->flags & ~L::kTieEnd) | L::kTied | L::kTieMiddle;
        second->flags |= L::kTied | L::kTieEnd;
    } else if ((first->flags & (L::kTieStart | L::kTieMiddle)) == 0) {
        first->flags |= L::kTied | L::kTieStart;
        second->flags |= L::kTied | L::kTieEnd;
    } else {
        second->flags |= L::kTied | L::kTieMiddle;
    }
}

bool SplitLine(CKBaseTrack& track, int v, int i, int offset) {
    CKScoreNoteLine* line = track.GetNoteLine(i, v);
    if (line == nullptr || offset <= 0 || line->duration <= offset) return false;
    CKScoreNoteLine* copy = track.InsertEmptyNoteLine(v, i + 1);
    copy->CopyFrom(line);
    copy->valueCode = line->valueCode;
    copy->tupletPattern = line->tupletPattern;
    copy->tick = line->tick + offset;
    copy->duration = line->duration - offset;
    line->duration = offset;
    if (line->hasLyric) copy->hasLyric = 0;
    if (!line->IsRest()) LinkTiePieces(line, copy);
    return true;
}

void ReindexParts(CKBaseTrack& track) {
    const int partCount = static_cast<int>(track.parts.size());
    for (int p = std::max(track.visibleStart, 0); p < partCount; ++p) {
        CKScorePart* part = track.parts[p].get();
        part->hasLyric = 0;
        part->firstLine[0] = part->firstLine[1] = 0;
        part->lineCount[0] = part->lineCount[1] = 0;
    }
    for (int v = 0; v < 2; ++v) {
        auto& lines = track.noteLines[v];
        for (int i = std::max(track.firstVisibleLine[v], 0); i < static_cast<int>(lines.size()); ++i) {
            CKScoreNoteLine* line = lines[i].get();
            line->index = i;
            int p = -1;
            CKScorePart* part = PartAt(track, line->tick, &p);
            if (part == nullptr) break;
            if (part->lineCount[v] == 0) {
                part->lineCount[v] = 1;
                part->firstLine[v] = i;
            } else if (i == part->firstLine[v] + part->lineCount[v]) {
                ++part->lineCount[v];
            }
            if (line->hasLyric) part->hasLyric = 1;
            part->voiceCount = v + 1;
        }
    }
}

int BeamCount(int valueCode) {
    if (valueCode <= 0) return 3;
    if (valueCode <= 2) return 2;
    if (valueCode <= 5) return 1;
    return 0;
}

}  // namespace notation
