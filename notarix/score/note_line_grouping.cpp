// Grouping a track's notes into note lines: chords of notes that start together, the drum
// branch with its two stem directions and beat grid, and the edit track's range.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/line_tail.h"

namespace {

// Notes whose starts lie this close to a line's first note join its chord (at 120 per quarter).
constexpr int kChordTicksAt120 = 4;
// Beyond this many lines in one beat of a drum measure, lines off the 32nd grid are dropped.
constexpr int kCrowdedBeatLines = 8;
constexpr int kDrumGridTicksAt120 = 15;
constexpr int kLastGridUnits = 15;

bool IsTripletPosition(int p) { return p == 20 || p == 40 || p == 80 || p == 100; }
bool IsStraightPosition(int p) { return p == 15 || p == 30 || p == 45; }
bool IsLateStraightPosition(int p) { return p == 75 || p == 90 || p == 105; }
// A straight position pulled back onto the triplet grid.
int PulledPosition(int p) {
    switch (p) {
        case 15: return 0;
        case 30: return 20;
        case 45: return 40;
        case 75: return 60;
        case 90: return 80;
        case 105: return 100;
        default: return p;
    }
}

class NoteLineGrouper {
public:
    explicit NoteLineGrouper(CKBaseTrack& track)
        : track_(track), threshold_(kChordTicksAt120 * track.TicksPerQuarter() / 120) {}

    // A note of a normal track or a plain measure: joins the current line or starts one. A note
    // that sounds nothing (it ends where it starts) gets a line of its own, which no value keeps,
    // and the chord goes on past it.
    void AddChordNote(int noteIndex, int tick, int insertAt) {
        const CKScoreNote* note = track_.GetNote(noteIndex);
        if (note != nullptr && note->duration <= 0) {
            if (insertAt < 0) insertAt = InOrder(0, tick);
            track_.CreateNoteLine(tick, noteIndex, 0, insertAt);
            return;
        }
        if (current_ != nullptr && std::abs(int64_t{tick} - last_) <= threshold_) {
            joining_.push_back(noteIndex);
            return;
        }
        Flush();
        if (insertAt < 0) insertAt = InOrder(0, tick);
        current_ = track_.CreateNoteLine(tick, noteIndex, 0, insertAt);
        currentVoice_ = 0;
        second_ = nullptr;
        last_ = tick;
    }

    // A note of a drum-layout measure at its snapped tick.
    void AddDrumNote(int noteIndex, int tick) {
        Flush();
        const CKScoreNote* note = track_.GetNote(noteIndex);
        const int noteVoice = note->stemDir == 1 ? 0 : 1;
        if (current_ == nullptr || std::abs(int64_t{tick} - last_) > threshold_) {
            current_ = track_.CreateNoteLine(tick, noteIndex, noteVoice, InOrder(noteVoice, tick));
            currentVoice_ = noteVoice;
            last_ = tick;
            second_ = nullptr;
            return;
        }
        if (current_->stemDir != note->stemDir && second_ == nullptr) {
            second_ = track_.CreateNoteLine(tick, noteIndex, noteVoice, InOrder(noteVoice, tick));
            secondVoice_ = noteVoice;
            return;
        }
        const bool toSecond = second_ != nullptr && second_->stemDir == note->stemDir;
        CKScoreNoteLine* line = toSecond ? second_ : current_;
        const int voice = toSecond ? secondVoice_ : currentVoice_;
        if (track_.CanJoinDrumLine(line, note)) track_.AddNoteToLine(line, noteIndex, voice);
    }

    // Adds the notes waiting to join the current chord line in one step: a huge chord costs
    // one sort and one stem update instead of one per note.
    void Flush() {
        if (current_ != nullptr && !joining_.empty()) track_.AddNotesToLine(current_, joining_, currentVoice_);
        joining_.clear();
    }

private:
    // A snapped drum tick can lie before a line already made: keep the list in tick order.
    int InOrder(int voice, int tick) const {
        return track_.TickOrderPosition(voice, tick, 0, static_cast<int>(track_.noteLines[voice].size()));
    }

    CKBaseTrack& track_;
    const int threshold_;
    CKScoreNoteLine* current_ = nullptr;
    CKScoreNoteLine* second_ = nullptr;
    int currentVoice_ = 0;
    int secondVoice_ = 1;
    int64_t last_ = 0;
    std::vector<int> joining_;
};

}  // namespace

int CKBaseTrack::GroupNoteLines() {
    noteLines[0].clear();
    noteLines[1].clear();
    NoteLineGrouper grouper(*this);
    if (!IsDrumKit()) {
        for (int i = 0; i < static_cast<int>(notes.size()); ++i)
            if (notes[i]) grouper.AddChordNote(i, notes[i]->tick, -1);
        grouper.Flush();
        return 0;
    }
    for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
        const CKScoreNote* note = notes[i].get();
        if (note == nullptr) continue;
        const CKScorePart* part = GetPart(MeasureOfTick(note->tick));
        if (part == nullptr || !part->HasOptionBit3()) {
            grouper.AddChordNote(i, note->tick, -1);
            continue;
        }
        const int scale = PartScale(part);
        int tick = SnapTickToBeatGrid(note->tick, part->startTick, part->beatTicks, scale);
        const int64_t partEnd = int64_t{part->startTick} + part->length;
        if (part == parts.back().get() && tick >= partEnd)
            tick = static_cast<int>(partEnd - BeatUnitsToTicks(kLastGridUnits, scale));
        grouper.AddDrumNote(i, tick);
    }
    grouper.Flush();
    IndexNoteLinesByPart();
    DropCrowdedDrumLines();
    PullDrumLinesToTriplets();
    MergeEqualTickLines();
    return 0;
}

void CKBaseTrack::DropCrowdedDrumLines() {
    const int grid = std::max(kDrumGridTicksAt120 * TicksPerQuarter() / 120, 1);
    // Lines after the part's lines wait aside, so that a removal shifts only its own part;
    // the one line after the part stays for the tie mending on removal.
    LineTail tails[2] = {LineTail(noteLines[0]), LineTail(noteLines[1])};
    for (int p = static_cast<int>(parts.size()) - 1; p >= 0; --p) {
        CKScorePart* part = parts[p].get();
        if (!part->HasOptionBit3()) continue;
        const int beatTicks = std::max(part->beatTicks, 1);
        for (int v = 0; v < 2; ++v) {
            if (part->lineCount[v] <= kCrowdedBeatLines) continue;
            tails[v].KeepFirst(part->firstLine[v] + part->lineCount[v] + 1);
            auto inBeat = [&](int i, int b) {
                return (int64_t{noteLines[v][i]->tick} - part->startTick) / beatTicks + 1 == b;
            };
            for (int b = std::max<int>(part->timeSig[1], 1); b >= 1; --b) {
                const int first = part->firstLine[v];
                const int end = std::min<int>(first + part->lineCount[v], static_cast<int>(noteLines[v].size()));
                int count = 0;
                for (int i = first; i < end; ++i) count += inBeat(i, b) ? 1 : 0;
                if (count <= kCrowdedBeatLines) continue;
                for (int i = end - 1; i >= first; --i) {
                    const int64_t offset = (int64_t{noteLines[v][i]->tick} - part->startTick) % beatTicks;
                    if (!inBeat(i, b) || offset % grid == 0) continue;
                    RemoveNoteLine(v, i);
                    --part->lineCount[v];
                }
            }
        }
    }
}

void CKBaseTrack::PullDrumLinesToTriplets() {
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        for (int k = static_cast<int>(lines.size()) - 1; k >= 1; --k) {
            const int partIndex = MeasureOfTick(lines[k]->tick + 1);
            const CKScorePart* part = GetPart(partIndex);
            if (part == nullptr || !part->HasOptionBit3() || MeasureOfTick(lines[k - 1]->tick + 1) != partIndex)
                continue;
            const int beatTicks = std::max(part->beatTicks, 1);
            const int scale = PartScale(part);
            const int64_t offK = int64_t{lines[k]->tick} - part->startTick;
            const int64_t offPrev = int64_t{lines[k - 1]->tick} - part->startTick;
            if (offK < 0 || offPrev < 0 || offK / beatTicks != offPrev / beatTicks) continue;
            const int64_t beatStart = part->startTick + offK / beatTicks * beatTicks;
            const int pk = TicksToBeatUnits(static_cast<int>(offK % beatTicks), scale);
            const int pp = TicksToBeatUnits(static_cast<int>(offPrev % beatTicks), scale);
            CKScoreNoteLine* moved = nullptr;
            int to = 0;
            if (!IsTripletPosition(pk)) {
                if (((pp == 20 || pp == 40) && IsStraightPosition(pk)) ||
                    ((pp == 80 || pp == 100) && IsLateStraightPosition(pk))) {
                    moved = lines[k].get();
                    to = PulledPosition(pk);
                }
            } else if ((pk < 60 && IsStraightPosition(pp)) || (pk >= 60 && IsLateStraightPosition(pp))) {
                moved = lines[k - 1].get();
                to = PulledPosition(pp);
            }
            if (moved != nullptr) moved->tick = static_cast<int>(beatStart + BeatUnitsToTicks(to, scale));
        }
    }
}

void CKBaseTrack::MergeEqualTickLines() {
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        // Scanned backwards: lines beyond the next one wait in the tail instead of shifting.
        LineTail tail(lines);
        for (int k = static_cast<int>(lines.size()) - 1; k >= 1; --k) {
            CKScoreNoteLine* prev = lines[k - 1].get();
            CKScoreNoteLine* line = lines[k].get();
            if (prev->tick != line->tick) continue;
            std::vector<int> moved;
            for (int e = 0; e < line->GetNoteCount(); ++e) moved.push_back(line->GetNoteIndex(e));
            AddNotesToLine(prev, moved, v);
            tail.HoldFrom(k + 2);
            RemoveNoteLine(v, k);
        }
    }
}

int CKBaseTrack::GroupEditNoteLines() {
    if (IsDrumKit() || parts.empty()) return 0;
    const int start = std::clamp(visibleStart, 0, static_cast<int>(parts.size()) - 1);
    const int64_t rangeStart = parts[start]->startTick;
    int64_t rangeEnd = INT64_MAX;
    if (visibleEnd >= 0) {
        const CKScorePart* last = GetPart(visibleEnd);
        rangeEnd = int64_t{last->startTick} + last->length;
    }
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        const auto from = std::find_if(lines.begin(), lines.end(),
                                       [&](const auto& line) { return line->tick >= rangeStart; });
        const auto to = std::find_if(from, lines.end(), [&](const auto& line) { return line->tick >= rangeEnd; });
        firstVisibleLine[v] = static_cast<int32_t>(from - lines.begin());
        lines.erase(from, to);
        if (visibleEnd >= 0) visibleLineCount[v] = 0;
    }
    NoteLineGrouper grouper(*this);
    for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
        const CKScoreNote* note = notes[i].get();
        if (note == nullptr) continue;
        if (note->tick >= rangeEnd) break;
        if (int64_t{note->tick} + note->duration <= rangeStart) continue;
        const int insertAt = visibleLineCount[0] >= 0 ? firstVisibleLine[0] + visibleLineCount[0] : -1;
        const size_t before = noteLines[0].size();
        grouper.AddChordNote(i, note->tick, insertAt);
        if (noteLines[0].size() > before) AdjustLineRange(0, 1);
    }
    grouper.Flush();
    return 0;
}
