// A performed track's notes placed on the grid while its notation is built.
#include "score/performed_notes_on_grid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/performed_timing.h"
#include "score/score_event.h"
#include "score/score_marks.h"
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

// The grid of a beat's strikes.
enum class BeatGrid { kSixteenths, kSixteenthTriplets, kEighthTriplets };

// Notes struck together: a chord, rolled or not.
struct Strike {
    int64_t performed = 0;  // its first note's start
    const CKScoreNote* first = nullptr;
    Origin measure;
    int64_t sixteenth = 0;  // its start on the 16th grid, from the measure's start
    int64_t start = 0;      // its start on the grid chosen
    BeatGrid grid = BeatGrid::kSixteenths;  // the grid of its beat
    int64_t step = 0;       // the step of that grid
    bool ownHand = false;   // whether it holds a key of the staff's own hand, not only keys crossed over to it
};

// Whether a note comes within a roll's reach of another: a dotted 32nd after it, or 80 ms when
// that is longer.
class RollReach {
public:
    RollReach(const CKBaseTrack& track, int64_t sixteenth) : song_(track.GetScoreData()), dotted32nd_(sixteenth * 3 / 4) {}
    bool Within(int64_t from, int64_t to) const {
        if (to - from <= dotted32nd_) return true;
        return song_ != nullptr && to <= INT32_MAX && from >= 0 &&
               int64_t{song_->TickToTimePastEnd(static_cast<int32_t>(to))} - song_->TickToTimePastEnd(static_cast<int32_t>(from)) <= kRollMs;
    }
    int64_t Ticks() const { return dotted32nd_; }

private:
    static constexpr int64_t kRollMs = 80;
    const ScoreData* song_;
    int64_t dotted32nd_;
};

// How late the left hand strikes against the right: the median of the distances from its strikes
// to the right hand's nearest, over the strikes within a dotted 32nd of one; 0 with fewer than
// kLeastPairs of them.
int64_t LeftHandLateness(const std::vector<int64_t>& left, const std::vector<int64_t>& right, int64_t together) {
    constexpr size_t kLeastPairs = 8;
    std::vector<int64_t> late;
    for (const int64_t start : left) {
        const auto after = std::lower_bound(right.begin(), right.end(), start);
        int64_t nearest = INT64_MAX;
        if (after != right.end()) nearest = *after - start;
        if (after != right.begin() && start - *(after - 1) < std::llabs(nearest)) nearest = *(after - 1) - start;
        if (std::llabs(nearest) <= together) late.push_back(-nearest);
    }
    if (late.size() < kLeastPairs) return 0;
    std::nth_element(late.begin(), late.begin() + static_cast<std::ptrdiff_t>(late.size() / 2), late.end());
    return late[late.size() / 2];
}

// A hand's notes: start and key, in order of their starts.
using HandNotes = std::vector<std::pair<int64_t, int>>;

HandNotes NotesOf(const CKBaseTrack& hand) {
    HandNotes notes;
    for (const CKScoreEvent* e : hand.events)
        if (e != nullptr && e->kind == CKScoreEvent::kNoteOn) notes.emplace_back(e->tick, e->data1);
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return notes;
}

// Which of the right hand's staff's notes the left hand crossed over to play: each key nearer the
// left hand's last struck key than every key of the staff's own last strike and of the strike it
// is in (notes within together of a strike's first join it), so a chord's lower voice stays.
std::vector<bool> CrossedOver(const HandNotes& right, const HandNotes& left, int64_t together) {
    std::vector<bool> crossed;
    std::vector<int> lastKeys, keys;  // of the staff's own last strike before this one, and of this one
    int64_t strike = 0;               // this strike's first start
    int leftKey = -1;
    size_t next = 0;
    for (const auto& [tick, key] : right) {
        for (; next < left.size() && left[next].first < tick; ++next) leftKey = left[next].second;
        if (!keys.empty() && tick - strike > together) lastKeys = std::exchange(keys, {});
        int own = -1;  // the distance to the nearest own key
        for (const std::vector<int>* list : {&lastKeys, &keys})
            for (const int k : *list)
                if (own < 0 || std::abs(key - k) < own) own = std::abs(key - k);
        crossed.push_back(leftKey >= 0 && own >= 0 && std::abs(key - leftKey) < own);
        if (crossed.back()) continue;
        if (keys.empty()) strike = tick;
        keys.push_back(key);
    }
    return crossed;
}

// The starts of a hand's strikes, the notes in order of their starts: a note within a dotted 32nd
// of a strike's first joins it.
std::vector<int64_t> StartsOf(const HandNotes& notes, int64_t together) {
    std::vector<int64_t> strikes;
    for (const auto& note : notes)
        if (strikes.empty() || note.first - strikes.back() > together) strikes.push_back(note.first);
    return strikes;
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

// A chord's pedal marks on one of its notes: a pedal changed for a chord its hand struck over a few
// ticks would otherwise draw a release and a press on top of each other.
void JoinPedalMarksOfChords(const std::vector<std::unique_ptr<CKScoreNote>>& notes) {
    constexpr uint32_t kPedal = ScoreMark::kPedalDown | ScoreMark::kPedalUp;
    std::map<int32_t, ScoreMark*> chordPedal;
    for (const auto& note : notes) {
        if (!note || note->mark == nullptr || (note->mark->flagsA & kPedal) == 0) continue;
        ScoreMark*& keeper = chordPedal[note->tick];
        if (keeper == nullptr) {
            keeper = note->mark;
        } else if (keeper != note->mark) {
            keeper->flagsA |= note->mark->flagsA & kPedal;
            note->mark->flagsA &= ~kPedal;
        }
    }
}

}  // namespace

PerformedNotesOnGrid::PerformedNotesOnGrid(CKBaseTrack& track) : track_(track) {
    const int32_t quarter = track.TicksPerQuarter();
    if (track.IsDrumKit() || quarter < 4 || track.notes.empty()) return;
    std::vector<int32_t> starts;
    for (const auto& note : track.notes)
        if (note) starts.push_back(note->tick);
    if (!IsScatteredPerformedTiming(starts, quarter)) return;

    const int64_t sixteenth = quarter / 4;
    const RollReach reach(track, sixteenth);
    // A note that sounds nothing (ends where it starts) keeps its place and takes no value.
    const auto placed = [](const auto& note) { return note && note->duration > 0; };
    for (const auto& note : track.notes)
        if (placed(note)) performed_[note.get()] = {note->tick, note->duration};

    // A piano's left hand is placed as heard against the right, with the notes it crosses over to
    // play on the right hand's staff: its lateness taken out.
    std::vector<int64_t> otherStrikes;
    std::vector<bool> crossedOwn;  // of this staff's placed notes, when it is the right hand's
    if (track.otherHand != nullptr) {
        HandNotes own;
        for (const auto& note : track.notes)
            if (placed(note)) own.emplace_back(note->tick, note->key);
        HandNotes other = NotesOf(*track.otherHand);
        const HandNotes& right = track.leftHand ? other : own;
        const HandNotes& left = track.leftHand ? own : other;
        const int64_t late = LeftHandLateness(StartsOf(left, reach.Ticks()), StartsOf(right, reach.Ticks()), reach.Ticks());
        const std::vector<bool> crossed = CrossedOver(right, left, reach.Ticks());
        if (!track.leftHand) crossedOwn = crossed;
        const auto shifted = [&](int64_t tick) { return std::max<int64_t>(0, tick - late); };
        size_t k = 0;
        for (const auto& note : track.notes)
            if (placed(note) && (track.leftHand || crossed[k++])) note->tick = static_cast<int32_t>(shifted(note->tick));
        k = 0;
        for (auto& note : other)
            if (!track.leftHand || crossed[k++]) note.first = shifted(note.first);
        std::stable_sort(other.begin(), other.end());
        otherStrikes = StartsOf(other, reach.Ticks());
    }

    // The strikes: a note that sounds with a strike's first note and comes within a roll's reach of
    // its last, less than a 16th after the first or within a roll's reach of it too, joins it.
    std::vector<Strike> strikes;
    std::vector<size_t> strikeOf;
    int64_t latest = 0;  // the start of the last strike's latest note
    for (const auto& note : track.notes) {
        if (!placed(note)) continue;
        const bool crossedOver = !crossedOwn.empty() && crossedOwn[strikeOf.size()];
        const CKScoreNote* first = strikes.empty() ? nullptr : strikes.back().first;
        const bool joins = first != nullptr && reach.Within(latest, note->tick) &&
                           (note->tick - first->tick < sixteenth || reach.Within(first->tick, note->tick)) &&
                           SoundTogether(first->tick, int64_t{first->tick} + first->duration, note->tick,
                                         int64_t{note->tick} + note->duration);
        if (!joins) {
            Strike s;
            s.performed = note->tick;
            s.first = note.get();
            strikes.push_back(s);
        }
        strikes.back().ownHand = strikes.back().ownHand || !crossedOver;
        latest = note->tick;
        strikeOf.push_back(strikes.size() - 1);
    }
    if (strikes.empty()) return;
    // A strike's measure and its start on the 16th grid from the measure's start.
    const auto locate = [&](int64_t performed, Origin& measure) {
        measure = MeasureOf(track, static_cast<int32_t>(std::min<int64_t>(performed, INT32_MAX)));
        // A strike nearest the next bar line belongs to the next measure's first beat.
        if (Nearest(performed - measure.start, sixteenth) >= measure.length) {
            const Origin next = MeasureOf(track, static_cast<int32_t>(std::min<int64_t>(measure.start + measure.length, INT32_MAX)));
            if (next.start == measure.start + measure.length) measure = next;
        }
        return std::clamp<int64_t>(Nearest(performed - measure.start, sixteenth), 0, measure.length);
    };
    // Per beat (measure start, quarter): where the whole piano's strikes lie from its start.
    std::map<std::pair<int64_t, int64_t>, std::vector<int64_t>> places;
    const auto beatOf = [&](const Origin& measure, int64_t onSixteenths) {
        return std::make_pair(measure.start, std::min(onSixteenths, measure.length - 1) / quarter);
    };
    const auto addPlace = [&](const Origin& measure, int64_t onSixteenths, int64_t performed) {
        const auto beat = beatOf(measure, onSixteenths);
        places[beat].push_back(performed - measure.start - beat.second * quarter);
    };
    for (Strike& s : strikes) {
        s.sixteenth = locate(s.performed, s.measure);
        addPlace(s.measure, s.sixteenth, s.performed);
    }
    struct OtherStrike {
        int64_t performed;
        Origin measure;
        int64_t sixteenth;
    };
    std::vector<OtherStrike> others;
    for (const int64_t start : otherStrikes) {
        OtherStrike o{start, {}, 0};
        o.sixteenth = locate(start, o.measure);
        addPlace(o.measure, o.sixteenth, start);
        others.push_back(o);
    }
    // Each beat's grid: 16ths, or the triplets of the beats heard in triplets.
    std::vector<BeatFit> fits;
    for (const auto& [beat, at] : places) fits.push_back(FitOfBeat(beat.first + beat.second * quarter, at, quarter));
    const std::vector<bool> inTriplets = TripletBeats(fits, quarter);
    const double spread = TimingSpread(fits);
    std::map<std::pair<int64_t, int64_t>, BeatGrid> grids;
    size_t b = 0;
    for (const auto& entry : places) {
        grids[entry.first] = !inTriplets[b] ? BeatGrid::kSixteenths
                             : InEighthTriplets(fits[b], quarter, spread) ? BeatGrid::kEighthTriplets
                                                                  : BeatGrid::kSixteenthTriplets;
        ++b;
    }
    // A strike's start on its beat's grid, from the measure's start, and that grid.
    const auto onBeatGrid = [&](const Origin& measure, int64_t onSixteenths, int64_t performed) {
        const BeatGrid grid = grids[beatOf(measure, onSixteenths)];
        const int64_t offset = performed - measure.start;
        if (grid == BeatGrid::kSixteenths) return std::make_pair(onSixteenths, grid);
        const int64_t triplet = grid == BeatGrid::kEighthTriplets ? NearestEighthTriplet(offset, quarter) : NearestSixteenthTriplet(offset, quarter);
        return std::make_pair(std::clamp<int64_t>(triplet, 0, measure.length), grid);
    };
    // Where a note may end: a strike of the staff's own hand or a bar line, and, when it is let go
    // before its hand strikes again and nowhere near those, a strike of the other hand in its bar.
    std::vector<int64_t> stops, heard;
    for (Strike& s : strikes) {
        const auto [offset, grid] = onBeatGrid(s.measure, s.sixteenth, s.performed);
        s.grid = grid;
        s.start = s.measure.start + offset;
        s.step = grid == BeatGrid::kEighthTriplets      ? std::max(quarter / 3, 1)
                 : grid == BeatGrid::kSixteenthTriplets ? std::max(quarter / 6, 1)
                                                        : sixteenth;
        if (s.ownHand) stops.push_back(s.start);
    }
    for (const OtherStrike& o : others) heard.push_back(o.measure.start + onBeatGrid(o.measure, o.sixteenth, o.performed).first);
    // The strikes in order of their start on the grid: where a note held into the next one ends.
    std::vector<const Strike*> struck;
    for (const Strike& s : strikes)
        if (s.ownHand) struck.push_back(&s);
    std::stable_sort(struck.begin(), struck.end(), [](const Strike* a, const Strike* b) { return a->start < b->start; });
    const auto pedal = PedalDown(track);
    std::vector<int64_t> barLines;
    for (const auto& part : track.parts) barLines.push_back(int64_t{part->startTick} + part->length);
    std::sort(barLines.begin(), barLines.end());
    stops.insert(stops.end(), barLines.begin(), barLines.end());
    for (auto* list : {&stops, &heard}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }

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
        // The other hand's strike, within the note's own bar: across a bar line it would only add a tie.
        const auto heardAfter = std::lower_bound(heard.begin(), heard.end(), std::max(end, start + 1));
        const auto barAfter = std::upper_bound(barLines.begin(), barLines.end(), start);
        if (written < 0 && end < nextPerformed && heardAfter != heard.end() && (*heardAfter - end) * 3 <= *heardAfter - start &&
            (barAfter == barLines.end() || *heardAfter <= *barAfter))
            written = *heardAfter;
        const auto onGrid = [&](int64_t tick) {
            const int64_t offset = tick - strike.measure.start;
            return strike.measure.start +
                   (strike.grid != BeatGrid::kSixteenths ? NearestSixteenthTriplet(offset, quarter) : Nearest(offset, strike.step));
        };
        if (written < 0) written = onGrid(end);
        // Let go inside a triplet beat before its hand strikes again there, held more than half the
        // way: it sounds on to that strike or the beat's end, as a note takes the rests of its beat
        // (rests in a triplet are not taken when the notation is built). Let go in a later beat, it
        // sounds on to that beat's end only: tied into a triplet beat, it ends with it.
        const Origin releaseMeasure = MeasureOf(track, static_cast<int32_t>(std::clamp<int64_t>(end, 0, INT32_MAX)));
        const auto releaseBeat = beatOf(releaseMeasure, std::max<int64_t>(end - releaseMeasure.start, 0));
        if (const auto grid = grids.find(releaseBeat); grid != grids.end() && grid->second != BeatGrid::kSixteenths) {
            const int64_t beatEnd = releaseMeasure.start + std::min(releaseMeasure.length, (releaseBeat.second + 1) * quarter);
            const int64_t to = std::min(next != struck.end() ? (*next)->start : beatEnd, beatEnd);
            const bool ownBeat = releaseBeat == beatOf(strike.measure, strike.sixteenth);
            if (end < to && (ownBeat || to == beatEnd) && 2 * int64_t{note->duration} > to - start) written = std::max(written, to);
        }
        written = std::max({written, onGrid(start + strike.step), start + 1});
        note->tick = static_cast<int32_t>(std::min<int64_t>(start, INT32_MAX));
        note->duration = static_cast<int32_t>(std::min<int64_t>(written - start, INT32_MAX - note->tick));
    }
    JoinPedalMarksOfChords(track.notes);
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
