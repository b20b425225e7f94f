// A performed track's notes placed on the grid while its notation is built.
#include "score/performed_notes_on_grid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/performed_timing.h"
#include "score/score_note.h"
#include "score/sound_together.h"

namespace {

int64_t Nearest(int64_t offset, int64_t step) { return (offset + step / 2) / step * step; }

struct Origin {
    int64_t start = 0;  // the measure's first tick
    int64_t length = 0;
};

Origin MeasureOf(const CKBaseTrack& track, int32_t tick) {
    const CKScorePart* part = track.GetPartAtTick(tick, nullptr, true);
    if (part == nullptr) return {0, INT32_MAX};
    return {part->startTick, std::max(part->length, 1)};
}

// Notes struck together: a chord, rolled or not.
struct Strike {
    int64_t performed = 0;  // its first note's start
    const CKScoreNote* first = nullptr;
    Origin measure;
    int64_t sixteenth = 0;  // its start on the 16th grid, from the measure's start
    int64_t triplet = 0;    // and on the 16th-triplet grid
    int64_t start = 0;      // its start on the grid chosen
    int64_t step = 0;       // the step of that grid
    bool triplets = false;  // whether that grid is the 16th-triplet one
};

// How far a beat's strikes lie from a grid once a shift common to them all is taken out: the span
// of their misses.
int64_t ShiftFreeSpread(const std::vector<int64_t>& misses) {
    if (misses.empty()) return 0;
    const auto [least, most] = std::minmax_element(misses.begin(), misses.end());
    return *most - *least;
}

// The spans in which the sustain pedal is held down, in the song's ticks, in order.
std::vector<std::pair<int64_t, int64_t>> PedalDown(const CKBaseTrack& track) {
    std::vector<std::pair<int64_t, int64_t>> spans;
    bool down = false;
    for (const SustainPedalChange& change : track.sustainPedal) {
        if (change.Down() == down) continue;
        if (!down) spans.emplace_back(change.tick, INT64_MAX);
        else spans.back().second = change.tick;
        down = !down;
    }
    return spans;
}

// How long the pedal is held down from one tick up to another.
int64_t PedalDownWithin(const std::vector<std::pair<int64_t, int64_t>>& spans, int64_t from, int64_t to) {
    int64_t down = 0;
    auto span = std::upper_bound(spans.begin(), spans.end(), std::make_pair(from, INT64_MAX));
    if (span != spans.begin()) --span;
    for (; span != spans.end() && span->first < to; ++span) down += std::max<int64_t>(0, std::min(span->second, to) - std::max(span->first, from));
    return down;
}

// Where the pedal, held down at a tick, is let go (INT64_MAX: never); the tick itself when it is
// up then.
int64_t PedalReleaseAfter(const std::vector<std::pair<int64_t, int64_t>>& spans, int64_t tick) {
    const auto span = std::upper_bound(spans.begin(), spans.end(), std::make_pair(tick, INT64_MAX));
    if (span == spans.begin() || (span - 1)->second <= tick) return tick;
    return (span - 1)->second;
}

// Whether the pedal holds a key let go at end on to the next strike: down for most of the time
// between, whatever it does around that strike.
bool HeldByPedal(const std::vector<std::pair<int64_t, int64_t>>& spans, int64_t end, int64_t next) {
    return 2 * PedalDownWithin(spans, end, next) > next - end;
}

// The misses of a beat's strikes from the 16th grid and from the 16th-triplet grid.
struct BeatMisses {
    std::vector<int64_t> sixteenth, triplet;
};

}  // namespace

PerformedNotesOnGrid::PerformedNotesOnGrid(CKBaseTrack& track) : track_(track) {
    const int32_t quarter = track.TicksPerQuarter();
    if (track.IsDrumKit() || quarter < 4 || track.notes.empty()) return;
    std::vector<int32_t> starts;
    for (const auto& note : track.notes)
        if (note) starts.push_back(note->tick);
    if (!IsScatteredPerformedTiming(starts, quarter)) return;

    const int64_t sixteenth = quarter / 4;
    // The strikes: a note at most a dotted 32nd after a strike's first note, sounding with it,
    // joins it; one a 16th after it is the next strike.
    const int64_t together = sixteenth * 3 / 4;
    std::vector<Strike> strikes;
    std::vector<size_t> strikeOf;
    // A note that sounds nothing (ends where it starts) keeps its place and takes no value.
    const auto placed = [](const auto& note) { return note && note->duration > 0; };
    for (const auto& note : track.notes) {
        if (!placed(note)) continue;
        const CKScoreNote* first = strikes.empty() ? nullptr : strikes.back().first;
        const bool joins = first != nullptr && note->tick - strikes.back().performed <= together &&
                           SoundTogether(first->tick, int64_t{first->tick} + first->duration, note->tick,
                                         int64_t{note->tick} + note->duration);
        if (!joins) {
            Strike s;
            s.performed = note->tick;
            s.first = note.get();
            strikes.push_back(s);
        }
        strikeOf.push_back(strikes.size() - 1);
    }
    if (strikes.empty()) return;
    // Per beat (measure start, quarter): how far the strikes lie from each grid.
    std::map<std::pair<int64_t, int64_t>, BeatMisses> misses;
    const auto beatOf = [&](const Strike& s) {
        return std::make_pair(s.measure.start, std::min(s.sixteenth, s.measure.length - 1) / quarter);
    };
    std::vector<int64_t> offGrid;  // each strike's distance from the 16th grid
    for (Strike& s : strikes) {
        s.measure = MeasureOf(track, static_cast<int32_t>(s.performed));
        // A strike nearest the next bar line belongs to the next measure's first beat.
        if (Nearest(s.performed - s.measure.start, sixteenth) >= s.measure.length) {
            const Origin next = MeasureOf(track, static_cast<int32_t>(std::min<int64_t>(s.measure.start + s.measure.length, INT32_MAX)));
            if (next.start == s.measure.start + s.measure.length) s.measure = next;
        }
        const int64_t offset = s.performed - s.measure.start;
        s.sixteenth = std::clamp<int64_t>(Nearest(offset, sixteenth), 0, s.measure.length);
        s.triplet = std::clamp<int64_t>(NearestSixteenthTriplet(offset, quarter), 0, s.measure.length);
        auto& miss = misses[beatOf(s)];
        miss.sixteenth.push_back(offset - s.sixteenth);
        miss.triplet.push_back(offset - s.triplet);
        offGrid.push_back(std::llabs(offset - s.sixteenth));
    }
    // The playing's own spread: four times the median distance of its strikes from the 16th grid,
    // at least a third of a 16th and at most half of one.
    std::nth_element(offGrid.begin(), offGrid.begin() + static_cast<std::ptrdiff_t>(offGrid.size() / 2), offGrid.end());
    const int64_t spread = std::clamp<int64_t>(4 * offGrid[offGrid.size() / 2], sixteenth / 3, sixteenth / 2);
    // A beat is written in triplets only when its strikes lie further apart on the 16th grid than
    // the playing spreads and at least twice as far as on the triplet grid.
    const auto inTriplets = [&](const BeatMisses& miss) {
        const int64_t onSixteenths = ShiftFreeSpread(miss.sixteenth);
        return onSixteenths > spread && 2 * ShiftFreeSpread(miss.triplet) < onSixteenths;
    };
    // Where a note may end: a strike or a bar line.
    std::vector<int64_t> stops;
    for (Strike& s : strikes) {
        s.triplets = inTriplets(misses[beatOf(s)]);
        s.start = s.measure.start + (s.triplets ? s.triplet : s.sixteenth);
        s.step = s.triplets ? std::max(quarter / 6, 1) : sixteenth;
        stops.push_back(s.start);
    }
    // The strikes in order of their start on the grid: where a note held into the next one ends.
    std::vector<const Strike*> struck;
    for (const Strike& s : strikes) struck.push_back(&s);
    std::stable_sort(struck.begin(), struck.end(), [](const Strike* a, const Strike* b) { return a->start < b->start; });
    const auto pedal = PedalDown(track);
    std::vector<int64_t> barLines;
    for (const auto& part : track.parts) barLines.push_back(int64_t{part->startTick} + part->length);
    std::sort(barLines.begin(), barLines.end());
    stops.insert(stops.end(), barLines.begin(), barLines.end());
    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());

    size_t k = 0;
    for (const auto& note : track.notes) {
        if (!placed(note)) continue;
        const Strike& strike = strikes[strikeOf[k++]];
        const int64_t start = strike.start;
        const auto next = std::upper_bound(struck.begin(), struck.end(), start,
                                           [](int64_t tick, const Strike* s) { return tick < s->start; });
        // The hand's last keys, let go under the pedal, sound until it is let go, or to the last
        // bar line when it never is.
        int64_t end = int64_t{note->tick} + note->duration;
        if (next == struck.end() && !barLines.empty()) end = std::max(end, std::min(PedalReleaseAfter(pedal, end), barLines.back()));
        // Released before the hand strikes again while the pedal holds it on to that strike: it
        // sounds to there. Held past a stop by at most a third of its length before it, when that
        // is less than half a grid step or the stop is a bar line (a chord held on into a bar's
        // rest), or into the hand's next strike by less than half the way to it and less than it
        // lacks of the stop after (legato), or most of the way to a stop (two thirds or more): it
        // ends there. Else on its grid.
        int64_t written = -1;
        const int64_t nextPerformed = next != struck.end() ? (*next)->performed : INT64_MAX;
        if (end < nextPerformed && nextPerformed != INT64_MAX && HeldByPedal(pedal, end, nextPerformed))
            written = (*next)->start;
        const auto after = std::lower_bound(stops.begin(), stops.end(), std::max(end, start + 1));
        if (written < 0 && after != stops.begin() && *(after - 1) > start) {
            const int64_t before = *(after - 1);
            const bool barLine = std::binary_search(barLines.begin(), barLines.end(), before);
            if (((end - before) * 2 < strike.step || barLine) && (end - before) * 3 <= before - start) written = before;
        }
        if (written < 0 && end > nextPerformed && (end - nextPerformed) * 2 < nextPerformed - note->tick &&
            (after == stops.end() || end - nextPerformed < *after - end))
            written = (*next)->start;
        if (written < 0 && after != stops.end() && (*after - end) * 3 <= *after - start) written = *after;
        const auto onGrid = [&](int64_t tick) {
            const int64_t offset = tick - strike.measure.start;
            return strike.measure.start + (strike.triplets ? NearestSixteenthTriplet(offset, quarter) : Nearest(offset, strike.step));
        };
        if (written < 0) written = onGrid(end);
        written = std::max({written, onGrid(start + strike.step), start + 1});
        performed_[note.get()] = {note->tick, note->duration};
        note->tick = static_cast<int32_t>(std::min<int64_t>(start, INT32_MAX));
        note->duration = static_cast<int32_t>(std::min<int64_t>(written - start, INT32_MAX - note->tick));
    }
    // Keys let go before the last bar line leave silence to it, not to their performed end.
    ScoreData* song = track.GetScoreData();
    const CKScorePart* last = track.parts.empty() ? nullptr : track.parts.back().get();
    if (song != nullptr && last != nullptr && song->songEndTick > last->startTick &&
        int64_t{song->songEndTick} < int64_t{last->startTick} + last->length) {
        songEnd_ = song->songEndTick;
        song->songEndTick = static_cast<int32_t>(int64_t{last->startTick} + last->length);
    }
}

PerformedNotesOnGrid::~PerformedNotesOnGrid() {
    if (ScoreData* song = track_.GetScoreData(); song != nullptr && songEnd_ >= 0) song->songEndTick = songEnd_;
    if (performed_.empty()) return;
    for (const auto& note : track_.notes) {
        if (!note) continue;
        const auto it = performed_.find(note.get());
        if (it == performed_.end()) continue;
        note->tick = it->second.tick;
        note->duration = it->second.duration;
    }
}
