// Layout: which measures are shown: trailing silent measures, print ranges and the reflow of repeated verses.
#include "layout/relayout_pass.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "layout/midi_staff.h"
#include "midi/mng_lude.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

constexpr uint64_t kSleepBreakingBars = 0x40 | 0x200 | 0x1000;
constexpr uint32_t kDeletedPartFlags = 0x2000000;
constexpr uint8_t kFirstVerseType = 100;
constexpr uint8_t kLastVerseType = 109;
constexpr int kLongVerse = 16;
// Bar flags of a joined pass: every measure of it, its first (start repeat) and last (end repeat).
constexpr uint64_t kRepeatedPass = 0x40;
constexpr uint64_t kRepeatStart = 0x80;
constexpr uint64_t kRepeatEnd = 0x100;

// Voice 0 only. Null stands for a missing part, a part without a track and a measure with no lines
// in that voice, so callers need one test.
const CKScoreNoteLine* FirstLine(const CKScorePart* part) {
    if (part == nullptr || part->track == nullptr || part->lineCount[0] <= 0) return nullptr;
    return part->track->GetNoteLine(part->firstLine[0], 0);
}

// Only the kNotes bit is tested here. HoldsNotes also asks IsRest, so a line returned from here is
// not thereby known to be more than a rest.
const CKScoreNoteLine* FirstSoundingLine(const CKScorePart* part) {
    if (part == nullptr || part->track == nullptr) return nullptr;
    for (int k = 0; k < part->lineCount[0]; ++k) {
        const CKScoreNoteLine* line = part->track->GetNoteLine(part->firstLine[0] + k, 0);
        if (line != nullptr && (line->kind & CKScoreNoteLine::kNotes)) return line;
    }
    return nullptr;
}

// Keeps the shown parts of every shown track that pass, numbering them anew.
void KeepPartsOfEachTrack(CKMidiStaff* owner, const std::function<bool(const CKScorePart*)>& keep) {
    const int shown = owner->VisibleTrackCount(false);
    for (int k = 0; k < shown; ++k) {
        CKScoreTrack* track = owner->VisibleTrack(k);
        if (track == nullptr) continue;
        std::vector<int32_t> kept;
        for (int32_t index : track->visibleParts) {
            CKScorePart* part = track->parts[index].get();
            // The new visibleIndex is the part's place in the list being built, or -1 when hidden.
            // Each track is judged by its own parts, so a test that answers differently per track
            // leaves lists whose positions no longer match; KeepVisibleParts avoids that.
            part->visibleIndex = keep(part) ? static_cast<int32_t>(kept.size()) : -1;
            if (part->visibleIndex >= 0) kept.push_back(index);
        }
        track->visibleParts = std::move(kept);
    }
}

// Looks through both voices and does not count rests. The part must not be null and must have its
// track set.
bool HoldsNotes(const CKScorePart* part) {
    for (int v = 0; v < 2; ++v)
        for (int k = 0; k < part->lineCount[v]; ++k) {
            const CKScoreNoteLine* line = part->track->GetNoteLine(part->firstLine[v] + k, v);
            if (line != nullptr && (line->kind & CKScoreNoteLine::kNotes) && !line->IsRest()) return true;
        }
    return false;
}

bool HoldsNotesWithoutLyric(const CKScoreNoteLine* line) {
    return line != nullptr && (line->kind & CKScoreNoteLine::kNotes) && line->hasLyric == 0;
}

}  // namespace

// Compares voice 0 only; notes in the second voice do not count. Two measures of equal length
// without lines in that voice are the same. Either part missing gives 0.
int SameMeasureContent(const CKScorePart* a, const CKScorePart* b, int exact) {
    if (a == nullptr || b == nullptr || a->track == nullptr || b->track == nullptr) return 0;
    if (a->length != b->length || a->lineCount[0] != b->lineCount[0]) return 0;
    for (int k = 0; k < a->lineCount[0]; ++k) {
        const CKScoreNoteLine* x = a->track->GetNoteLine(a->firstLine[0] + k, 0);
        const CKScoreNoteLine* y = b->track->GetNoteLine(b->firstLine[0] + k, 0);
        if (x == nullptr || y == nullptr) return 0;
        // Ticks are taken from each measure's own start: a line at 2400 in a measure starting at
        // 1920 matches one at 6240 in a measure starting at 5760, both being 480 in.
        if (x->tick - a->startTick != y->tick - b->startTick || x->duration != y->duration ||
            x->IsRest() != y->IsRest() || x->GetNoteCount() != y->GetNoteCount())
            return 0;
        // The exact test compares only whether a syllable is present, not what it says, so two
        // verses with different words can still match.
        if (exact && x->hasLyric != y->hasLyric) return 0;
        // Entries are compared in their stored order, so the same chord stored in another order
        // counts as different.
        for (int e = 0; e < x->GetNoteCount(); ++e)
            if (x->entries[e].pitchKey != y->entries[e].pitchKey) return 0;
    }
    return 1;
}

// Takes the same arguments as SameMeasureContent but leaves the decision to the track of a; b's
// track is not checked here.
int JoinByTrack(const CKScorePart* a, const CKScorePart* b, int exact) {
    if (a == nullptr || b == nullptr || a->track == nullptr) return 0;
    return a->track->CanJoinParts(a, b, exact != 0);
}

// A measure with no lines in the first voice is not a sleep part, since there is no measure rest
// to find. DropTrailingEmptyParts deals with measures that have no lines in either voice.
bool IsSleepPart(const CKScorePart* part) {
    if (part == nullptr) return false;
    if ((part->barFlags & kSleepBreakingBars) || part->HasMarkGroupD() || part->HasMarkGroupE()) return false;
    const CKScoreNoteLine* first = FirstLine(part);
    // The first voice may rest through a measure whose notes all went to the second voice.
    return first != nullptr && (first->kind & CKScoreNoteLine::kMeasureRest) && part->hasLyric == 0 &&
           !HoldsNotes(part);
}

// Cuts by position across all shown tracks: a measure stays as long as one track still has a line
// there in either voice. Measures without lines that stand before the last one with lines stay
// too.
void CKRelayoutPass::DropTrailingEmptyParts() {
    const int shown = owner->VisibleTrackCount(false);
    const CKScoreTrack* first = owner->VisibleTrack(0);
    if (first == nullptr) return;
    auto holdsLines = [&](int v) {
        for (int k = 0; k < shown; ++k) {
            const CKScoreTrack* track = owner->VisibleTrack(k);
            if (track == nullptr || v >= static_cast<int>(track->visibleParts.size())) continue;
            const CKScorePart* part = track->GetVisiblePart(v);
            if (part != nullptr && (part->lineCount[0] > 0 || part->lineCount[1] > 0)) return true;
        }
        return false;
    };
    int last = static_cast<int>(first->visibleParts.size()) - 1;
    while (last >= 0 && !holdsLines(last)) --last;
    // When no track has a line anywhere, last falls to -1 and nothing is cut, so the page is not
    // emptied. With 12 measures and the last lines at position 9, positions 0 to 9 stay.
    if (last < 0 || last + 1 == static_cast<int>(first->visibleParts.size())) return;
    KeepVisibleParts([last](int v, const CKScorePart*) { return v <= last; });
}

// Walks back from the end and stops at the first position where some track is not asleep, so
// silent measures inside the song stay. Parts are only flagged during the walk; the lists are
// rebuilt after it, which keeps the position v valid for every track meanwhile.
void CKRelayoutPass::DeleteTrailingSleepParts() {
    const int shown = owner->VisibleTrackCount(false);
    CKScoreTrack* first = owner->VisibleTrack(0);
    if (first == nullptr) return;
    for (int v = static_cast<int>(first->visibleParts.size()) - 1; v >= 0; --v) {
        bool allSleep = true;
        for (int k = 0; k < shown && allSleep; ++k) {
            const CKScoreTrack* track = owner->VisibleTrack(k);
            allSleep = track != nullptr && v < static_cast<int>(track->visibleParts.size()) &&
                       IsSleepPart(track->GetVisiblePart(v));
        }
        if (!allSleep) break;
        // The tracks need no null or length test here, because allSleep holds only when every one
        // of them passed both above.
        for (int k = 0; k < shown; ++k) {
            CKScorePart* part = owner->VisibleTrack(k)->GetVisiblePart(v);
            part->barFlags = kDeletedPartFlags;
            part->staffLayout = 0;
        }
    }
    for (int k = 0; k < shown; ++k)
        if (CKScoreTrack* track = owner->VisibleTrack(k)) track->BuildVisiblePartList(false);
}

// Trims silent measures at both ends for printing. Every shown track must sleep at a position
// before it goes. The parts are flagged first and the lists filtered once at the end, so positions
// do not shift under the two loops.
void CKRelayoutPass::DeletePrintSleepParts() {
    const int shown = owner->VisibleTrackCount(false);
    CKScoreTrack* first = owner->VisibleTrack(0);
    if (first == nullptr) return;
    const int count = static_cast<int>(first->visibleParts.size());
    // Sleep parts carry no ending or coda marks (groups D and E), so those measures stay.
    auto allSleep = [&](int v) {
        for (int k = 0; k < shown; ++k) {
            const CKScoreTrack* track = owner->VisibleTrack(k);
            if (track == nullptr || v >= static_cast<int>(track->visibleParts.size()) ||
                !IsSleepPart(track->GetVisiblePart(v)))
                return false;
        }
        return true;
    };
    // Call it only for a position that allSleep accepted, as it uses the tracks and parts without
    // testing them.
    auto drop = [&](int v) {
        for (int k = 0; k < shown; ++k) {
            CKScorePart* part = owner->VisibleTrack(k)->GetVisiblePart(v);
            part->barFlags = kDeletedPartFlags;
            part->staffLayout = 0;
        }
    };
    int front = 0;
    while (front < count && allSleep(front)) drop(front++);
    // Here front is the first measure that stays, so the walk back must not pass it. With 10
    // measures and 0, 1, 8 and 9 asleep, front is 2 and the loop drops 9 and 8, then stops at 7.
    // When all are asleep, front equals count and the loop does not run.
    for (int v = count - 1; v > front && allSleep(v); --v) drop(v);
    // Filtered rather than rebuilt, so that parts joined by the reflow stay hidden.
    KeepPartsOfEachTrack(owner, [](const CKScorePart* part) { return !part->IsSilent(); });
}

// Without tempo entries the times cannot be turned into ticks, and the range is then ignored and
// every measure stays.
void CKRelayoutPass::SplitPrintRange() {
    const ScoreData* song = owner->scoreData.get();
    if (song == nullptr || song->tempoMap == nullptr || song->tempoMap->entries.empty()) return;
    // One tick inside each end, as the verse ranges do: a time on a bar line converts to a
    // tick that may fall just before it.
    const int64_t from = (owner->printRangeStart > 0 ? song->tempoMap->TimeToTick(owner->printRangeStart) : 0) + 1;
    // A negative end time leaves the range open, up to the largest 64-bit value.
    const int64_t last = owner->printRangeEnd >= 0 ? int64_t{song->tempoMap->TimeToTick(owner->printRangeEnd)} - 1
                                                   : std::numeric_limits<int64_t>::max();
    KeepVisibleParts([&](int, const CKScorePart* part) {
        // Any overlap keeps a measure whole. With measures of 1920 ticks and a range of 1920 to
        // 5760, from is 1921 and last 5759: the measure at 0 ends at 1920 and goes, those at 1920
        // and 3840 stay, and the one at 5760 starts too late.
        return part->startTick <= last && int64_t{part->startTick} + part->length > from;
    });
}

void CKRelayoutPass::SelectGradeParts() {
    const int shown = owner->VisibleTrackCount(false);
    const uint32_t groups = owner->gradeMarkGroups;
    // Without a selection every measure stays, also one whose chords the join test refuses.
    if (groups == 0) return;
    // Bits 0 to 4 of the selection stand for mark groups A to E, and one match is enough: a value
    // of 5 accepts a measure with a group A or a group C mark.
    const auto carriesGroup = [groups](const CKScorePart* part) {
        const bool has[] = {part->HasMarkGroupA(), part->HasMarkGroupB(), part->HasMarkGroupC(),
                            part->HasMarkGroupD(), part->HasMarkGroupE()};
        for (int g = 0; g < 5; ++g)
            if ((groups & (1u << g)) != 0 && has[g]) return true;
        return false;
    };
    KeepVisibleParts([&](int v, const CKScorePart*) {
        for (int k = 0; k < shown; ++k) {
            const CKScoreTrack* track = owner->VisibleTrack(k);
            if (track == nullptr) continue;
            const CKScorePart* part = v < static_cast<int>(track->visibleParts.size()) ? track->GetVisiblePart(v)
                                                                                       : nullptr;
            // Every shown track has to carry a chosen group at this position; a track too short to
            // reach it rejects the measure for all. The part is joined with itself to ask whether
            // the test can handle its content at all.
            if (part == nullptr || !carriesGroup(part) || !canJoin(part, part, 0)) return false;
        }
        return true;
    });
}

// The first shown track decides for all, by position, so the tracks' lists stay aligned. Positions
// beyond the end of the first track's list are hidden in longer tracks.
void CKRelayoutPass::KeepVisibleParts(const std::function<bool(int, const CKScorePart*)>& keep) {
    const int shown = owner->VisibleTrackCount(false);
    const CKScoreTrack* first = owner->VisibleTrack(0);
    if (first == nullptr) return;
    // All answers are collected before any list changes, because a test such as the one in
    // SelectGradeParts reads the lists of the other tracks too.
    std::vector<bool> kept;
    for (int v = 0; v < static_cast<int>(first->visibleParts.size()); ++v)
        kept.push_back(keep(v, first->GetVisiblePart(v)));
    for (int k = 0; k < shown; ++k) {
        CKScoreTrack* track = owner->VisibleTrack(k);
        if (track == nullptr) continue;
        std::vector<int32_t> list;
        for (int v = 0; v < static_cast<int>(track->visibleParts.size()); ++v) {
            CKScorePart* part = track->parts[track->visibleParts[v]].get();
            const bool stays = v < static_cast<int>(kept.size()) && kept[v];
            part->visibleIndex = stays ? static_cast<int32_t>(list.size()) : -1;
            if (stays) list.push_back(track->visibleParts[v]);
        }
        track->visibleParts = std::move(list);
    }
}

// Drops only the recorded runs; lastRunLength and what a join already wrote into the parts stay as
// they are.
void CKRelayoutPass::ClearRepeatRuns() { repeatRuns.reset(); }

// Here a and b are part indexes, not positions in the visible list. Tracks without parts have no
// say, and if no track could be tested the answer is false, so an empty score does not pass as a
// match.
bool CKRelayoutPass::AllTracksJoin(int a, int b, int exact) const {
    const int shown = owner->VisibleTrackCount(false);
    bool tested = false;
    for (int k = 0; k < shown; ++k) {
        const CKScoreTrack* track = owner->VisibleTrack(k);
        if (track == nullptr || track->parts.empty()) continue;
        tested = true;
        if (!canJoin(track->GetPart(a), track->GetPart(b), exact)) return false;
    }
    return tested;
}

// Grows a run from the pair i and j, one measure at a time, while all shown tracks match, and
// stops before iEnd and jEnd. Both lists grow together, so they keep equal lengths.
void CKRelayoutPass::ExtendRepeatRun(std::vector<int32_t>* first, int i, int iEnd, std::vector<int32_t>* second,
                                     int j, int jEnd, int active, int firstStep) {
    if (owner == nullptr) return;
    const int shown = owner->VisibleTrackCount(false);
    while (i < iEnd && j < jEnd && active != 0) {
        if (shown == 0) break;
        int answer = -1;
        bool dropped = false;
        for (int k = 0; k < shown; ++k) {
            const CKScoreTrack* track = owner->VisibleTrack(k);
            if (track == nullptr) continue;
            const CKScorePart* p = track->GetPart(i);
            const CKScorePart* q = track->GetPart(j);
            // At the start of a run only, a pair in which either measure opens with notes that
            // have no lyric is skipped: from 10 and 20 the run starts at 11 and 21. Clearing
            // firstStep limits this to one skip, and the outer loop then checks the bounds again
            // for the moved indexes.
            if (firstStep && (HoldsNotesWithoutLyric(FirstLine(p)) || HoldsNotesWithoutLyric(FirstLine(q)))) {
                ++i;
                ++j;
                firstStep = 0;
                dropped = true;
                break;
            }
            // A failed exact test falls back to the looser one, so measures that differ only in
            // where they have lyrics can still extend the run.
            answer = canJoin(p, q, 1) ? 1 : canJoin(p, q, 0);
            if (answer == 0) break;
        }
        if (dropped) continue;
        // With no track tested the answer is still -1, which ends the run like a mismatch.
        if (answer != 1) break;
        first->push_back(i++);
        second->push_back(j++);
        firstStep = 0;
    }
    RecordRepeatRun(*first, *second);
}

// Takes a run only if it is longer than lastRunLength. The callers set that to 3 before a search,
// so a run needs at least 4 measures. This test also turns away the empty lists ExtendRepeatRun
// may pass, before first[0] is read.
void CKRelayoutPass::RecordRepeatRun(const std::vector<int32_t>& first, const std::vector<int32_t>& second) {
    const int n = static_cast<int>(first.size());
    if (static_cast<int>(second.size()) != n || n <= lastRunLength) return;
    if (!repeatRuns) repeatRuns = std::make_unique<std::vector<std::unique_ptr<RepeatRun>>>();
    auto& runs = *repeatRuns;
    // A run from the same first measure that is at least as long makes this one redundant.
    for (const auto& run : runs)
        if (run->firstStart == first[0] && run->partCount >= n) return;
    if (lastRunLength != 3 && !runs.empty()) runs.pop_back();
    auto run = std::make_unique<RepeatRun>();
    run->firstStart = first[0];
    run->partCount = n;
    run->secondStart = second[0];
    size_t at = 0;
    // Keeps the runs in order of their first measure: with starts 4 and 20, a run from 12 goes in
    // at index 1. FindVerseRepeats relies on this when it takes entry 0 as the earliest run.
    for (size_t k = runs.size(); k > 0; --k) {
        if (runs[k - 1]->firstStart < run->firstStart) {
            at = k;
            break;
        }
    }
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), std::move(run));
    // Raises the bar, so the rest of the same search records only longer runs and the first of
    // several equally long ones is kept.
    lastRunLength = n;
}

// Tests whether w measures from s are followed by the same w measures: for s = 10 and w = 8, 10 to
// 17 against 18 to 25. It returns 1 when enough of them match, even if RecordRepeatRun then finds
// the run already covered.
int CKRelayoutPass::FindRepeatInVerse(int s, int w) {
    if (owner == nullptr) return 0;
    const CKScoreTrack* track = owner->VisibleTrack(0);
    if (track == nullptr || track->parts.empty() || w <= 0) return 0;
    int p = s;
    // The first pair is left out when either measure's first note line has no lyric or the pair
    // does not match, so an upbeat does not spoil the comparison. JoinRecordedRuns can take that
    // measure in again later.
    const CKScoreNoteLine* a = FirstSoundingLine(track->GetPart(s));
    const CKScoreNoteLine* b = FirstSoundingLine(track->GetPart(s + w));
    if ((a != nullptr && a->hasLyric == 0) || (b != nullptr && b->hasLyric == 0) || !AllTracksJoin(s, s + w, 0))
        p = s + 1;
    std::vector<int32_t> first, second;
    bool failed = false;
    while (p < s + w) {
        first.push_back(p);
        second.push_back(p + w);
        if (!AllTracksJoin(p, p + w, 0)) {
            failed = true;
            break;
        }
        ++p;
    }
    // The size still counts the pair that failed. For w = 8 a mismatch at the sixth pair gives 6,
    // which passes and leaves 5 matching pairs; one at the fifth gives 5 and is refused.
    if (static_cast<int>(first.size()) <= w - 3) return 0;
    if (failed) {
        first.pop_back();
        second.pop_back();
    }
    lastRunLength = 3;
    RecordRepeatRun(first, second);
    return 1;
}

// Turns the verse entries into ranges of measures on the first rap track, compares each verse with
// the next, and looks for repeats inside a verse where that makes sense. The runs found are only
// recorded until JoinRepeatRuns at the end. Without a rap track or lude manager nothing happens,
// not even the filtering.
void CKRelayoutPass::FindVerseRepeats() {
    if (owner == nullptr || !owner->scoreData) return;
    ScoreData* song = owner->scoreData.get();
    CKMngLude* ludes = owner->GetLudeManager();
    const CKScoreTrack* rap = owner->FirstRapTrack();
    if (ludes == nullptr || rap == nullptr) return;
    struct Verse {
        int first;
        int last;
    };
    std::vector<Verse> verses;
    for (const auto& entry : ludes->entries) {
        if (entry->type < kFirstVerseType || entry->type > kLastVerseType) continue;
        const int startTick = song->tempoMap ? song->tempoMap->TimeToTick(entry->start) : -1;
        const int endTick = song->tempoMap ? song->tempoMap->TimeToTick(entry->end) : -1;
        int first = -1, last = -1;
        // The start is looked up one tick in, so that a verse beginning on a bar line does not
        // land in the measure before it.
        rap->GetPartAtTick(startTick + 1, &first, true);
        rap->GetPartAtTick(endTick, &last, true);
        if (first >= 0 && last >= 0) verses.push_back({first, last});
    }
    int adjacency = 1;
    bool firstPair = true;
    for (size_t k = 0; k + 1 < verses.size();) {
        int a0 = verses[k].first, a1 = verses[k].last;
        const int b0 = verses[k + 1].first, b1 = verses[k + 1].last;
        const int lenA = a1 - a0, lenB = b1 - b0;
        // When the second verse is at least twice as long as the first, say 32 measures after 16,
        // the first is searched for an 8-measure repeat of its own. On success the pair is not
        // compared, and the second verse goes on to be compared with the third.
        if (firstPair && lenB >= 2 * lenA && lenA >= kLongVerse && FindRepeatInVerse(a0, 8)) {
            firstPair = false;
            k += 1;
            continue;
        }
        if (std::abs(b0 - a1) < 2) adjacency = 0;
        // Both verses may name the same measure at their border; it is left to the second one, so
        // that a run does not use it on both sides.
        if (a1 == b0) --a1;
        lastRunLength = 3;
        // Every pair of starting measures is tried. As RecordRepeatRun wants each run longer than
        // the last, the longest match decides in the end.
        for (int i = a0; i < a1; ++i) {
            for (int j = b0; j < b1; ++j) {
                std::vector<int32_t> first, second;
                ExtendRepeatRun(&first, i, a1, &second, j, b1, 1, 1);
            }
        }
        // Measures of the first verse that lie before the earliest run may hold a repeat of their
        // own. Two blocks of w must fit there: a gap of 20 tries widths 8, 9 and 10, and the first
        // hit ends the search.
        if (firstPair && repeatRuns && !repeatRuns->empty()) {
            const int gap = (*repeatRuns)[0]->firstStart - a0;
            for (int w = 8; w <= 16 && gap >= 2 * w; ++w)
                if (FindRepeatInVerse(a0, w)) break;
        }
        firstPair = false;
        // A value above 3 means a run was recorded, and both verses are then done. Otherwise the
        // second verse becomes the first of the next pair.
        k += lastRunLength > 3 ? 2 : 1;
    }
    // The last resort, also reached by a song with a single verse, for which the loop above does
    // not run. The length limits of 16 and 32 leave room for two blocks of 8 or 16 measures.
    if ((!repeatRuns || repeatRuns->empty()) && !verses.empty()) {
        const int s0 = verses[0].first, s1 = verses[0].last;
        if (s1 - s0 >= kLongVerse) FindRepeatInVerse(s0, 8);
        if ((!repeatRuns || repeatRuns->empty()) && s1 - s0 >= 2 * kLongVerse) FindRepeatInVerse(s0, 16);
        adjacency = 0;
    }
    reserved = adjacency;
    JoinRepeatRuns();
}

// Joining has to come first, as it clears merged on the second passes and the filter then hides
// them. The filter and the grade selection run even when no run was recorded.
void CKRelayoutPass::JoinRepeatRuns() {
    if (owner == nullptr) return;
    if (repeatRuns) JoinRecordedRuns();
    KeepPartsOfEachTrack(owner, [](const CKScorePart* part) { return part->merged != 0; });
    // A grade selection still applies to the joined measures.
    SelectGradeParts();
    owner->VisibleTrack(0);
    owner->VisibleTrack(1);
}

// Tells whether measure p may stand for the one distance further on, in every shown track that has
// parts. The refusal of a negative p is what stops JoinRecordedRuns when it grows a block
// backwards from the first measure.
bool CKRelayoutPass::CanRepeatPart(int p, int distance) const {
    if (p < 0 || distance <= 0) return false;
    const int shown = owner->VisibleTrackCount(false);
    bool tested = false;
    for (int k = 0; k < shown; ++k) {
        const CKScoreTrack* track = owner->VisibleTrack(k);
        if (track == nullptr || track->parts.empty()) continue;
        if (p + distance >= static_cast<int>(track->parts.size())) return false;
        const CKScorePart* a = track->parts[p].get();
        const CKScorePart* b = track->parts[p + distance].get();
        // Both passes shown, and neither already part of another repeat.
        if (a->visibleIndex < 0 || b->visibleIndex < 0 || a->merged == 0 || b->merged == 0 ||
            a->repeatCount >= 0 || b->repeatCount >= 0)
            return false;
        tested = true;
        // Only the exact test counts here, unlike in ExtendRepeatRun, so a recorded run can still
        // shrink or fail when it is joined.
        if (!canJoin(a, b, 1)) return false;
    }
    return tested;
}

void CKRelayoutPass::JoinRecordedRuns() {
    const int shown = owner->VisibleTrackCount(false);
    for (const auto& run : *repeatRuns) {
        // A repeat sign stands for a block of measures played twice in a row: the second pass
        // starts right after the first one and matches it measure by measure. A run is grown
        // or cut to that block, and stays unjoined when no such block holds it.
        const int distance = run->secondStart - run->firstStart;
        if (distance <= 0) continue;
        int from = run->firstStart;
        // Both from and to are part indexes, to being exclusive. A run from 11 with its second
        // pass at 19 has distance 8: seven matching measures bring to to 18, the step back takes
        // in 10, and 10 to 17 is then a full block repeated by 18 to 25.
        int to = from;
        while (to < run->firstStart + run->partCount && to - from < distance && CanRepeatPart(to, distance)) ++to;
        if (to == from) continue;
        while (to - from < distance && CanRepeatPart(from - 1, distance)) --from;
        while (to - from < distance && CanRepeatPart(to, distance)) ++to;
        if (to - from != distance) continue;
        for (int k = 0; k < shown; ++k) {
            CKScoreTrack* track = owner->VisibleTrack(k);
            if (track == nullptr || track->parts.empty()) continue;
            for (int p = from; p < to; ++p) {
                CKScorePart* kept = track->parts[p].get();
                CKScorePart* second = track->parts[p + distance].get();
                // Holds the index of the second-pass measure, such as 18 for measure 10. Being 0
                // or more, it also tells CanRepeatPart that this measure is taken, so a later run
                // cannot claim it.
                kept->repeatCount = p + distance;
                kept->sameNotes = 1;
                kept->sameLyrics = track->CompareLyricRows(kept, second);
                kept->barFlags |= kRepeatedPass;
                if (p == from) kept->barFlags |= kRepeatStart;
                // With a distance of 1 the same measure gets both the start and the end flag.
                if (p + 1 == to) kept->barFlags |= kRepeatEnd;
                // This is what makes JoinRepeatRuns hide the second pass; the part itself stays in
                // the track, so part indexes remain valid for the runs still to come.
                second->merged = 0;
                track->AdjustNoteLinesForPrint(kept, second);
            }
        }
    }
}
