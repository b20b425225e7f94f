// Note values: beat lengths of a measure, splitting a line into tied pieces, and the stages
// that give every line a single plain, dotted or double-dotted value.
#include <algorithm>
#include <cstdint>

#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/line_tail.h"

namespace {

// Cuts lines whose length is no single note value into tied pieces and gives each piece its value.
// SplitIntoNoteValues works measure by measure and evens out leftovers below the grid unit;
// AssignNoteValues walks a whole voice range and splits what its assigned value does not cover.
// Both cut through SplitNoteLine, which clones the line, shares out the duration and ties the
// pieces unless they are rests. Both leave lines with the tuplet bit alone.
constexpr uint32_t kTupletMember = 0x100000;
constexpr uint32_t kTieBits = CKScoreNoteLine::kTied | CKScoreNoteLine::kTieStart |
                              CKScoreNoteLine::kTieMiddle | CKScoreNoteLine::kTieEnd;
constexpr int kDottedHalfCode = 10;

// timeSig[0] is the beat unit and timeSig[1] the count. Only 6 and 12 eighths pass; other
// signatures use the plain beat.
bool IsCompoundMeter(const CKScorePart* part) {
    return part->timeSig[0] == 8 && (part->timeSig[1] == 6 || part->timeSig[1] == 12);
}

}  // namespace

// Never below 1, even for a null part, so callers can divide by it. With beatTicks of 240, 6/8
// gives 720.
int CKBaseTrack::GetBeatLength(const CKScorePart* part) {
    if (part == nullptr) return 1;
    const int beat = std::max(part->beatTicks, 1);
    return IsCompoundMeter(part) ? beat * 3 : beat;
}

int CKBaseTrack::GetSubBeatLength(const CKScorePart* part) {
    if (part == nullptr) return 1;
    const int beat = std::max(part->beatTicks, 1);
    return IsCompoundMeter(part) ? beat : std::max(beat / 2, 1);
}

// Counts beats from the measure start, rounding up: with a beat of 480, a line ending 1080 ticks
// in gives 3. Null input gives -1.
int CKBaseTrack::GetNoteLineEndBeat(const CKScoreNoteLine* line, const CKScorePart* part) {
    if (part == nullptr || line == nullptr) return -1;
    const int64_t beat = GetBeatLength(part);
    const int64_t end = int64_t{line->tick} - part->startTick + line->duration;
    // Ceiling that also holds for an end before the measure start.
    const int64_t q = end / beat;
    // Division truncates toward zero, which already is the ceiling for a negative end, so only a
    // positive remainder adds one.
    return static_cast<int>(end > 0 && end % beat != 0 ? q + 1 : q);
}

// The second piece may be a clone carrying the first one's tie flags, so these are cleared before
// its place in the chain is set. Splitting the end of a chain turns the first piece into a middle
// and makes the second the new end.
void CKBaseTrack::LinkTiePieces(CKScoreNoteLine* first, CKScoreNoteLine* second) {
    using L = CKScoreNoteLine;
    if (first == nullptr || second == nullptr || second->IsRest()) return;
    second->flags &= ~kTieBits;
    if (first->flags & L::kTieEnd) {
        first->flags = (first->flags & ~L::kTieEnd) | L::kTieMiddle | L::kTied;
        second->flags |= L::kTieEnd | L::kTied;
    } else if ((first->flags & (L::kTieStart | L::kTieMiddle)) == 0) {
        first->flags |= L::kTieStart | L::kTied;
        second->flags |= L::kTieEnd | L::kTied;
    } else {
        // The chain goes on past the second piece, so it becomes a middle and the first keeps its
        // start or middle flag.
        second->flags |= L::kTieMiddle | L::kTied;
    }
}

// Returns a raw pointer the caller must take over; SplitNoteLine hands it to the voice's list. The
// copy keeps the source's index.
CKScoreNoteLine* CKBaseTrack::CloneNoteLine(int voiceIndex, int index) {
    const CKScoreNoteLine* from = GetNoteLine(index, voiceIndex);
    if (from == nullptr) return nullptr;
    auto* copy = new CKScoreNoteLine;
    copy->CopyFrom(from);
    copy->entries = from->entries;
    copy->index = from->index;
    copy->octaveShift = from->octaveShift;
    copy->textAlign = from->textAlign;
    copy->chordSeconds = from->chordSeconds;
    std::copy(std::begin(from->beamLevels), std::end(from->beamLevels), copy->beamLevels);
    copy->mergeMark = from->mergeMark;
    copy->tupletBracket = from->tupletBracket;
    copy->span = from->span;
    copy->savedSpan = from->savedSpan;
    std::copy(std::begin(from->links), std::end(from->links), copy->links);
    copy->tupletPattern = from->tupletPattern;
    copy->stemFixed = from->stemFixed;
    copy->markFlag = from->markFlag;
    copy->forcedBeam = from->forcedBeam;
    copy->firstGrace = from->firstGrace;
    copy->graceCount = from->graceCount;
    copy->hasGrace = from->hasGrace;
    copy->tremolo = from->tremolo;
    copy->tremoloStrokes = from->tremoloStrokes;
    copy->trill = from->trill;
    copy->trillAccidental = from->trillAccidental;
    return copy;
}

// Needs 0 < offset < duration; otherwise it returns false and changes nothing. A line of 600 cut
// at 480 leaves 480 and a piece of 120 starting 480 later.
bool CKBaseTrack::SplitNoteLine(int voiceIndex, int index, int offset) {
    CKScoreNoteLine* line = GetNoteLine(index, voiceIndex);
    if (line == nullptr || offset < 1 || line->duration <= offset) return false;
    CKScoreNoteLine* copy = CloneNoteLine(voiceIndex, index);
    copy->tick = line->tick + offset;
    copy->duration = line->duration - offset;
    line->duration = offset;
    // The lyric stays with the first piece.
    copy->hasLyric = 0;
    auto& lines = noteLines[voiceIndex];
    lines.emplace(lines.begin() + index + 1, copy);
    if (!line->IsRest()) LinkTiePieces(line, copy);
    AdjustLineRange(voiceIndex, 1);
    return true;
}

int CKBaseTrack::SplitIntoNoteValues() {
    IndexNoteLinesByPart();
    const ScoreData* song = GetScoreData();
    if (song == nullptr || parts.empty()) return 0;
    const int unit = GridUnit();
    LineTail tails[2] = {LineTail(noteLines[0]), LineTail(noteLines[1])};
    // Going from the last measure back, insertions fall behind the measures still to come, so
    // their firstLine stays valid.
    for (int p = LastWorkingPart(); p >= std::max(visibleStart, 0); --p) {
        CKScorePart* part = parts[p].get();
        const int beat = GetBeatLength(part);
        for (int v = 0; v < 2; ++v) {
            auto& lines = noteLines[v];
            if (part->lineCount[v] > 0) tails[v].HoldFrom(part->firstLine[v] + part->lineCount[v]);
            for (int i = part->firstLine[v]; i < part->firstLine[v] + part->lineCount[v]; ++i) {
                if (i < 0 || i >= static_cast<int>(lines.size())) break;
                CKScoreNoteLine* line = lines[i].get();
                if (line->flags & kTupletMember) continue;
                int32_t value = 0;
                int32_t rest = 0;
                song->FindNoteValue(line->duration, &value, &rest);
                if (rest < 1) continue;
                // A leftover smaller than the grid goes to the next line of the measure, which
                // starts earlier by that much and keeps its end. The last line of a measure has no
                // such neighbour and stays as it is.
                if (rest < unit) {
                    if (i + 1 < part->firstLine[v] + part->lineCount[v] && i + 1 < static_cast<int>(lines.size())) {
                        line->duration = value;
                        lines[i + 1]->tick -= rest;
                        lines[i + 1]->duration += rest;
                    }
                    continue;
                }
                // Cuts at the last whole beat when the value exceeds a beat: duration 900, beat
                // 480 and value 840 give 480, leaving 420. A duration of whole beats yields an
                // offset equal to itself, which SplitNoteLine refuses.
                const int offset = value > beat ? line->duration / beat * beat : value;
                // Raising the count extends the loop, so the new piece is examined next and may be
                // split again.
                if (SplitNoteLine(v, i, offset)) ++part->lineCount[v];
            }
        }
    }
    return 0;
}

int CKBaseTrack::AssignNoteValues() {
    ScoreData* song = GetScoreData();
    if (song == nullptr) return 0;
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        const int begin = LineRangeBegin(v);
        int toFeed = LineRangeEnd(v) - begin;
        LineTail tail(lines);
        tail.HoldFrom(begin);
        for (int i = begin;; ++i) {
            // A held line is fed in only when i runs off the list, at most as many times as the
            // range had lines. Pieces added by a split are already in the list and do not use up
            // that count.
            if (i >= static_cast<int>(lines.size()) && (toFeed-- <= 0 || !tail.Next())) break;
            CKScoreNoteLine* line = lines[i].get();
            if (line->flags & kTupletMember) continue;
            int32_t value = 0;
            AssignNoteValue(*song, line, &value);
            const CKScorePart* part = GetPart(MeasureOfTick(line->tick));
            if (part == nullptr || line->duration >= part->length || line->duration == value) continue;
            int offset = value;
            // A rest longer than a beat is cut at whole beats: 1080 with beatTicks of 480 gives
            // 960.
            if (line->IsRest() && line->duration > part->beatTicks && part->beatTicks > 0)
                offset = line->duration / part->beatTicks * part->beatTicks;
            // This overrides the beat cut: a rest valued at a whole note or more, yet shorter than
            // its measure, starts with a dotted half.
            if (line->IsRest() && value >= song->noteValueTicks[kWholeNoteCode])
                offset = song->noteValueTicks[kDottedHalfCode];
            // The value was assigned for the uncut length, so a different offset needs a new one.
            // The second piece gets its own on the next pass.
            if (SplitNoteLine(v, i, offset) && offset != value) AssignNoteValue(*song, line, nullptr);
        }
    }
    return 0;
}
