// Score stage: small measure and line helpers shared by the rest, tuplet, beam and stem stages.
#include "score/notation_units.h"

#include <algorithm>

#include "midi/score_data.h"

namespace notation {

bool IsDrumLayoutPart(const CKBaseTrack& track, const CKScorePart& part) {
    return track.IsDrumKit() && part.HasOptionBit3();
}

// timeSig holds the denominator first: 3/4 is stored as 4, 3.
bool IsMeter(const CKScorePart& part, int numerator, int denominator) {
    return part.timeSig[1] == numerator && part.timeSig[0] == denominator;
}

// Both lines must start inside the part, since integer division would round a small negative
// offset to beat 0.
bool SameBeatInPart(const CKScorePart& part, const CKScoreNoteLine& a, const CKScoreNoteLine& b) {
    const int beat = CKBaseTrack::GetBeatLength(&part);
    const int offsetA = a.tick - part.startTick;
    const int offsetB = b.tick - part.startTick;
    if (offsetA / beat == offsetB / beat) return true;
    const bool pairs = part.timeSig[0] == 4 && (part.timeSig[1] == 2 || part.timeSig[1] == 4);
    // With a beat of 480 in 4/4, offsets 960 and 1440 share the second pair, while 480 and 960 lie
    // in different pairs.
    return pairs && offsetA / (2 * beat) == offsetB / (2 * beat);
}

CKScorePart* PartAt(const CKBaseTrack& track, int tick, int* index) {
    return track.GetPartAtTick(tick, index, true);
}

int WrittenSongEnd(const CKBaseTrack& track) {
    const ScoreData* song = track.GetScoreData();
    const int songEnd = song != nullptr ? song->songEndTick : 0;
    if (track.parts.empty() || !track.parts.back()) return songEnd;
    const CKScorePart& last = *track.parts.back();
    // Added in 64 bits so that a late start plus a length cannot overflow. A last part from 7680
    // with length 1920 ends at 9600, which wins over a song end of 10000.
    return static_cast<int>(std::min<int64_t>(int64_t{last.startTick} + last.length, songEnd));
}

void PartLines(const CKBaseTrack& track, const CKScorePart& part, int v, int* first, int* end) {
    // Clamping end to at least first means an outdated index gives a short or empty range, never a
    // reversed one.
    const int size = static_cast<int>(track.noteLines[v].size());
    *first = std::clamp(part.firstLine[v], 0, size);
    *end = std::clamp(part.firstLine[v] + part.lineCount[v], *first, size);
}

int AssignValue(const CKBaseTrack& track, CKScoreNoteLine* line, int* valueTicks) {
    const ScoreData* song = track.GetScoreData();
    int ticks = line->duration;
    // A negative result is stored as 0, which is also a regular code, so callers cannot tell a
    // failure from it. Without a song, valueTicks receives the line's own duration.
    const int code = song != nullptr ? std::max(AssignNoteValue(*song, line, &ticks), 0) : 0;
    line->valueCode = static_cast<uint16_t>(code);
    if (valueTicks != nullptr) *valueTicks = ticks;
    return code;
}

// Cutting a line of 960 at 240 leaves 240 in the list and returns a piece of 720 that starts 240
// later. The caller owns the piece and must insert it.
std::unique_ptr<CKScoreNoteLine> CutLine(CKBaseTrack& track, int v, int i, int offset) {
    CKScoreNoteLine* line = track.GetNoteLine(i, v);
    if (line == nullptr || offset < 1 || line->duration <= offset) return nullptr;
    std::unique_ptr<CKScoreNoteLine> piece(track.CloneNoteLine(v, i));
    piece->tick = line->tick + offset;
    piece->duration = line->duration - offset;
    line->duration = offset;
    // The syllable stays with the first piece, so it is not placed twice.
    piece->hasLyric = 0;
    if (!line->IsRest()) CKBaseTrack::LinkTiePieces(line, piece.get());
    return piece;
}

CKScoreNoteLine* PendingLines::Add(int before, std::unique_ptr<CKScoreNoteLine> line) {
    // Taken before the move. The pointer stays valid through ApplyTo, which moves ownership but
    // not the line itself.
    CKScoreNoteLine* added = line.get();
    pending_.emplace_back(before, std::move(line));
    return added;
}

// Indexes refer to the list before any insertion: A B C with X and Y before 1 and Z before 3
// becomes A X Y B C Z. An index must not exceed the list's size, as pending_.clear() deletes lines
// that were not merged.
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
    lines = std::move(merged);
    pending_.clear();
}

// Later lines move down, so indexes taken earlier no longer fit.
void DropReleasedLines(std::vector<std::unique_ptr<CKScoreNoteLine>>& lines) {
    lines.erase(std::remove(lines.begin(), lines.end(), nullptr), lines.end());
}

int BeamCount(int valueCode) {
    if (valueCode <= 0) return 3;
    if (valueCode <= 2) return 2;
    if (valueCode <= 5) return 1;
    return 0;
}

namespace {
constexpr int kMiddleLine = 6;
constexpr int kStemUp = 1;
constexpr int kStemDown = 2;
}  // namespace

void StemNotes::Add(int position) {
    // The first note sets both extremes; the initial zeros are not positions and would distort the
    // minimum.
    lowest_ = count_ == 0 ? position : std::min(lowest_, position);
    highest_ = count_ == 0 ? position : std::max(highest_, position);
    ++count_;
    if (position < kMiddleLine) ++below_;
    if (position > kMiddleLine) ++above_;
}

// Positions 4 and 9 lie 2 below and 3 above the middle, so the stem goes down. Positions 4, 5 and
// 8 tie at 2, and two notes below against one above turn it up. Check Empty() first, since without
// notes the extremes read 0.
int StemNotes::Direction() const {
    const int farAbove = highest_ - kMiddleLine;
    const int farBelow = kMiddleLine - lowest_;
    if (farAbove != farBelow) return farAbove > farBelow ? kStemDown : kStemUp;
    return below_ > above_ ? kStemUp : kStemDown;
}

}  // namespace notation
