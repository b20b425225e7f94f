// A performed track's notes placed on the grid while its notation is built.
#include "score/performed_notes_on_grid.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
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
#include "score/take_beats.h"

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

// A placed note as heard: its start (a left hand's lateness taken out), length and key.
struct Played {
    CKScoreNote* note = nullptr;
    int32_t tick = 0;
    int32_t duration = 0;
    int key = 0;
};

// Notes struck together: a chord, rolled or not.
struct Strike {
    int64_t performed = 0;  // its first note's start
    size_t first = 0;       // its first note
    Origin measure;
    int64_t sixteenth = 0;  // its start on the 16th grid, from the measure's start
    int64_t start = 0;      // its start on the grid chosen
    BeatGrid grid = BeatGrid::kSixteenths;  // the grid of its beat
    int64_t step = 0;       // the step of that grid
    bool ownHand = false;   // whether it holds a key of the staff's own hand, not only keys crossed over to it
    bool inRun = false;     // whether its first key follows the strike before in a run
};

// Whether a note comes within a roll's reach of another: a dotted 32nd after it, or 80 ms when
// that is longer.
class RollReach {
public:
    RollReach(const CKBaseTrack& track, int64_t sixteenth) : song_(track.GetScoreData()), dotted32nd_(sixteenth * 3 / 4) {}
    bool Within(int64_t from, int64_t to) const { return to - from <= dotted32nd_ || WithinMs(from, to, kRollMs); }
    // Whether to comes at most ms after from.
    bool WithinMs(int64_t from, int64_t to, int64_t ms) const {
        return song_ != nullptr && to <= INT32_MAX && from >= 0 &&
               int64_t{song_->TickToTimePastEnd(static_cast<int32_t>(to))} - song_->TickToTimePastEnd(static_cast<int32_t>(from)) <= ms;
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

// A take whose chords are rolled across both hands: each note of such a chord heard at its first
// key, whichever hand holds it (-1 for the other notes).
struct RolledAcross {
    bool rolled = false;
    std::vector<int64_t> right, left;
};

// How far a place lies from the nearest point of the 16th and 8th-triplet grids of a quarter.
int64_t FromGrids(int64_t place, int64_t quarter) {
    int64_t d = INT64_MAX;
    for (const int64_t parts : {4, 3}) {
        const int64_t k = (place * parts * 2 + quarter) / (quarter * 2);
        d = std::min<int64_t>(d, std::llabs(place - k * quarter / parts));
    }
    return d;
}

// Keys of both hands struck as one chord on a beat: each within a roll's reach of the key before
// and at most kAcrossMs after the first (a key the left hand crossed over to play counts as its).
// Over kLeastPairs such chords or more, the chords are rolled across the hands, not struck with one
// hand early or late nor a little off by chance, when the left hand's first key comes first in 7 of
// 8 of them, the keys of each hand within them rise in 3 of 4 of their pairs (with kLeastPairs pairs
// or more), and the right hand's strikes alone lie a third nearer the 16th and 8th-triplet grids
// of the beat begun by the last chord before them (within a quarter) counted from the chord's first
// key than from its right hand's first key.
RolledAcross RollsAcrossHands(const HandNotes& right, const std::vector<bool>& crossed, const HandNotes& left, const RollReach& reach,
                              int64_t quarter, const std::vector<int64_t>& beats) {
    constexpr int64_t kAcrossMs = 100;
    constexpr size_t kLeastPairs = 8;
    struct Key {
        int64_t tick;
        bool left;  // on the left hand's staff
        size_t index;
        int key;
        bool byLeft;  // played by the left hand
    };
    std::vector<Key> keys;
    for (size_t n = 0; n < right.size(); ++n) keys.push_back({right[n].first, false, n, right[n].second, n < crossed.size() && crossed[n]});
    for (size_t n = 0; n < left.size(); ++n) keys.push_back({left[n].first, true, n, left[n].second, true});
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.tick < b.tick; });
    // The strikes as ranges of keys, and whether each holds keys of both hands.
    struct Struck {
        size_t from, to;
        bool both;
        int64_t rightFirst;
    };
    std::vector<Struck> struck;
    size_t chords = 0, leftFirst = 0, handPairs = 0, handUpward = 0;
    for (size_t from = 0; from < keys.size();) {
        size_t to = from + 1;
        while (to < keys.size() && reach.Within(keys[to - 1].tick, keys[to].tick) && reach.WithinMs(keys[from].tick, keys[to].tick, kAcrossMs)) ++to;
        int64_t first[2] = {INT64_MAX, INT64_MAX};
        for (size_t k = from; k < to; ++k) first[keys[k].byLeft] = std::min(first[keys[k].byLeft], keys[k].tick);
        // On a beat: keys of the two hands apart off it may be two strikes of a figure.
        const auto beat = std::lower_bound(beats.begin(), beats.end(), keys[from].tick - quarter / 8);
        const bool both = first[0] != INT64_MAX && first[1] != INT64_MAX && beat != beats.end() && *beat <= keys[from].tick + quarter / 8;
        if (both) {
            ++chords;
            leftFirst += first[1] < first[0];
            // The pairs of at most a few hands' keys (a file may strike a key many times at once).
            for (size_t a = from; a < to && to - from <= 32; ++a)
                for (size_t b = a + 1; b < to; ++b)
                    if (keys[a].byLeft == keys[b].byLeft && keys[a].tick < keys[b].tick && keys[a].key != keys[b].key) {
                        ++handPairs;
                        handUpward += keys[a].key < keys[b].key;
                    }
        }
        struck.push_back({from, to, both, first[0]});
        from = to;
    }
    if (chords < kLeastPairs) return {};
    // A roll, not chance: the left hand first in nearly every chord, and each hand's keys upward.
    if (8 * leftFirst < 7 * chords) return {};
    if (handPairs >= kLeastPairs && 4 * handUpward < 3 * handPairs) return {};
    int64_t fromFirst = 0, fromRight = 0;
    const Struck* chord = nullptr;  // the last chord of both hands
    for (const Struck& s : struck) {
        if (s.both) {
            chord = &s;
            continue;
        }
        // The right hand's first key in it: the left hand's own strikes lie as far from the grids
        // either way (its lateness moves them with its first key).
        size_t k = s.from;
        while (k < s.to && keys[k].byLeft) ++k;
        if (chord == nullptr || k == s.to || keys[k].tick - keys[chord->from].tick > quarter) continue;
        fromFirst += FromGrids(keys[k].tick - keys[chord->from].tick, quarter);
        fromRight += FromGrids(keys[k].tick - chord->rightFirst, quarter);
    }
    if (3 * fromFirst >= 2 * fromRight) return {};
    RolledAcross rolled;
    rolled.rolled = true;
    rolled.right.assign(right.size(), -1);
    rolled.left.assign(left.size(), -1);
    for (const Struck& s : struck)
        if (s.both)
            for (size_t k = s.from; k < s.to; ++k) (keys[k].left ? rolled.left : rolled.right)[keys[k].index] = keys[s.from].tick;
    return rolled;
}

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

// The spans in which the piano's sustain pedal is held down, in the song's ticks, in order: the
// pedal of either hand's track holds the keys of both.
std::vector<std::pair<int64_t, int64_t>> PedalDown(const CKBaseTrack& track) {
    std::vector<SustainPedalChange> changes = track.sustainPedal;
    if (track.otherHand != nullptr) {
        changes.insert(changes.end(), track.otherHand->sustainPedal.begin(), track.otherHand->sustainPedal.end());
        std::stable_sort(changes.begin(), changes.end(), [](const SustainPedalChange& a, const SustainPedalChange& b) { return a.tick < b.tick; });
    }
    std::vector<std::pair<int64_t, int64_t>> spans;
    bool down = false;
    for (const SustainPedalChange& change : changes) {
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
// ticks would otherwise draw a release and a press on top of each other. The marks of the other
// notes point at the keeping note, so each is still drawn at its own tick.
void JoinPedalMarksOfChords(const CKBaseTrack& track) {
    constexpr uint32_t kPedal = ScoreMark::kPedalDown | ScoreMark::kPedalUp;
    std::map<int32_t, CKScoreNote*> chordPedal;
    std::map<const CKScoreNote*, CKScoreNote*> keeperOf;
    for (const auto& note : track.notes) {
        if (!note || note->mark == nullptr || (note->mark->flagsA & kPedal) == 0) continue;
        CKScoreNote*& keeper = chordPedal[note->tick];
        if (keeper == nullptr) {
            keeper = note.get();
        } else if (keeper->mark != note->mark) {
            keeper->mark->flagsA |= note->mark->flagsA & kPedal;
            note->mark->flagsA &= ~kPedal;
            keeperOf[note.get()] = keeper;
        }
    }
    if (keeperOf.empty()) return;
    for (const auto& mark : track.marks) {
        const auto it = keeperOf.find(mark->note);
        if (it != keeperOf.end()) mark->note = it->second;
    }
}

// The notes placed: those that sound (a note that ends where it starts keeps its place and takes
// no value), as performed.
std::vector<Played> PlacedNotes(const CKBaseTrack& track) {
    std::vector<Played> notes;
    for (const auto& note : track.notes)
        if (note && note->duration > 0) notes.push_back({note.get(), note->tick, note->duration, note->key});
    return notes;
}

// The staff's notes as heard against the other hand's, and that hand's strikes.
struct Hands {
    std::vector<Played> notes;          // the staff's, the left hand's lateness taken out
    std::vector<bool> crossed;          // of the staff's notes when it is the right hand's: crossed over to
    std::vector<int64_t> rolledFrom;    // of those crossed over: the start of the left hand's strike rolled with, else -1
    std::vector<int64_t> otherStrikes;  // the other staff's strikes, the left hand's lateness taken out,
    std::vector<bool> otherOwnHand;     // and whether the staff's own hand plays each (crossed over)
    std::vector<int64_t> otherStarts;   // the other staff's notes' starts, the left hand's lateness taken out
};

// For each of the right hand's staff's notes the left hand crossed over to play, the start of the
// left hand's strike it is rolled with (it comes within a roll's reach of the strike's latest key
// before it, and less than a 16th after its first or within a roll's reach of it too), else -1.
std::vector<int64_t> RolledFrom(const HandNotes& right, const std::vector<bool>& crossed, const HandNotes& left,
                                const RollReach& reach, int64_t sixteenth) {
    std::vector<int64_t> from(right.size(), -1);
    int64_t first = -1, latest = -1;  // the left hand's strike so far
    size_t next = 0;
    for (size_t n = 0; n < right.size(); ++n) {
        const int64_t tick = right[n].first;
        for (; next < left.size() && left[next].first <= tick; ++next) {
            const int64_t t = left[next].first;
            if (first < 0 || !reach.Within(latest, t) || (t - first >= sixteenth && !reach.Within(first, t))) first = t;
            latest = t;
        }
        if (crossed[n] && first >= 0 && reach.Within(latest, tick) && (tick - first < sixteenth || reach.Within(first, tick)))
            from[n] = first;
    }
    return from;
}

// A piano's left hand is placed as heard against the right, with the notes it crosses over to
// play on the right hand's staff: its lateness taken out, and on the right hand's staff a crossed
// key rolled with a strike of the left hand heard from that strike's start.
Hands HearHands(const CKBaseTrack& track, std::vector<Played> notes, const RollReach& reach, int64_t sixteenth) {
    const int64_t together = reach.Ticks();
    Hands hands;
    if (track.otherHand != nullptr) {
        HandNotes own;
        for (const Played& note : notes) own.emplace_back(note.tick, note.key);
        HandNotes other = NotesOf(*track.otherHand);
        const HandNotes& right = track.leftHand ? other : own;
        const HandNotes& left = track.leftHand ? own : other;
        // The beats chords are struck on: quarters, or the eighths of a meter counted in them.
        std::vector<int64_t> beats;
        for (const auto& part : track.parts)
            for (int64_t at = 0, step = part->beatTicks > 0 ? std::min(part->beatTicks, track.TicksPerQuarter()) : track.TicksPerQuarter();
                 at < part->length; at += step)
                beats.push_back(part->startTick + at);
        std::sort(beats.begin(), beats.end());
        const std::vector<bool> crossed = CrossedOver(right, left, together);
        const RolledAcross across = RollsAcrossHands(right, crossed, left, reach, track.TicksPerQuarter(), beats);
        const int64_t late = across.rolled ? 0 : LeftHandLateness(StartsOf(left, together), StartsOf(right, together), together);
        const auto shifted = [&](int64_t tick) { return std::max<int64_t>(0, tick - late); };
        // A note of a chord rolled across the hands is heard at its first key.
        const std::vector<int64_t>& ownRolled = track.leftHand ? across.left : across.right;
        const std::vector<int64_t>& otherRolled = track.leftHand ? across.right : across.left;
        const auto heard = [&](const std::vector<int64_t>& rolled, size_t n, int64_t tick, bool shift) {
            if (n < rolled.size() && rolled[n] >= 0) return rolled[n];
            return shift ? shifted(tick) : tick;
        };
        if (!track.leftHand) {
            hands.crossed = crossed;
            for (const int64_t tick : RolledFrom(right, crossed, left, reach, sixteenth))
                hands.rolledFrom.push_back(tick < 0 ? -1 : shifted(tick));
        }
        size_t k = 0;
        // A key of a roll is heard at the roll's first key and held as long as it was.
        for (Played& note : notes) {
            note.tick = static_cast<int32_t>(heard(ownRolled, k, note.tick, track.leftHand || crossed[k]));
            ++k;
        }
        // The other staff's notes of each hand: its own, and those this staff's hand crossed over to play.
        HandNotes byHand[2];
        k = 0;
        for (auto& note : other) {
            const bool crossedOver = track.leftHand && crossed[k];
            note.first = heard(otherRolled, k++, note.first, !track.leftHand || crossedOver);
            byHand[crossedOver].push_back(note);
            hands.otherStarts.push_back(note.first);
        }
        for (const bool ownHand : {false, true}) {
            std::stable_sort(byHand[ownHand].begin(), byHand[ownHand].end());
            for (const int64_t start : StartsOf(byHand[ownHand], together)) {
                hands.otherStrikes.push_back(start);
                hands.otherOwnHand.push_back(ownHand);
            }
        }
    }
    hands.notes = std::move(notes);
    return hands;
}

// Whether the song's tempo changes: its ticks then follow the beat as the tempo map has it.
bool HasTempoMap(const CKBaseTrack& track) {
    const ScoreData* song = track.GetScoreData();
    if (song == nullptr || !song->tempoMap) return false;
    const auto& entries = song->tempoMap->entries;
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e && e->usPerQuarter != entries.front()->usPerQuarter; });
}

// Where the take played its beats: fitted to the whole piano's strikes (the same for either hand's
// staff) when the song keeps one tempo, else on the grid.
TakeBeats FollowTheTake(const CKBaseTrack& track, const Hands& hands) {
    if (HasTempoMap(track)) return {};
    std::vector<int64_t> starts = hands.otherStarts;
    for (const Played& note : hands.notes) starts.push_back(note.tick);
    std::sort(starts.begin(), starts.end());
    std::vector<int64_t> beats;
    const int32_t quarter = track.TicksPerQuarter();
    for (const auto& part : track.parts)
        for (int64_t at = 0; at < part->length; at += quarter) beats.push_back(part->startTick + at);
    return FitTakeBeats(starts, std::move(beats), quarter);
}

// The notes, the strikes rolled from, the other hand's strikes and the pedal moved onto the beats
// played.
void MoveOntoBeats(const TakeBeats& beats, Hands& hands, std::vector<std::pair<int64_t, int64_t>>& pedal) {
    const auto onGrid = [&](int64_t tick) { return std::clamp<int64_t>(beats.OnGrid(tick), 0, INT32_MAX); };
    for (Played& note : hands.notes) {
        const int64_t start = onGrid(note.tick);
        note.duration = static_cast<int32_t>(std::max<int64_t>(1, onGrid(int64_t{note.tick} + note.duration) - start));
        note.tick = static_cast<int32_t>(start);
    }
    for (int64_t& tick : hands.rolledFrom)
        if (tick >= 0) tick = onGrid(tick);
    for (int64_t& tick : hands.otherStrikes) tick = onGrid(tick);
    for (auto& [down, up] : pedal) {
        down = onGrid(down);
        if (up != INT64_MAX) up = onGrid(up);
    }
}

// The staff's strikes, and the strike of each note.
struct Strikes {
    std::vector<Strike> list;
    std::vector<size_t> of;
};

// Whether a key follows another as the next note of a run, not of a chord: a step away (one or
// two semitones), both let go within an 8th.
bool FollowsInRun(const Played& before, const Played& key, int64_t sixteenth) {
    const int step = std::abs(key.key - before.key);
    return step >= 1 && step <= 2 && before.duration < 2 * sixteenth && key.duration < 2 * sixteenth;
}

// The strikes: a note that sounds with a strike's first note and comes within a roll's reach of
// its last, less than a 16th after the first or within a roll's reach of it too, joins it, unless
// it follows that last note in a run.
Strikes StrikesOfHand(const Hands& hands, const RollReach& reach, int64_t sixteenth) {
    Strikes strikes;
    size_t latest = 0;  // the last strike's latest note
    for (size_t n = 0; n < hands.notes.size(); ++n) {
        const Played& note = hands.notes[n];
        const bool crossedOver = !hands.crossed.empty() && hands.crossed[n];
        const Played* first = strikes.list.empty() ? nullptr : &hands.notes[strikes.list.back().first];
        const bool near = first != nullptr && reach.Within(hands.notes[latest].tick, note.tick) &&
                          (note.tick - first->tick < sixteenth || reach.Within(first->tick, note.tick)) &&
                          SoundTogether(first->tick, int64_t{first->tick} + first->duration, note.tick,
                                        int64_t{note.tick} + note.duration);
        const bool inRun = near && FollowsInRun(hands.notes[latest], note, sixteenth);
        if (!near || inRun) {
            Strike s;
            s.inRun = inRun;
            s.performed = crossedOver && hands.rolledFrom[n] >= 0 ? hands.rolledFrom[n] : note.tick;
            s.first = n;
            strikes.list.push_back(s);
        }
        strikes.list.back().ownHand = strikes.list.back().ownHand || !crossedOver;
        latest = n;
        strikes.of.push_back(strikes.list.size() - 1);
    }
    return strikes;
}

// A beat: its measure's start and its quarter in the measure.
using Beat = std::pair<int64_t, int64_t>;

// Where strikes lie in the track's measures and beats.
class Beats {
public:
    explicit Beats(const CKBaseTrack& track) : track_(track), quarter_(track.TicksPerQuarter()), sixteenth_(quarter_ / 4) {}

    // A strike's measure and its start on the 16th grid from the measure's start.
    int64_t Locate(int64_t performed, Origin& measure) const {
        measure = MeasureOf(track_, static_cast<int32_t>(std::min<int64_t>(performed, INT32_MAX)));
        // A strike nearest the next bar line belongs to the next measure's first beat.
        if (Nearest(performed - measure.start, sixteenth_) >= measure.length) {
            const Origin next = MeasureOf(track_, static_cast<int32_t>(std::min<int64_t>(measure.start + measure.length, INT32_MAX)));
            if (next.start == measure.start + measure.length) measure = next;
        }
        return std::clamp<int64_t>(Nearest(performed - measure.start, sixteenth_), 0, measure.length);
    }

    Beat Of(const Origin& measure, int64_t onSixteenths) const {
        return std::make_pair(measure.start, std::min(onSixteenths, measure.length - 1) / quarter_);
    }

private:
    const CKBaseTrack& track_;
    int64_t quarter_;
    int64_t sixteenth_;
};

// A strike of the other staff, located.
struct OtherStrike {
    int64_t performed;
    Origin measure;
    int64_t sixteenth;
    bool ownHand;  // played by the staff's own hand, crossed over
};

// Each strike's measure and start on the 16th grid; the other hand's strikes located the same.
std::vector<OtherStrike> LocateStrikes(const Beats& beats, std::vector<Strike>& strikes, const Hands& hands) {
    for (Strike& s : strikes) s.sixteenth = beats.Locate(s.performed, s.measure);
    std::vector<OtherStrike> others;
    for (size_t k = 0; k < hands.otherStrikes.size(); ++k) {
        OtherStrike o{hands.otherStrikes[k], {}, 0, hands.otherOwnHand[k]};
        o.sixteenth = beats.Locate(o.performed, o.measure);
        others.push_back(o);
    }
    return others;
}

// The grid of each beat of each hand: the staff's own hand (index 1) and the other (0).
using HandsGrids = std::array<std::map<Beat, BeatGrid>, 2>;

// Each hand's grids, chosen over the whole take from the strikes it plays (see TakeGrids), on
// whichever staff.
HandsGrids ChooseBeatGrids(const Beats& beats, const std::vector<Strike>& strikes, const std::vector<OtherStrike>& others,
                           int32_t quarter) {
    // Per hand and beat: where its strikes lie from the beat's start.
    std::array<std::map<Beat, std::vector<int64_t>>, 2> places;
    std::map<Beat, std::vector<int64_t>> all;
    const auto addPlace = [&](bool ownHand, const Origin& measure, int64_t onSixteenths, int64_t performed) {
        const Beat beat = beats.Of(measure, onSixteenths);
        const int64_t place = performed - measure.start - beat.second * quarter;
        places[ownHand][beat].push_back(place);
        all[beat].push_back(place);
    };
    for (const Strike& s : strikes) addPlace(s.ownHand, s.measure, s.sixteenth, s.performed);
    for (const OtherStrike& o : others) addPlace(o.ownHand, o.measure, o.sixteenth, o.performed);
    std::vector<BeatFit> fits;
    for (const auto& [beat, at] : all) fits.push_back(FitOfBeat(beat.first + beat.second * quarter, at, quarter));
    std::vector<std::vector<HandBeat>> hands(2);
    for (const bool ownHand : {false, true})
        for (const auto& [beat, at] : places[ownHand]) hands[ownHand].push_back({beat.first + beat.second * quarter, at});
    const std::vector<std::vector<BeatGrid>> chosen = TakeGrids(hands, quarter, TimingSpread(fits));
    HandsGrids grids;
    for (const bool ownHand : {false, true}) {
        size_t b = 0;
        for (const auto& entry : places[ownHand]) grids[ownHand][entry.first] = chosen[ownHand][b++];
    }
    return grids;
}

// The beat grids chosen: a strike's start on its beat's grid.
class BeatGrids {
public:
    BeatGrids(const Beats& beats, HandsGrids grids, int32_t quarter) : beats_(beats), grids_(std::move(grids)), quarter_(quarter) {}

    // A strike's start on its hand's grid of its beat, from the measure's start, and that grid.
    std::pair<int64_t, BeatGrid> Place(bool ownHand, const Origin& measure, int64_t onSixteenths, int64_t performed) const {
        const BeatGrid grid = At(ownHand, beats_.Of(measure, onSixteenths));
        const int64_t offset = performed - measure.start;
        if (grid == BeatGrid::kSixteenths) return std::make_pair(onSixteenths, grid);
        const int64_t triplet = grid == BeatGrid::kEighthTriplets ? NearestEighthTriplet(offset, quarter_) : NearestSixteenthTriplet(offset, quarter_);
        return std::make_pair(std::clamp<int64_t>(triplet, 0, measure.length), grid);
    }

    // A hand's grid of a beat: that of its last beat struck up to it (a hand keeps its feel), 16ths
    // before it strikes.
    BeatGrid At(bool ownHand, const Beat& beat) const {
        const auto& grids = grids_[ownHand];
        const auto after = grids.upper_bound(beat);
        return after == grids.begin() ? BeatGrid::kSixteenths : std::prev(after)->second;
    }

    const Beats& beats() const { return beats_; }

private:
    const Beats& beats_;
    HandsGrids grids_;
    int32_t quarter_;
};

// Each strike's start on its beat's grid, that grid and its step; the other hand's strikes' starts
// on theirs.
std::vector<int64_t> PlaceStrikes(const BeatGrids& grids, std::vector<Strike>& strikes, const std::vector<OtherStrike>& others,
                                  int32_t quarter) {
    const int64_t sixteenth = quarter / 4;
    for (Strike& s : strikes) {
        const auto [offset, grid] = grids.Place(s.ownHand, s.measure, s.sixteenth, s.performed);
        s.grid = grid;
        s.start = s.measure.start + offset;
        s.step = grid == BeatGrid::kEighthTriplets      ? std::max(quarter / 3, 1)
                 : grid == BeatGrid::kSixteenthTriplets ? std::max(quarter / 6, 1)
                                                        : sixteenth;
    }
    // An even run of 16ths in a beat (IsEvenSixteenthRun) keeps its spacing: its first strike on its
    // place, each next a 16th after the one before (a run half a 16th off the beat would else meet
    // on one point). The strikes are in order of their notes.
    std::map<std::pair<bool, Beat>, std::vector<Strike*>> byBeat;
    for (Strike& s : strikes) byBeat[{s.ownHand, grids.beats().Of(s.measure, s.sixteenth)}].push_back(&s);
    for (const auto& [beat, run] : byBeat) {
        const int64_t beatStart = beat.second.first + beat.second.second * quarter;
        std::vector<int64_t> places;
        for (const Strike* s : run) places.push_back(s->performed - beatStart);
        if (!IsEvenSixteenthRun(places, quarter)) continue;
        for (size_t k = 1; k < run.size(); ++k) run[k]->start = run[0]->start + static_cast<int64_t>(k) * sixteenth;
    }
    std::vector<int64_t> heard;
    for (const OtherStrike& o : others) heard.push_back(o.measure.start + grids.Place(o.ownHand, o.measure, o.sixteenth, o.performed).first);
    std::sort(heard.begin(), heard.end());
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    return heard;
}

// Each note's written end: see PerformedNotesOnGrid. The strikes are placed; heard holds the other
// hand's starts on the grid, in order.
std::vector<int64_t> WrittenEnds(const CKBaseTrack& track, const std::vector<Played>& notes, const Strikes& strikes,
                                 const std::vector<int64_t>& heard, const std::vector<std::pair<int64_t, int64_t>>& pedal,
                                 const BeatGrids& grids) {
    const int32_t quarter = track.TicksPerQuarter();
    // Where a note may end: a strike of the staff's own hand or a bar line, and, when it is let go
    // before its hand strikes again and nowhere near those, a strike of the other hand in its bar.
    std::vector<int64_t> stops;
    for (const Strike& s : strikes.list)
        if (s.ownHand) stops.push_back(s.start);
    // The strikes in order of their start on the grid: where a note held into the next one ends.
    std::vector<const Strike*> struck;
    for (const Strike& s : strikes.list)
        if (s.ownHand) struck.push_back(&s);
    std::stable_sort(struck.begin(), struck.end(), [](const Strike* a, const Strike* b) { return a->start < b->start; });
    std::vector<int64_t> barLines;
    for (const auto& part : track.parts) barLines.push_back(int64_t{part->startTick} + part->length);
    std::sort(barLines.begin(), barLines.end());
    stops.insert(stops.end(), barLines.begin(), barLines.end());
    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());

    std::vector<int64_t> ends;
    for (size_t n = 0; n < notes.size(); ++n) {
        const Played& note = notes[n];
        const Strike& strike = strikes.list[strikes.of[n]];
        const int64_t start = strike.start;
        const auto next = std::upper_bound(struck.begin(), struck.end(), start,
                                           [](int64_t tick, const Strike* s) { return tick < s->start; });
        // The hand's last keys, let go under the pedal, sound to the end of their bar when it is
        // down for most of the time up to there (however it is changed on the way), else until it
        // is let go, or to the last bar line when it never is.
        int64_t end = int64_t{note.tick} + note.duration;
        if (next == struck.end() && !barLines.empty()) {
            const auto barEnd = std::lower_bound(barLines.begin(), barLines.end(), end);
            if (barEnd != barLines.end() && HeldByPedal(pedal, end, *barEnd)) end = *barEnd;
            else end = std::max(end, std::min(PedalReleaseAfter(pedal, end), barLines.back()));
        }
        // Released before the hand strikes again while the pedal holds it on to that strike: it
        // sounds to there. Held past a stop by at most a third of its length before it, when that
        // is less than half a grid step or the stop is a bar line (a chord held on into a bar's
        // rest), or into the hand's next strike by less than half the way to it and less than it
        // lacks of the stop after (legato), or most of the way to a stop (two thirds or more): it
        // ends there. Else on its grid.
        int64_t written = -1;
        const int64_t nextPerformed = next != struck.end() ? (*next)->performed : INT64_MAX;
        // Still held when the next key of its run starts: it ends there.
        if (end > nextPerformed && (*next)->inRun && (*next)->first == n + 1) written = (*next)->start;
        if (end < nextPerformed && nextPerformed != INT64_MAX && HeldByPedal(pedal, end, nextPerformed))
            written = (*next)->start;
        const auto after = std::lower_bound(stops.begin(), stops.end(), std::max(end, start + 1));
        if (written < 0 && after != stops.begin() && *(after - 1) > start) {
            const int64_t before = *(after - 1);
            const bool barLine = std::binary_search(barLines.begin(), barLines.end(), before);
            if (((end - before) * 2 < strike.step || barLine) && (end - before) * 3 <= before - start) written = before;
        }
        if (written < 0 && end > nextPerformed && (end - nextPerformed) * 2 < nextPerformed - note.tick &&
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
        // Let go inside a beat either hand plays in triplets before its hand strikes again there, held
        // more than half the way: it sounds on to that strike or the beat's end, as a note takes the rests of its beat
        // (rests in a triplet are not taken when the notation is built). Let go in a later beat, it
        // sounds on to that beat's end only: tied into a triplet beat, it ends with it.
        const Origin releaseMeasure = MeasureOf(track, static_cast<int32_t>(std::clamp<int64_t>(end, 0, INT32_MAX)));
        const Beat releaseBeat = grids.beats().Of(releaseMeasure, std::max<int64_t>(end - releaseMeasure.start, 0));
        if (grids.At(true, releaseBeat) != BeatGrid::kSixteenths || grids.At(false, releaseBeat) != BeatGrid::kSixteenths) {
            const int64_t beatEnd = releaseMeasure.start + std::min(releaseMeasure.length, (releaseBeat.second + 1) * quarter);
            const int64_t to = std::min(next != struck.end() ? (*next)->start : beatEnd, beatEnd);
            const bool ownBeat = releaseBeat == grids.beats().Of(strike.measure, strike.sixteenth);
            if (end < to && (ownBeat || to == beatEnd) && 2 * int64_t{note.duration} > to - start) written = std::max(written, to);
        }
        // Written to end inside a later beat its hand plays in triplets: a tie cannot end inside a
        // triplet, so it ends with that beat.
        const Origin endMeasure = MeasureOf(track, static_cast<int32_t>(std::clamp<int64_t>(written - 1, 0, INT32_MAX)));
        const Beat endBeat = grids.beats().Of(endMeasure, std::max<int64_t>(written - 1 - endMeasure.start, 0));
        if (endBeat != grids.beats().Of(strike.measure, strike.sixteenth) && grids.At(strike.ownHand, endBeat) != BeatGrid::kSixteenths) {
            const int64_t beatStart = endMeasure.start + endBeat.second * quarter;
            const int64_t beatEnd = endMeasure.start + std::min(endMeasure.length, (endBeat.second + 1) * quarter);
            if (written > beatStart && written < beatEnd) written = beatEnd;
        }
        ends.push_back(std::max({written, onGrid(start + strike.step), start + 1}));
    }
    return ends;
}

// Keys let go before the last bar line leave silence to it, not to their performed end: a song
// that ends inside the track's last bar ends at its bar line. The song's end before, or -1 when
// it is not moved.
int32_t MoveSongEndToBarLine(CKBaseTrack& track) {
    ScoreData* song = track.GetScoreData();
    const CKScorePart* last = track.parts.empty() ? nullptr : track.parts.back().get();
    if (song == nullptr || last == nullptr || song->songEndTick <= last->startTick ||
        int64_t{song->songEndTick} >= int64_t{last->startTick} + last->length)
        return -1;
    const int32_t songEnd = song->songEndTick;
    song->songEndTick = static_cast<int32_t>(int64_t{last->startTick} + last->length);
    return songEnd;
}

}  // namespace

PerformedNotesOnGrid::PerformedNotesOnGrid(CKBaseTrack& track) : track_(track) {
    const int32_t quarter = track.TicksPerQuarter();
    if (track.IsDrumKit() || quarter < 4 || track.notes.empty()) return;
    // A piano's hands are one person's playing: when either hand's starts are a person's, so are
    // the other's.
    std::vector<int32_t> starts, other;
    for (const auto& note : track.notes)
        if (note) starts.push_back(note->tick);
    if (track.otherHand != nullptr)
        for (const CKScoreEvent* e : track.otherHand->events)
            if (e != nullptr && e->kind == CKScoreEvent::kNoteOn) other.push_back(e->tick);
    if (!IsScatteredPerformedTiming(starts, quarter) && (other.empty() || !IsScatteredPerformedTiming(other, quarter))) return;

    const int64_t sixteenth = quarter / 4;
    const RollReach reach(track, sixteenth);
    std::vector<Played> placed = PlacedNotes(track);
    for (const Played& note : placed) performed_[note.note] = {note.tick, note.duration};

    // The strikes of each hand, the beat grid chosen, each note's written length, the marks.
    Hands hands = HearHands(track, std::move(placed), reach, sixteenth);
    std::vector<std::pair<int64_t, int64_t>> pedal = PedalDown(track);
    MoveOntoBeats(FollowTheTake(track, hands), hands, pedal);
    Strikes strikes = StrikesOfHand(hands, reach, sixteenth);
    if (strikes.list.empty()) return;
    const Beats beats(track);
    const std::vector<OtherStrike> others = LocateStrikes(beats, strikes.list, hands);
    const BeatGrids grids(beats, ChooseBeatGrids(beats, strikes.list, others, quarter), quarter);
    const std::vector<int64_t> heard = PlaceStrikes(grids, strikes.list, others, quarter);
    const std::vector<int64_t> ends = WrittenEnds(track, hands.notes, strikes, heard, pedal, grids);
    for (size_t n = 0; n < hands.notes.size(); ++n) {
        CKScoreNote& note = *hands.notes[n].note;
        const int64_t start = strikes.list[strikes.of[n]].start;
        note.tick = static_cast<int32_t>(std::min<int64_t>(start, INT32_MAX));
        note.duration = static_cast<int32_t>(std::min<int64_t>(ends[n] - start, INT32_MAX - note.tick));
    }
    JoinPedalMarksOfChords(track);
    songEnd_ = MoveSongEndToBarLine(track);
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
