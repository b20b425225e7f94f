// Tied pieces and beats: splitting lines where they hide a beat, and merging tied pieces
// back where one longer value reads better.
#include <algorithm>
#include <cstdint>

#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/line_tail.h"

namespace {

using L = CKScoreNoteLine;
// Lines with this bit are stepped over as a group when beats are split, and a merge neither starts
// from one nor takes one in.
constexpr uint32_t kTupletMember = 0x100000;

// timeSig keeps the denominator at index 0 and the numerator at index 1, so 6/8 is stored as {8,
// 6}.
bool IsMeter(const CKScorePart* part, int numerator, int denominator) {
    return part->timeSig[1] == numerator && part->timeSig[0] == denominator;
}

// Beats a tuplet spans, in halves of a beat, by its pattern code.
int TupletSpanHalfBeats(int pattern) {
    // Counting in halves keeps the half-beat patterns whole numbers; the caller multiplies by the
    // beat and then halves, so with a beat of 480 a result of 1 gives 240 ticks and 4 gives 960.
    if (pattern >= 1 && pattern <= 4) return 1;
    if (pattern == 6) return 4;
    return 2;
}

// A merge starts from a piece that has another one after it, so a line carrying just the tie's end
// does not qualify.
bool IsTiePieceToMerge(const CKScoreNoteLine* line) {
    return !line->IsRest() && (line->flags & kTupletMember) == 0 &&
           (line->flags & (L::kTieStart | L::kTieMiddle)) != 0;
}

}  // namespace

// Decides whether a line may be cut offset ticks after its start. position is the caller's running
// count at the line's end, measured from the last beat, so it equals the duration when the line
// starts on a beat. In 3/8 just rests are cut, other meters except 4/4 allow any cut, and 4/4 goes
// through the rules below in order.
int CKBaseTrack::AllowBeatSplit(const CKScorePart* part, int voiceIndex, int lineIndex, int position,
                                int offset, bool rest, int pass) {
    const CKScoreNoteLine* line = GetNoteLine(lineIndex, voiceIndex);
    if (part == nullptr || line == nullptr) return 0;
    if (IsMeter(part, 3, 8)) return rest ? 1 : 0;
    if (!IsMeter(part, 4, 4)) return 1;
    const int beat = GetBeatLength(part);
    const bool firstOfMeasure = lineIndex == part->firstLine[voiceIndex];
    const CKScoreNoteLine* prev = GetNoteLine(lineIndex - 1, voiceIndex);
    int startBeat;
    // A previous line reaching into this measure supplies the start beat; otherwise it is counted
    // from the measure's start, which gives 0 for a line that opens the measure.
    if (prev != nullptr && int64_t{prev->tick} + prev->duration > part->startTick)
        startBeat = GetNoteLineEndBeat(prev, part);
    else
        startBeat = static_cast<int>((int64_t{line->tick} - part->startTick) / beat);
    // An offset of whole beats means the line starts on a beat, so it belongs to the beat after
    // the one just ended: a line opening the measure goes from 0 to 1.
    if (offset % beat == 0) ++startBeat;
    const int endBeat = GetNoteLineEndBeat(line, part);
    if (line->duration == 3 * beat || line->duration == 4 * beat) return firstOfMeasure ? 0 : 1;
    // A two-beat line stays whole at the start of the measure, or when it starts exactly on beat
    // 2; elsewhere it may be cut.
    if (line->duration == 2 * beat) {
        if (firstOfMeasure) return 0;
        return (position == line->duration && startBeat == 2) ? 0 : 1;
    }
    // A line running from beat 1 or 2 into beat 3 or 4 hides the middle of the measure, so the cut
    // is granted in any pass.
    if ((startBeat == 1 || startBeat == 2) && (endBeat == 3 || endBeat == 4)) return 1;
    if (line->duration < beat || rest || (line->flags & L::kTieStart) != 0) return 1;
    // What is left is a note of a beat or more that starts no tie. If its first piece would be at
    // least a third of it, the cut is left to pass 0: with a length of 720, an offset of 240
    // qualifies (240 * 3 = 720).
    if (int64_t{offset} * 3 >= line->duration) return pass == 0 ? 1 : 0;
    return 1;
}

// Walks each voice of a part with acc, the ticks since the last beat, and cuts lines that run over
// the next one. Returns 1 when a line was changed.
int CKBaseTrack::SplitNoteLinesAtBeats(int pass) {
    if (parts.empty()) return 0;
    int changed = 0;
    LineTail tails[2] = {LineTail(noteLines[0]), LineTail(noteLines[1])};
    // Parts go last to first: a cut moves the indices behind it, so firstLine still holds for the
    // parts yet to be done.
    for (int p = LastWorkingPart(); p >= std::max(visibleStart, 0); --p) {
        CKScorePart* part = parts[p].get();
        if (IsDrumKit() && part->HasOptionBit3()) continue;
        const int beat = GetBeatLength(part);
        const int subBeat = GetSubBeatLength(part);
        for (int v = 0; v < 2; ++v) {
            auto& lines = noteLines[v];
            if (part->lineCount[v] > 0) tails[v].HoldFrom(part->firstLine[v] + part->lineCount[v]);
            int64_t acc = 0;
            for (int i = part->firstLine[v]; i < part->firstLine[v] + part->lineCount[v]; ++i) {
                if (i < 0 || i >= static_cast<int>(lines.size())) break;
                CKScoreNoteLine* line = lines[i].get();
                if (line->duration == part->length) {
                    acc = 0;
                    continue;
                }
                if (line->flags & kTupletMember) {
                    acc += int64_t{beat} * TupletSpanHalfBeats(line->tupletPattern) / 2;
                    // Moves to the group's last member, and the loop's own step leaves it. The
                    // lower bound of 1 keeps a count of 0 from stepping back onto the same line
                    // forever.
                    i += std::max<int>(line->tupletCount, 1) - 1;
                    acc %= beat;
                    continue;
                }
                acc += line->duration;
                if (acc > beat) {
                    // Ticks from the line's start to the beat it runs over. With a beat of 480 and
                    // 240 ticks already used, a line of 480 makes acc 720 and offset 480 - 240 =
                    // 240.
                    int64_t offset = line->duration - (acc - beat);
                    bool halfSplit = false;
                    if (offset < 0) {
                        offset = 2 * int64_t{beat} - acc + line->duration;
                    } else if (acc - line->duration < beat / 2 && acc != line->duration &&
                               line->duration < beat && i > 0 &&
                               acc - line->duration != lines[i - 1]->duration) {
                        // A short line starting inside the first half of the beat, after more than
                        // one earlier piece, is cut at the half beat instead. With a beat of 480,
                        // two lines of 60 and then one of 420, the cut falls at 240 - 120 = 120.
                        offset = beat / 2 - acc + line->duration;
                        halfSplit = true;
                    }
                    if (offset >= 1 && offset < line->duration &&
                        AllowBeatSplit(part, v, i, static_cast<int>(acc), static_cast<int>(offset),
                                       line->IsRest(), pass) != 0 &&
                        SplitNoteLine(v, i, static_cast<int>(offset))) {
                        // The count restarts from where the cut fell. The grown lineCount lets the
                        // loop visit the remainder next, so a long line can be cut at several
                        // beats.
                        acc = halfSplit ? beat / 2 : 0;
                        ++part->lineCount[v];
                        changed = 1;
                    } else {
                        acc %= beat;
                    }
                } else if (acc == beat) {
                    acc = 0;
                } else if (IsMeter(part, 6, 8) && (line->flags & L::kTieStart) != 0 && line->valueCode == 6 &&
                           acc - line->duration == subBeat / 2 &&
                           i + 1 < part->firstLine[v] + part->lineCount[v] &&
                           i + 1 < static_cast<int>(lines.size()) && lines[i + 1]->valueCode == 1) {
                    // Swaps the lengths and value codes of two neighbours so that the first ends
                    // on the sub-beat. Their sum is unchanged, so just the second one's tick has
                    // to move.
                    CKScoreNoteLine* next = lines[i + 1].get();
                    const int oldDuration = line->duration;
                    line->duration = next->duration;
                    line->valueCode = 1;
                    next->tick = line->tick + line->duration;
                    next->duration = oldDuration;
                    next->valueCode = 6;
                    acc = subBeat;
                    changed = 1;
                }
            }
        }
    }
    return changed;
}

// Returns how many lines after this one may be joined to it, without changing any. The answer
// depends on r, the line's distance into its beat, found from the lengths before it in the part.
int CKBaseTrack::CountMergeableTiePieces(const CKScorePart* part, int voiceIndex, int lineIndex) {
    const auto& lines = noteLines[voiceIndex];
    const CKScoreNoteLine* line = GetNoteLine(lineIndex, voiceIndex);
    if (part == nullptr || line == nullptr) return 0;
    const int beat = GetBeatLength(part);
    const bool nineEight = IsMeter(part, 9, 8);
    if (nineEight && line->valueCode == 7) return 0;
    const int first = std::max(part->firstLine[voiceIndex], 0);
    int64_t sum = 0;
    for (int k = first; k < lineIndex; ++k) sum += lines[k]->duration;
    const int64_t r = sum % beat;
    const bool isFirstPiece = (line->flags & L::kTieStart) != 0;
    bool halfBeatCase = false;
    const int endBeat = GetNoteLineEndBeat(line, part);
    const int pair = (endBeat - 1) / 2;
    if (r != 0) {
        if (!isFirstPiece) {
            if (beat / 2 == 0 || sum % (beat / 2) != 0) return 0;
        } else {
            // A first piece off the beat must start on the half beat, and its whole tie chain must
            // last exactly one beat: with a beat of 480, 240 tied to 240 starting at 240.
            if (r != beat / 2) return 0;
            int64_t chain = line->duration;
            for (int k = lineIndex + 1; k < static_cast<int>(lines.size()); ++k) {
                const uint32_t f = lines[k]->flags;
                if ((f & L::kTied) == 0 || (f & L::kTieStart) != 0) break;
                chain += lines[k]->duration;
                if (f & L::kTieEnd) break;
            }
            if (chain != beat) return 0;
            int endingHere = 0;
            for (int k = first; k < lineIndex; ++k)
                if (GetNoteLineEndBeat(lines[k].get(), part) == endBeat) ++endingHere;
            // With two or more earlier lines ending in the same beat, the pieces stay apart.
            if (endingHere > 1) return 0;
            halfBeatCase = true;
        }
    }
    // True on a beat with an even number of beats before it: with a beat of 480, a sum of 960
    // qualifies and 480 does not.
    const bool evenStart = r == 0 && (sum / beat) % 2 == 0;
    int count = 0;
    int64_t merged = line->duration;
    // The search ends with the part, so a tie over the barline is not merged.
    const int partEnd = std::min<int>(first + part->lineCount[voiceIndex], static_cast<int>(lines.size()));
    for (int k = lineIndex + 1; k < partEnd; ++k) {
        const CKScoreNoteLine* piece = lines[k].get();
        if (piece->flags & kTupletMember) break;
        const uint32_t f = piece->flags;
        if (halfBeatCase) {
            // Beats are paired, 1 with 2 (pair 0) and 3 with 4 (pair 1), and a half-beat merge may
            // not leave its pair.
            if ((GetNoteLineEndBeat(piece, part) - 1) / 2 != pair) break;
        } else if (line->duration == beat && evenStart && beat / 2 > 0 && piece->duration % (beat / 2) == 0 &&
                   (f & L::kTieEnd) != 0) {
            // A one-beat line from an even start may take a final piece of any number of half
            // beats, such as 480 + 240 = 720.
            ++count;
            merged += piece->duration;
            break;
        } else if (piece->duration != beat) {
            break;
        }
        if ((f & (L::kTieEnd | L::kTieMiddle)) == 0) break;
        ++count;
        merged += piece->duration;
        if (f & L::kTieEnd) break;
        if (nineEight && merged >= 3 * int64_t{beat}) break;
    }
    if (lineIndex == first && count < 2 && !evenStart && merged % beat != 0) return 0;
    return count;
}

// Joins tied pieces into their first line, part by part from the last, so that removed lines do
// not shift the ranges still to be handled.
int CKBaseTrack::MergeTiedNoteLines() {
    ScoreData* song = GetScoreData();
    if (song == nullptr || parts.empty()) return 0;
    int changed = 0;
    LineTail tails[2] = {LineTail(noteLines[0]), LineTail(noteLines[1])};
    for (int p = LastWorkingPart(); p >= std::max(visibleStart, 0); --p) {
        CKScorePart* part = parts[p].get();
        for (int v = 0; v < 2; ++v) {
            auto& lines = noteLines[v];
            if (part->lineCount[v] > 0) tails[v].HoldFrom(part->firstLine[v] + part->lineCount[v]);
            for (int i = part->firstLine[v]; i < part->firstLine[v] + part->lineCount[v]; ++i) {
                if (i < 0 || i >= static_cast<int>(lines.size())) break;
                CKScoreNoteLine* line = lines[i].get();
                if (!IsTiePieceToMerge(line)) continue;
                const int n = std::min<int>(CountMergeableTiePieces(part, v, i),
                                            static_cast<int>(lines.size()) - 1 - i);
                if (n <= 0) continue;
                // Removing from the back keeps the lower indices valid, and the length is added
                // before its line goes.
                for (int k = i + n; k > i; --k) {
                    line->duration += lines[k]->duration;
                    RemoveNoteLine(v, k);
                    AdjustLineRange(v, -1);
                    --part->lineCount[v];
                }
                changed = 1;
                int32_t value = 0;
                const int code = AssignNoteValue(*song, line, &value);
                // The joined length may not fit one note value. It is then cut at the value found,
                // and the remainder becomes the next line the loop visits.
                if (code < kWholeNoteCode && value != line->duration && SplitNoteLine(v, i, value))
                    ++part->lineCount[v];
            }
        }
    }
    return changed;
}
