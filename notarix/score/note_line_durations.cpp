// Note-line lengths before the grid: lines of one voice stop overlapping, and drum lines take
// the lengths of their beat grid.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/line_tail.h"
#include "score/notation_units.h"

namespace {

constexpr int kTripletUnits[] = {20, 40, 80, 100};
constexpr int kTripletLengthUnits[] = {20, 40, 80};

template <size_t N>
bool Contains(const int (&list)[N], int value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Where a drum line lies: its measure, beat and position in beat units.
struct DrumLinePlace {
    const CKScorePart* part = nullptr;
    int beat = 1;
    int scale = 1;
    int64_t inBeat = 0;    // ticks from the beat start
    int units = 0;         // the same in beat units
    int64_t nextBeat = 0;  // start of the next beat, at most the measure end
    int64_t partEnd = 0;
};

DrumLinePlace PlaceOfDrumLine(const CKBaseTrack& track, const CKScoreNoteLine* line) {
    DrumLinePlace place;
    place.part = track.GetPart(track.MeasureOfTick(line->tick));
    if (place.part == nullptr) return place;
    place.beat = std::max(place.part->beatTicks, 1);
    place.scale = track.PartScale(place.part);
    const int64_t offset = int64_t{line->tick} - place.part->startTick;
    place.inBeat = ((offset % place.beat) + place.beat) % place.beat;
    place.units = track.TicksToBeatUnits(static_cast<int>(place.inBeat), place.scale);
    place.partEnd = int64_t{place.part->startTick} + place.part->length;
    const int64_t beatIndex = (offset - place.inBeat) / place.beat;
    place.nextBeat = std::min(place.part->startTick + (beatIndex + 1) * place.beat, place.partEnd);
    return place;
}

// A song whose last notes sound on past its last bar line (keys let go late) is written up
// to that bar line: the lines held past it end there.
void EndLinesAtLastBarline(CKBaseTrack& track) {
    const int end = notation::WrittenSongEnd(track);
    const ScoreData* song = track.GetScoreData();
    if (song == nullptr || end >= song->songEndTick) return;
    for (auto& lines : track.noteLines)
        for (auto& line : lines)
            if (line && line->tick < end && int64_t{line->tick} + line->duration > end) line->duration = end - line->tick;
}

}  // namespace

int CKBaseTrack::ClipNoteLineDurations() {
    EndLinesAtLastBarline(*this);
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        // Each line of the range but the list's last is seen once. A removal shrinks the range
        // and the list alike, so the count of lines to see is known up front; the lines beyond
        // the next one wait in the tail, so that a removal shifts one line, not the whole rest.
        const int first = LineRangeBegin(v);
        const int toSee = std::min(LineRangeEnd(v), static_cast<int>(lines.size()) - 1) - first;
        LineTail tail(lines);
        for (int seen = 0, k = first; seen < toSee; ++seen) {
            tail.KeepFirst(k + 2);
            CKScoreNoteLine* line = lines[k].get();
            const int nextTick = lines[k + 1]->tick;
            if (int64_t{line->tick} + line->duration > nextTick) line->duration = ClampToInt(int64_t{nextTick} - line->tick);
            if (line->duration < 1) {
                RemoveNoteLine(v, k);
                AdjustLineRange(v, -1);
                continue;
            }
            ++k;
        }
    }
    return 0;
}

int CKBaseTrack::NormalizeDrumDurations() {
    auto inDrumLayout = [](const DrumLinePlace& place) {
        return place.part != nullptr && place.part->HasOptionBit3();
    };
    const bool hymnVoice = IsHymnVoice();
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        const int count = static_cast<int>(lines.size());
        std::vector<DrumLinePlace> places(count);
        for (int i = 0; i < count; ++i) places[i] = PlaceOfDrumLine(*this, lines[i].get());
        for (int i = 0; i < count; ++i) {
            if (inDrumLayout(places[i])) continue;
            CKScoreNoteLine* line = lines[i].get();
            int longest = 0;
            for (int e = 0; e < line->GetNoteCount(); ++e) {
                const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
                if (note == nullptr) continue;
                longest = std::max(longest, note->duration);
                if (note->lyricLink != 0 && !hymnVoice) line->hasLyric = 1;
            }
            line->duration = longest;
        }
        for (int i = 0; i + 1 < count; ++i) {
            if (inDrumLayout(places[i])) continue;
            CKScoreNoteLine* line = lines[i].get();
            if (int64_t{line->tick} + line->duration > lines[i + 1]->tick)
                line->duration = ClampToInt(int64_t{lines[i + 1]->tick} - line->tick);
        }
        for (int i = 0; i < count; ++i) {
            const DrumLinePlace& place = places[i];
            if (!inDrumLayout(place)) continue;
            CKScoreNoteLine* line = lines[i].get();
            const int s = place.scale;
            line->hasLyric = 0;
            int64_t duration = i + 1 < count ? int64_t{lines[i + 1]->tick} - line->tick : place.partEnd - line->tick;
            duration = std::min<int64_t>(duration, place.beat);
            if (place.nextBeat - line->tick < duration &&
                (duration != BeatUnitsToTicks(80, s) || place.nextBeat == place.partEnd))
                duration = place.nextBeat - line->tick;
            if (duration == BeatUnitsToTicks(75, s) || duration == BeatUnitsToTicks(105, s))
                duration -= BeatUnitsToTicks(15, s);
            bool tripletLength = false;
            for (int units : kTripletLengthUnits) tripletLength |= duration == BeatUnitsToTicks(units, s);
            if (Contains(kTripletUnits, place.units) && !tripletLength)
                duration = place.inBeat < place.beat / 2 ? place.beat / 2 - place.inBeat : place.beat - place.inBeat;
            line->duration = ClampToInt(duration);
        }
        for (int i = 0; i < count; ++i) {
            const DrumLinePlace& place = places[i];
            if (!inDrumLayout(place)) continue;
            CKScoreNoteLine* line = lines[i].get();
            const int triplet = BeatUnitsToTicks(80, place.scale);
            if (line->duration == triplet && place.units == 0 && i + 2 < count && places[i + 2].part == place.part &&
                lines[i + 1]->tick == int64_t{line->tick} + triplet &&
                lines[i + 2]->tick == int64_t{line->tick} + 2 * int64_t{triplet}) {
                i += 2;
                continue;
            }
            line->duration = ClampToInt(std::min<int64_t>(line->duration, place.nextBeat - line->tick));
        }
        for (int i = 0; i + 1 < count; ++i) {
            const DrumLinePlace& first = places[i];
            const DrumLinePlace& second = places[i + 1];
            if (!inDrumLayout(first) || second.part != first.part) continue;
            CKScoreNoteLine* line = lines[i].get();
            const CKScoreNoteLine* next = lines[i + 1].get();
            if (first.nextBeat != second.nextBeat || line->duration == next->duration) continue;
            const int half = first.beat / 2;
            if (!(first.inBeat < half && half < second.inBeat)) continue;
            if (Contains(kTripletUnits, first.units) || !Contains(kTripletUnits, second.units)) continue;
            if (line->duration == BeatUnitsToTicks(80, first.scale) && next->duration == BeatUnitsToTicks(40, first.scale))
                continue;
            line->duration = ClampToInt(half - first.inBeat);
        }
    }
    return 0;
}
