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

bool SameBeatInPart(const CKScorePart& part, const CKScoreNoteLine& a, const CKScoreNoteLine& b) {
    const int beat = BeatLength(part);
    const int offsetA = a.tick - part.startTick;
    const int offsetB = b.tick - part.startTick;
    if (offsetA / beat == offsetB / beat) return true;
    const bool pairs = part.timeSig[0] == 4 && (part.timeSig[1] == 2 || part.timeSig[1] == 4);
    return pairs && offsetA / (2 * beat) == offsetB / (2 * beat);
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

std::unique_ptr<CKScoreNoteLine> CutLine(CKScoreNoteLine* line, int offset) {
    if (line == nullptr || offset <= 0 || line->duration <= offset) return nullptr;
    auto piece = std::make_unique<CKScoreNoteLine>();
    piece->CopyFrom(line);
    piece->valueCode = line->valueCode;
    piece->tupletPattern = line->tupletPattern;
    piece->tick = line->tick + offset;
    piece->duration = line->duration - offset;
    line->duration = offset;
    if (line->hasLyric) piece->hasLyric = 0;
    if (!line->IsRest()) LinkTiePieces(line, piece.get());
    return piece;
}

bool SplitLine(CKBaseTrack& track, int v, int i, int offset) {
    std::unique_ptr<CKScoreNoteLine> piece = CutLine(track.GetNoteLine(i, v), offset);
    if (!piece) return false;
    auto& lines = track.noteLines[v];
    lines.insert(lines.begin() + i + 1, std::move(piece));
    return true;
}

CKScoreNoteLine* PendingLines::Add(int before, std::unique_ptr<CKScoreNoteLine> line) {
    CKScoreNoteLine* added = line.get();
    pending_.emplace_back(before, std::move(line));
    return added;
}

void PendingLines::ApplyTo(std::vector<std::unique_ptr<CKScoreNoteLine>>& lines) {
    if (pending_.empty()) return;
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::unique_ptr<CKScoreNoteLine>> merged;
    merged.reserve(lines.size() + pending_.size());
    size_t next = 0;
    for (size_t i = 0; i <= lines.size(); ++i) {
        while (next < pending_.size() && pending_[next].first <= static_cast<int>(i))
            merged.push_back(std::move(pending_[next++].second));
        if (i < lines.size()) merged.push_back(std::move(lines[i]));
    }
    while (next < pending_.size()) merged.push_back(std::move(pending_[next++].second));
    lines = std::move(merged);
    pending_.clear();
}

void DropReleasedLines(std::vector<std::unique_ptr<CKScoreNoteLine>>& lines) {
    lines.erase(std::remove(lines.begin(), lines.end(), nullptr), lines.end());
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
