// Score stage: inserts rests, extends notes over them, merges them and marks whole-measure rests.
#include <algorithm>
#include <memory>

#include "midi/score_data.h"
#include "score/line_tail.h"
#include "score/notation_units.h"

using notation::PartLines;

namespace {

constexpr uint32_t kTupletMember = 0x100000;

bool IsMeasureRest(const CKScoreNoteLine& line) {
    return ((line.kind | line.flags) & CKScoreNoteLine::kMeasureRest) != 0;
}

// Sets the bit in both words, because RemoveSecondVoiceMeasureRests tests kind alone while
// IsMeasureRest accepts either.
void MarkMeasureRest(CKScoreNoteLine* line) {
    line->flags |= CKScoreNoteLine::kMeasureRest;
    line->kind |= CKScoreNoteLine::kMeasureRest;
}

// Duration of the note of the line's first entry; -1 for a rest or a line without notes.
int FirstNoteDuration(const CKBaseTrack& track, const CKScoreNoteLine& line) {
    if (line.IsRest()) return -1;
    const CKScoreNote* note = track.GetNote(line.GetNoteIndex(0));
    return note != nullptr ? note->duration : -1;
}

// First tick after the part, so a line starting there belongs to the next one.
int PartEnd(const CKScorePart& part) { return part.startTick + part.length; }

std::unique_ptr<CKScoreNoteLine> NewRest(int tick, int duration) {
    auto rest = std::make_unique<CKScoreNoteLine>();
    rest->kind = CKScoreNoteLine::kRest;
    rest->tick = tick;
    rest->duration = duration;
    return rest;
}

// Fills the gaps of one voice; new lines are collected and put in at the end in one pass.
class RestFiller {
public:
    RestFiller(CKBaseTrack& track, int v, notation::PendingLines& pending) : track_(track), v_(v), pending_(pending) {
        unit_ = track.GridUnit();
        absorbShort_ = track.ScaleTicks(60);
        absorbNext_ = track.ScaleTicks(80);
        splitGap_ = track.ScaleTicks(106);
    }

    // Rests between a and b go before list index `before`; a split piece of b goes after
    // b, at bIndex + 1. Answers the last piece of b.
    CKScoreNoteLine* Fill(CKScoreNoteLine* a, CKScoreNoteLine* b, int before, int bIndex) {
        // A rest is neither lengthened nor followed by another rest, so InsertRests handles a
        // range that begins behind a rest by itself.
        if (a->IsRest()) return b;
        const int aEnd = a->tick + a->duration;
        const int gap = b->tick - aEnd;
        // Touching and overlapping lines both end here; only a real gap goes on.
        if (gap <= 0) return b;
        const CKScorePart* pa = notation::PartAt(track_, a->tick);
        const CKScorePart* pb = notation::PartAt(track_, b->tick);
        if (pa == nullptr || pb == nullptr) return b;
        if (pa == pb) {
            // A gap shorter than the grid unit and no longer than the note goes to the note: with
            // a unit of 30, a note of 60 before a gap of 20 becomes 80. The second test does the
            // same for one exact pair of lengths, whatever the gap.
            if ((gap <= a->duration && gap < unit_) ||
                (a->duration == absorbShort_ && FirstNoteDuration(track_, *b) == absorbNext_)) {
                a->duration += gap;
            } else if (notation::IsDrumLayoutPart(track_, *pa)) {
                // Drum parts get one rest per beat, and the strict comparison leaves a last rest
                // of 1 to beat ticks: a gap of 1000 with a beat of 480 gives 480, 480 and 40. The
                // lower bound of 1 keeps the loop advancing.
                const int beat = std::max(1, pa->beatTicks);
                int at = aEnd;
                for (; b->tick - at > beat; at += beat) pending_.Add(before, NewRest(at, beat));
                pending_.Add(before, NewRest(at, b->tick - at));
            } else {
                pending_.Add(before, NewRest(aEnd, gap));
            }
            return b;
        }
        // From here the gap crosses a bar line, and tail is the share before it: a note ending at
        // 1800 in a part ending at 1920, with b at 2400, has a tail of 120 and leaves 480 for
        // later.
        const int tail = PartEnd(*pa) - aEnd;
        // A tail longer than the note or than three grid units is not treated apart: one rest
        // covers the whole gap.
        if (tail > a->duration || tail > 3 * unit_) {
            pending_.Add(before, NewRest(aEnd, gap));
            return b;
        }
        // A tail too short to write is added to the note, which then ends exactly on the bar line.
        if (tail < unit_) a->duration += tail;
        else pending_.Add(before, NewRest(aEnd, tail));
        const int rest = gap - tail;
        // A remainder under one unit gets no rest; b starts that much earlier instead and keeps
        // its duration.
        if (rest < unit_) {
            b->tick -= rest;
            return b;
        }
        // Starts at the bar line, so this rest and the tail's rest meet there without overlapping.
        pending_.Add(before, NewRest(PartEnd(*pa), rest));
        const ScoreData* song = track_.GetScoreData();
        // Only a b whose first note has the absorbNext_ length, after a gap above splitGap_, goes
        // on to be cut. A rest reports -1 and so stays whole.
        if (gap <= splitGap_ || FirstNoteDuration(track_, *b) != absorbNext_ || song == nullptr) return b;
        int valueTicks = 0;
        song->FindNoteValue(b->duration, &valueTicks, nullptr);
        const int beat = CKBaseTrack::GetBeatLength(pb);
        // A value longer than a beat is replaced by the whole beats in b: a duration of 1100 with
        // a beat of 480 gives 2 * 480 = 960.
        if (valueTicks > beat) valueTicks = b->duration / beat * beat;
        std::unique_ptr<CKScoreNoteLine> piece = notation::CutLine(track_, v_, bIndex, valueTicks);
        // The caller takes the answer as its next a, so after a cut the following gap is measured
        // from the later piece.
        return piece ? pending_.Add(bIndex + 1, std::move(piece)) : b;
    }

private:
    CKBaseTrack& track_;
    int v_;
    notation::PendingLines& pending_;
    int unit_ = 1;
    int absorbShort_ = 60;
    int absorbNext_ = 80;
    int splitGap_ = 106;
};

}  // namespace

// Works on each voice's current line range and answers 0 in all cases. New lines stay in pending
// until the voice has been walked, so the indices handed to Fill keep their meaning.
int CKBaseTrack::InsertRests() {
    const ScoreData* song = GetScoreData();
    const CKScorePart* startPart = GetPart(visibleStart);
    const int r0 = startPart != nullptr ? startPart->startTick : 0;
    const CKScorePart* endPart = visibleEnd >= 0 ? GetPart(visibleEnd) : nullptr;
    const int r1 = endPart != nullptr ? PartEnd(*endPart) : 0;

    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        const int size = static_cast<int>(lines.size());
        const int first = LineRangeBegin(v);
        const int end = LineRangeEnd(v);
        notation::PendingLines pending;
        RestFiller filler(*this, v, pending);

        // The line just before the range serves as the first neighbour, so a gap reaching into the
        // range is seen too.
        CKScoreNoteLine* a = first > 0 ? lines[first - 1].get() : nullptr;
        // With no line in the range, t is the range's end, and a leading rest would span the range
        // from r0 to r1.
        const int t = first < end ? lines[first]->tick : r1;
        const bool restBefore = a != nullptr && a->IsRest();
        // The loop below cannot cover these cases: there is no line before the range, no line
        // inside it, or the line before is a rest, which Fill passes over. After a note with lines
        // following, Fill closes the gap itself.
        if (first == 0 || (r0 < t && (t == r1 || restBefore))) {
            std::unique_ptr<CKScoreNoteLine> leading = NewRest(r0, t - r0);
            // The index -1 stands for a line not yet in the list. Fill does not use it, because a
            // rest has no first note to qualify for cutting.
            if (a != nullptr) filler.Fill(a, leading.get(), first, -1);
            a = pending.Add(first, std::move(leading));
        }
        for (int k = first; k < end; ++k) {
            CKScoreNoteLine* b = lines[k].get();
            a = a != nullptr ? filler.Fill(a, b, k, k) : b;
        }
        int added = pending.Count();
        pending.ApplyTo(lines);

        // Only the first voice is carried on to the written end of the song, and only when its
        // range reached the end of the list. The comparison uses the size from before the
        // insertion, as lines may have grown since.
        if (v == 0 && end == size && song != nullptr && !lines.empty()) {
            const CKScoreNoteLine* last = lines.back().get();
            const int lastEnd = last->tick + last->duration;
            const int songEnd = notation::WrittenSongEnd(*this);
            if (lastEnd < songEnd) {
                lines.push_back(NewRest(lastEnd, songEnd - lastEnd));
                ++added;
            }
        }
        // The range grows by the lines added, so that it still covers the same music.
        AdjustLineRange(v, added);
    }
    return 0;
}

// Counts the rests after the line that would carry it towards the next beat boundary. With a beat
// of 480, a note of 240 at the part's start and rests of 120 and 120 run 240, 360, 480 and give 2.
// A null part, a bad voice or a line outside the part gives 0.
int CKBaseTrack::CountAbsorbableRests(const CKScorePart* part, int v, int lineIndex) const {
    if (part == nullptr || v < 0 || v > 1) return 0;
    int first = 0;
    int end = 0;
    PartLines(*this, *part, v, &first, &end);
    if (lineIndex < first || lineIndex >= end) return 0;
    const int beat = CKBaseTrack::GetBeatLength(part);
    int64_t sum = 0;
    for (int i = first; i <= lineIndex; ++i) sum += noteLines[v][i]->duration;
    // The line already ends on a beat, counted from the part's start, so it needs no rest.
    if (sum % beat == 0) return 0;
    const CKScoreNoteLine& note = *noteLines[v][lineIndex];
    const int noteBeat = GetNoteLineEndBeat(&note, part);
    // In 4/4 a line with an odd end beat may also take rests that end one beat later; other lines
    // stay within their own beat.
    const bool pairWithNext = notation::IsMeter(*part, 4, 4) && noteBeat % 2 == 1;
    int count = 0;
    for (int i = lineIndex + 1; i < end; ++i) {
        const CKScoreNoteLine& rest = *noteLines[v][i];
        if (!rest.IsRest() || (rest.flags & kTupletMember) || rest.duration >= beat) break;
        const int restBeat = GetNoteLineEndBeat(&rest, part);
        if (restBeat != noteBeat && !(pairWithNext && restBeat == noteBeat + 1)) break;
        sum += rest.duration;
        ++count;
        // Reaching a beat ends the search even if more short rests follow. When no beat is
        // reached, the rests passed so far still count.
        if (sum % beat == 0) return count;
    }
    return count;
}

// Also true for a part without lines in this voice. Empty slots are skipped because MergeRests
// calls this while lines it has released are still in the list.
bool CKBaseTrack::IsRestOnlyPart(const CKScorePart* part, int v) const {
    if (part == nullptr || v < 0 || v > 1) return false;
    int first = 0;
    int end = 0;
    PartLines(*this, *part, v, &first, &end);
    for (int i = first; i < end; ++i)
        if (noteLines[v][i] && !noteLines[v][i]->IsRest()) return false;
    return true;
}

int CKBaseTrack::ExtendNotesOverRests() {
    const int unit = GridUnit();
    int changed = 0;
    // Lines after the part's lines wait aside, so that removing or inserting a line shifts
    // only its own part; the one line after the part stays for the tie mending on removal.
    LineTail tails[2] = {LineTail(noteLines[0]), LineTail(noteLines[1])};
    // Going from the last part to the first confines index shifts to lines already handled, so the
    // firstLine of parts still to come stays right.
    for (int p = LastWorkingPart(); p >= std::max(visibleStart, 0); --p) {
        CKScorePart* part = parts[p].get();
        if (notation::IsDrumLayoutPart(*this, *part)) continue;
        for (int v = 0; v < 2; ++v) {
            tails[v].KeepFirst(part->firstLine[v] + part->lineCount[v] + 1);
            int first = 0;
            int end = 0;
            PartLines(*this, *part, v, &first, &end);
            for (int i = first; i + 1 < end; ++i) {
                CKScoreNoteLine* a = noteLines[v][i].get();
                if (a->IsRest() || (a->flags & kTupletMember) || !noteLines[v][i + 1]->IsRest()) continue;
                const int n = CountAbsorbableRests(part, v, i);
                if (n <= 0) continue;
                int absorbed = 0;
                // Removing from the back keeps the index of the rests still to be removed
                // unchanged.
                for (int k = n; k >= 1; --k) {
                    absorbed += noteLines[v][i + k]->duration;
                    RemoveNoteLine(v, i + k);
                }
                a->duration += absorbed;
                // The line range, the loop's end and the part's line count must change together at
                // each removal or insertion; otherwise the loop would run into the next part's
                // lines.
                AdjustLineRange(v, -n);
                end -= n;
                part->lineCount[v] -= n;
                changed = 1;
                int value = 0;
                const int code = notation::AssignValue(*this, a, &value);
                // The lengthened note stays as one line when its value fills the whole duration or
                // its code is 11 or more.
                if (code >= 11 || value == a->duration) continue;
                if (a->duration > part->beatTicks && part->beatTicks > 0)
                    value = a->duration / part->beatTicks * part->beatTicks;
                const int remainder = a->duration - value;
                // The note gives back a rest only if it still keeps some of what it took. A note
                // of 720 that absorbed 480 lasts 1200; with a beat of 480 it is cut to 960, and
                // the remainder of 240 lies below 480, so it becomes a rest. Otherwise the line is
                // split at value.
                if (unit < remainder && remainder < absorbed) {
                    CKScoreNoteLine* rest = InsertEmptyNoteLine(v, i + 1);
                    // The copy brings over the note's entries, lyric flag and ties, so they are
                    // cleared before the line can stand as a rest.
                    rest->CopyFrom(a);
                    rest->ClearEntries();
                    rest->kind = CKScoreNoteLine::kRest;
                    rest->hasLyric = 0;
                    rest->flags &= ~(CKScoreNoteLine::kTied | CKScoreNoteLine::kTieStart |
                                     CKScoreNoteLine::kTieMiddle | CKScoreNoteLine::kTieEnd);
                    rest->tick = a->tick + value;
                    rest->duration = remainder;
                    a->duration = value;
                    AdjustLineRange(v, 1);
                    ++end;
                    ++part->lineCount[v];
                } else if (SplitNoteLine(v, i, value)) {
                    ++end;
                    ++part->lineCount[v];
                }
            }
        }
    }
    return changed;
}

// Marks a rest only when it is the voice's sole line in the part and fills it, so a measure still
// divided into several rests stays unmarked. Answers 0 in all cases.
int CKBaseTrack::MarkWholeMeasureRests() {
    for (int p = std::max(visibleStart, 0); p < static_cast<int>(parts.size()); ++p) {
        const CKScorePart* part = parts[p].get();
        for (int v = 0; v < 2; ++v) {
            int first = 0;
            int end = 0;
            PartLines(*this, *part, v, &first, &end);
            if (end - first != 1) continue;
            CKScoreNoteLine* line = noteLines[v][first].get();
            if (line->IsRest() && line->duration == part->length) MarkMeasureRest(line);
        }
    }
    return 0;
}

int CKBaseTrack::MergeRests() {
    const ScoreData* song = GetScoreData();
    int changed = 0;
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        // Each merge removes a line, so a voice needs at most one pass per line.
        const size_t maxPasses = lines.size() + 1;
        // Another pass can join what one pass could not: if the first of three rests refuses the
        // second and the second takes the third, the first is compared with the longer rest next
        // time.
        for (size_t pass = 0; pass < maxPasses; ++pass) {
            int removed = 0;
            for (int p = LastWorkingPart(); p >= std::max(visibleStart, 0); --p) {
                CKScorePart* part = parts[p].get();
                const int beat = CKBaseTrack::GetBeatLength(part);
                int first = 0;
                int end = 0;
                PartLines(*this, *part, v, &first, &end);
                // Merged lines are released here and dropped together after the pass.
                for (int i = first, k = first + 1; k < end; ++k) {
                    if (!lines[k]) continue;
                    // After a merge i stays on the kept rest, which can take several followers;
                    // after a refusal it moves to k.
                    CKScoreNoteLine* a = lines[i].get();
                    CKScoreNoteLine* b = lines[k].get();
                    const bool candidates = a->IsRest() && b->IsRest() && !IsMeasureRest(*a) &&
                                            !IsMeasureRest(*b) && !(a->flags & kTupletMember) &&
                                            !(b->flags & kTupletMember);
                    bool merge = false;
                    if (candidates) {
                        const int ea = GetNoteLineEndBeat(a, part);
                        const int eb = GetNoteLineEndBeat(b, part);
                        // Rests ending in the same beat may join in any meter, subject to the
                        // length check below.
                        if (ea == eb) {
                            merge = true;
                        } else if (a->duration % beat == 0 && b->duration % beat == 0 && eb == ea + 1) {
                            // For two whole-beat rests in 4/4 or 5/4 the first must end on an odd
                            // beat: beats 1 and 2 join, 2 and 3 do not, unless the voice has only
                            // rests in this part.
                            if (notation::IsMeter(*part, 4, 4) || notation::IsMeter(*part, 5, 4))
                                merge = ea % 2 == 1 || IsRestOnlyPart(part, v);
                            else if (notation::IsMeter(*part, 3, 4) || notation::IsMeter(*part, 3, 8))
                                merge = IsRestOnlyPart(part, v);
                            else
                                merge = true;
                        } else {
                            merge = IsRestOnlyPart(part, v);
                        }
                    }
                    // A merged rest must still be drawable as one rest.
                    const int merged = a->duration + b->duration;
                    // Without a song no note value can be confirmed, so only a rest filling the
                    // part passes.
                    if (merge && merged != part->length && (song == nullptr || !song->IsNoteValue(merged)))
                        merge = false;
                    if (!merge) {
                        i = k;
                        continue;
                    }
                    a->duration += b->duration;
                    lines[k].reset();
                    // The mark also stops this rest from being a candidate for further merges.
                    if (a->duration == part->length) MarkMeasureRest(a);
                    ++removed;
                }
            }
            if (removed == 0) break;
            changed = 1;
            // The empty slots go first, then the range shrinks and the parts are indexed again,
            // because the next pass finds its lines through those indices.
            notation::DropReleasedLines(lines);
            AdjustLineRange(v, -removed);
            IndexNoteLinesByPart();
        }
    }
    return changed;
}

// Clears full-measure rests from the second voice only and answers 1 if one was removed.
int CKBaseTrack::RemoveSecondVoiceMeasureRests() {
    auto& lines = noteLines[1];
    int removed = 0;
    for (int p = LastWorkingPart(); p >= std::max(visibleStart, 0); --p) {
        CKScorePart* part = parts[p].get();
        int first = 0;
        int end = 0;
        PartLines(*this, *part, 1, &first, &end);
        for (int i = end - 1; i >= first; --i) {
            const CKScoreNoteLine* line = lines[i].get();
            // Accepts a marked rest or an unmarked one that fills the part, so it does not depend
            // on the marking stage having run.
            if ((line->kind & CKScoreNoteLine::kMeasureRest) ||
                (line->IsRest() && line->duration == part->length)) {
                // Releasing leaves the slot in place, so indices hold for the remaining parts
                // until the list is closed up once after the loop.
                lines[i].reset();
                --part->lineCount[1];
                ++removed;
            }
        }
    }
    // Rests carry no tie flags, so no neighbour needs mending.
    if (removed == 0) return 0;
    notation::DropReleasedLines(lines);
    AdjustLineRange(1, -removed);
    return 1;
}
