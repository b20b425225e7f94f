#include "tests/support/performed_piano.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <tuple>
#include <utility>

namespace testsupport {

namespace {

constexpr int kQuarter = 480;

// Notes one after another: each step its length in eighths and the keys it strikes.
struct Step {
    int eighths;
    std::vector<int> keys;
};

void Add(std::vector<PianoNote>& notes, const std::vector<Step>& steps, bool left) {
    int tick = 0;
    for (const Step& step : steps) {
        for (int key : step.keys) notes.push_back({tick, step.eighths * kQuarter / 2, key, left});
        tick += step.eighths * kQuarter / 2;
    }
}

// The bar's steps once for each root, moved from the first root.
std::vector<Step> EachBar(const std::vector<Step>& bar, const std::vector<int>& roots) {
    std::vector<Step> steps;
    for (int root : roots)
        for (Step step : bar) {
            for (int& key : step.keys) key += root - roots.front();
            steps.push_back(step);
        }
    return steps;
}

PianoPiece FolkTune() {
    PianoPiece p{"folk tune", 4, 8, {}};
    Add(p.notes, {{2, {67}}, {2, {67}}, {2, {72}}, {2, {74}}, {2, {76}}, {2, {74}}, {4, {72}},
                  {2, {71}}, {2, {69}}, {2, {67}}, {2, {69}}, {4, {71}}, {4, {67}},
                  {2, {67}}, {2, {72}}, {2, {76}}, {2, {79}}, {2, {77}}, {2, {76}}, {2, {74}}, {2, {72}},
                  {2, {74}}, {2, {71}}, {2, {69}}, {2, {71}}, {8, {72}}},
        false);
    Add(p.notes, {{4, {48, 55}}, {4, {48, 55}}, {4, {43, 50}}, {4, {48, 55}}, {4, {43, 50}}, {4, {50, 57}},
                  {4, {43, 50}}, {4, {43, 50}}, {4, {48, 55}}, {4, {45, 52}}, {4, {41, 48}}, {4, {43, 50}},
                  {4, {43, 50}}, {4, {43, 50}}, {8, {36, 43}}},
        true);
    return p;
}

PianoPiece Waltz() {
    PianoPiece p{"waltz", 3, 8, {}};
    Add(p.notes, {{4, {64}}, {2, {67}}, {6, {72}}, {2, {71}}, {2, {69}}, {2, {67}}, {6, {65}},
                  {4, {62}}, {2, {65}}, {6, {71}}, {2, {69}}, {2, {67}}, {2, {65}}, {6, {64}}},
        false);
    Add(p.notes, EachBar({{2, {36}}, {2, {43, 48}}, {2, {43, 48}}}, {36, 36, 41, 41, 38, 43, 43, 36}), true);
    return p;
}

PianoPiece HeldChords() {
    PianoPiece p{"held chords", 4, 8, {}};
    std::vector<Step> tune;
    const int keys[] = {72, 71, 69, 67, 69, 71, 72, 74, 76, 74, 72, 71, 72, 69, 67, 65,
                        64, 65, 67, 69, 71, 72, 74, 76, 77, 76, 74, 72, 71, 72, 74, 72};
    for (int key : keys) tune.push_back({2, {key}});
    Add(p.notes, tune, false);
    Add(p.notes, EachBar({{8, {48, 52, 55}}}, {48, 45, 41, 43, 48, 45, 43, 48}), true);
    return p;
}

PianoPiece BrokenChords() {
    PianoPiece p{"broken chords", 4, 8, {}};
    Add(p.notes, {{4, {76}}, {2, {74}}, {2, {72}}, {4, {74}}, {4, {71}}, {4, {72}}, {2, {76}}, {2, {79}},
                  {8, {77}}, {4, {76}}, {2, {74}}, {2, {72}}, {4, {71}}, {4, {67}}, {6, {69}}, {2, {71}}, {8, {72}}},
        false);
    Add(p.notes, EachBar({{1, {48}}, {1, {55}}, {1, {52}}, {1, {55}}, {1, {48}}, {1, {55}}, {1, {52}}, {1, {55}}},
                         {48, 43, 48, 41, 48, 43, 45, 48}),
        true);
    return p;
}

// A tune over a bass in triplet eighths, root and fifth on the bass staff and the octave above
// the root, from middle C up, on the treble staff: one strike of each beat on the other staff.
PianoPiece TripletArpeggio() {
    PianoPiece p{"triplet arpeggio", 4, 8, {}};
    const int t = kQuarter / 3;
    const int roots[] = {48, 52, 50, 48, 52, 50, 50, 48};
    const int tune[] = {72, 74, 76, 79, 77, 76, 74, 72};
    for (int bar = 0; bar < 8; ++bar) {
        const int at = bar * 4 * kQuarter;
        for (int beat = 0; beat < 4; ++beat)
            for (int k = 0; k < 3; ++k)
                p.notes.push_back({at + beat * kQuarter + k * t, t, roots[bar] + (k == 0 ? 0 : k == 1 ? 7 : 12), true});
        p.notes.push_back({at, kQuarter, tune[bar], false});
        p.notes.push_back({at + kQuarter, kQuarter, tune[bar] - 3, false});
        p.notes.push_back({at + 2 * kQuarter, 2 * kQuarter, tune[bar] - 1, false});
    }
    return p;
}

// A shuffle: a tune of quarter and eighth triplet pairs over a bass in quarters.
PianoPiece Shuffle() {
    PianoPiece p{"shuffle", 4, 8, {}};
    const int t = kQuarter / 3;
    const int roots[] = {43, 43, 36, 36, 43, 38, 43, 43};
    for (int bar = 0; bar < 8; ++bar)
        for (int beat = 0; beat < 4; ++beat) {
            const int at = (bar * 4 + beat) * kQuarter;
            p.notes.push_back({at, 2 * t, 67 + (bar + beat) % 5, false});
            p.notes.push_back({at + 2 * t, t, 72 - (bar + 2 * beat) % 4, false});
            p.notes.push_back({at, kQuarter, roots[bar] + (beat % 2 ? 7 : 0), true});
        }
    return p;
}

// Chords of three keys in each hand, quarters and halves: rolled when played.
PianoPiece Chords() {
    PianoPiece p{"chords", 4, 8, {}};
    const std::vector<int> right[] = {{64, 67, 72}, {65, 69, 72}, {67, 71, 74}, {64, 67, 72}};
    const std::vector<int> left[] = {{36, 43, 48}, {41, 45, 48}, {43, 47, 50}, {36, 43, 48}};
    for (int bar = 0; bar < 8; ++bar) {
        const int at = bar * 4 * kQuarter;
        const int c = bar % 4;
        for (int key : right[c]) {
            p.notes.push_back({at, kQuarter, key, false});
            p.notes.push_back({at + kQuarter, kQuarter, key + 2, false});
            p.notes.push_back({at + 2 * kQuarter, 2 * kQuarter, key, false});
        }
        for (int key : left[c]) {
            p.notes.push_back({at, 2 * kQuarter, key, true});
            p.notes.push_back({at + 2 * kQuarter, 2 * kQuarter, key, true});
        }
    }
    return p;
}

// A boogie: a right hand of quarter and eighth-triplet pairs (swung eighths) over a left hand in
// straight eighths, root, fifth, sixth and fifth.
PianoPiece Boogie() {
    PianoPiece p{"boogie", 4, 8, {}};
    const int t = kQuarter / 3;
    const int roots[] = {36, 36, 41, 36, 43, 41, 36, 43};
    for (int bar = 0; bar < 8; ++bar)
        for (int beat = 0; beat < 4; ++beat) {
            const int at = (bar * 4 + beat) * kQuarter;
            p.notes.push_back({at, 2 * t, 72 + (bar + beat) % 4, false});
            p.notes.push_back({at + 2 * t, t, 67 + (bar + 2 * beat) % 5, false});
            const int upper = roots[bar] + (beat % 2 == 0 ? 7 : 9);
            p.notes.push_back({at, kQuarter / 2, roots[bar], true});
            p.notes.push_back({at + kQuarter / 2, kQuarter / 2, upper, true});
        }
    return p;
}

// Bars in turn straight and in triplets: a bar of eighths, then a bar of eighth triplets, in the
// right hand over half notes.
PianoPiece AlternatingBars() {
    PianoPiece p{"alternating bars", 4, 8, {}};
    const int t = kQuarter / 3;
    for (int bar = 0; bar < 8; ++bar) {
        const int at = bar * 4 * kQuarter;
        for (int beat = 0; beat < 4; ++beat) {
            const int b = at + beat * kQuarter;
            if (bar % 2 == 0) {
                p.notes.push_back({b, kQuarter / 2, 72 + beat, false});
                p.notes.push_back({b + kQuarter / 2, kQuarter / 2, 76 - beat, false});
            } else {
                for (int k = 0; k < 3; ++k) p.notes.push_back({b + k * t, t, 72 + 2 * k + beat % 2, false});
            }
        }
        p.notes.push_back({at, 2 * kQuarter, bar % 2 ? 43 : 48, true});
        p.notes.push_back({at + 2 * kQuarter, 2 * kQuarter, 52, true});
    }
    return p;
}

// A tune in 6/8 over broken chords in eighths: a dotted quarter, a quarter and an eighth a bar.
PianoPiece SixEight() {
    PianoPiece p{"six eight", 6, 8, {}, 3};
    const int e = kQuarter / 2;
    const int roots[] = {48, 43, 48, 45, 41, 43, 48, 43};
    for (int bar = 0; bar < 8; ++bar) {
        const int at = bar * 6 * e;
        p.notes.push_back({at, 3 * e, 72 + bar % 3, false});
        p.notes.push_back({at + 3 * e, 2 * e, 76, false});
        p.notes.push_back({at + 5 * e, e, 74, false});
        for (int k = 0; k < 6; ++k) p.notes.push_back({at + k * e, e, roots[bar] + (k % 3 == 0 ? 0 : k % 3 == 1 ? 7 : 4), true});
    }
    return p;
}

// A 12/8 blues: a right hand of quarter and eighth pairs of each dotted quarter over a left hand
// in eighths.
PianoPiece TwelveEight() {
    PianoPiece p{"twelve eight", 12, 8, {}, 3};
    const int e = kQuarter / 2;
    const int roots[] = {36, 41, 36, 36, 41, 41, 36, 43};
    for (int bar = 0; bar < 8; ++bar)
        for (int group = 0; group < 4; ++group) {
            const int at = (bar * 12 + group * 3) * e;
            p.notes.push_back({at, 2 * e, 72 + (bar + group) % 4, false});
            p.notes.push_back({at + 2 * e, e, 67 + (bar + 2 * group) % 5, false});
            for (int k = 0; k < 3; ++k) p.notes.push_back({at + k * e, e, roots[bar] + (k == 0 ? 0 : k == 1 ? 7 : 12), true});
        }
    return p;
}

// Runs of 16ths in the right hand over quarters.
PianoPiece SixteenthRuns() {
    PianoPiece p{"sixteenth runs", 4, 8, {}};
    const int s = kQuarter / 4;
    for (int bar = 0; bar < 8; ++bar)
        for (int beat = 0; beat < 4; ++beat) {
            const int at = (bar * 4 + beat) * kQuarter;
            for (int k = 0; k < 4; ++k) p.notes.push_back({at + k * s, s, 72 + (beat % 2 ? 4 - k : k) + bar % 3, false});
            p.notes.push_back({at, kQuarter, 48 + (beat % 2 ? 7 : 0), true});
        }
    return p;
}

// A march of dotted pairs: a dotted 8th and a 16th on each of the first three beats and a quarter
// on the fourth, over root and fifth on every beat.
PianoPiece March() {
    PianoPiece p{"march", 4, 8, {}};
    const int s = kQuarter / 4;
    const int roots[] = {48, 43, 48, 41, 48, 43, 45, 48};
    for (int bar = 0; bar < 8; ++bar)
        for (int beat = 0; beat < 4; ++beat) {
            const int at = (bar * 4 + beat) * kQuarter;
            if (beat < 3) {
                p.notes.push_back({at, 3 * s, 72 + (bar + beat) % 5, false});
                p.notes.push_back({at + 3 * s, s, 71 + (bar + 2 * beat) % 4, false});
            } else {
                p.notes.push_back({at, kQuarter, 76 - bar % 3, false});
            }
            p.notes.push_back({at, kQuarter, roots[bar], true});
            p.notes.push_back({at, kQuarter, roots[bar] + 7, true});
        }
    return p;
}

// Gospel fills: a tune in straight eighths whose every other bar ends on a beat of eighth
// triplets, over a bass in quarters.
PianoPiece GospelFills() {
    PianoPiece p{"gospel fills", 4, 8, {}};
    const int t = kQuarter / 3;
    const int roots[] = {43, 48, 43, 50, 43, 48, 50, 43};
    for (int bar = 0; bar < 8; ++bar)
        for (int beat = 0; beat < 4; ++beat) {
            const int at = (bar * 4 + beat) * kQuarter;
            if (beat == 3 && bar % 2 == 0) {
                for (int k = 0; k < 3; ++k) p.notes.push_back({at + k * t, t, 79 - 2 * k - bar % 3, false});
            } else if (beat == 3) {
                p.notes.push_back({at, kQuarter, 74, false});
            } else {
                p.notes.push_back({at, kQuarter / 2, 71 + (bar + beat) % 5, false});
                p.notes.push_back({at + kQuarter / 2, kQuarter / 2, 74 + (bar + 2 * beat) % 3, false});
            }
            p.notes.push_back({at, kQuarter, roots[bar] + (beat % 2 ? 7 : 0), true});
        }
    return p;
}

}  // namespace

PianoPiece Hymn() {
    PianoPiece p{"hymn", 4, 8, {}};
    Add(p.notes, {{2, {64, 72}}, {2, {62, 71}}, {2, {64, 72}}, {2, {65, 74}}, {4, {64, 76}}, {4, {62, 74}},
                  {2, {65, 77}}, {2, {64, 76}}, {4, {62, 74}}, {8, {64, 72}},
                  {2, {64, 72}}, {2, {65, 74}}, {2, {67, 76}}, {2, {65, 77}}, {4, {67, 79}}, {2, {65, 77}}, {2, {64, 76}},
                  {4, {62, 74}}, {4, {62, 71}}, {4, {64, 72}}},
        false);
    Add(p.notes, {{4, {48, 55}}, {4, {43, 55}}, {8, {48, 55}}, {4, {41, 57}}, {4, {43, 55}}, {8, {48, 55}},
                  {4, {48, 55}}, {4, {41, 57}}, {4, {40, 55}}, {4, {45, 57}}, {4, {43, 55}}, {4, {43, 53}}, {4, {48, 55}}},
        true);
    return p;
}

PianoPiece Chorale() {
    PianoPiece p{"chorale", 4, 16, {}};
    // Each bar's two chords over its root: C, F, G, C, A minor, D minor, G, C, twice.
    const std::vector<int> chords[][2] = {
        {{64, 67, 72}, {64, 67, 72}}, {{65, 69, 72}, {65, 69, 74}}, {{67, 71, 74}, {65, 67, 71}}, {{64, 67, 72}, {64, 67, 72}},
        {{64, 69, 72}, {64, 69, 76}}, {{65, 69, 74}, {65, 69, 77}}, {{67, 71, 74}, {65, 71, 74}}, {{64, 67, 72}, {64, 67, 72}},
    };
    const int roots[] = {48, 41, 43, 48, 45, 38, 43, 36};
    for (int bar = 0; bar < 16; ++bar) {
        const int at = bar * 4 * kQuarter;
        for (int half = 0; half < 2; ++half)
            for (const int key : chords[bar % 8][half]) p.notes.push_back({at + half * 2 * kQuarter, 2 * kQuarter, key, false});
        p.notes.push_back({at, 4 * kQuarter, roots[bar % 8], true});
        p.notes.push_back({at, 4 * kQuarter, roots[bar % 8] + 7, true});
    }
    return p;
}

PianoPiece Ballad() {
    PianoPiece p{"ballad", 4, 8, {}};
    const int roots[] = {36, 41, 43, 36, 45, 41, 43, 36};
    const int tune[] = {76, 74, 72, 74, 76, 79, 77, 76};
    for (int bar = 0; bar < 8; ++bar) {
        const int at = bar * 4 * kQuarter;
        // A whole-note bass under the same hand's half chords; in the even bars, under a tune in
        // half notes, chords after the beats whose top is middle C: a half and a quarter.
        p.notes.push_back({at, 4 * kQuarter, roots[bar], true});
        if (bar % 2 == 1) {
            for (const int beat : {1, 3})
                for (const int key : {52, 55, 60}) p.notes.push_back({at + beat * kQuarter, (beat == 1 ? 2 : 1) * kQuarter, key, true});
            p.notes.push_back({at, 2 * kQuarter, tune[bar], false});
            p.notes.push_back({at + 2 * kQuarter, 2 * kQuarter, tune[bar] - 2, false});
        } else {
            for (const int half : {0, 2})
                for (const int key : {48, 52, 55}) p.notes.push_back({at + half * kQuarter, 2 * kQuarter, key, true});
            for (int beat = 0; beat < 4; ++beat) p.notes.push_back({at + beat * kQuarter, kQuarter, tune[bar] - (beat % 2) * 3 + beat, false});
        }
    }
    return p;
}

PianoPiece Nocturne() {
    PianoPiece p{"nocturne", 4, 8, {}};
    const int roots[] = {36, 41, 43, 36, 33, 38, 43, 36};
    for (int bar = 0; bar < 8; ++bar) {
        const int at = bar * 4 * kQuarter;
        const int r = roots[bar];
        const int figure[] = {r, r + 7, r + 12, r + 16, r + 19, r + 16, r + 12, r + 7};
        for (int k = 0; k < 8; ++k) p.notes.push_back({at + k * kQuarter / 2, kQuarter / 2, std::min(figure[k], 59), true});
        const int top = 72 + (bar * 5) % 7;
        if (bar % 2 == 0) {
            p.notes.push_back({at, 3 * kQuarter, top, false});
            p.notes.push_back({at + 3 * kQuarter, kQuarter, top - 1, false});
        } else {
            p.notes.push_back({at, 2 * kQuarter, top, false});
            p.notes.push_back({at + 2 * kQuarter, 2 * kQuarter, top + 2, false});
        }
    }
    return p;
}

std::vector<PedalChange> LegatoPedal(const std::vector<PianoNote>& notes, int upMs, int downMs, int division,
                                     int usPerQuarter) {
    const auto ticks = [&](int ms) { return static_cast<int>(static_cast<long long>(ms) * 1000 * division / usPerQuarter); };
    std::vector<int> strikes;
    int end = 0;
    for (const PianoNote& n : notes) {
        strikes.push_back(n.tick);
        end = std::max(end, n.tick + n.length);
    }
    std::sort(strikes.begin(), strikes.end());
    strikes.erase(std::unique(strikes.begin(), strikes.end()), strikes.end());
    std::vector<PedalChange> pedal;
    for (const int tick : strikes) {
        if (tick + ticks(upMs) > 0) pedal.push_back({tick + ticks(upMs), false});
        pedal.push_back({tick + ticks(downMs), true});
    }
    // Let go at the end of the last chord.
    if (!strikes.empty()) pedal.push_back({end + ticks(upMs), false});
    return pedal;
}

std::vector<PianoPiece> TwoHandPieces() { return {FolkTune(), Waltz(), HeldChords(), BrokenChords()}; }

std::vector<PianoPiece> ThreesAndChords() { return {TripletArpeggio(), Shuffle(), Chords()}; }

std::vector<PianoPiece> MoreShapes() { return {Boogie(), AlternatingBars(), SixEight(), TwelveEight(), SixteenthRuns()}; }

std::vector<PianoPiece> MarchAndFills() { return {March(), GospelFills()}; }

PianoPiece Repeated(const PianoPiece& piece, int bars) {
    const int barTicks = piece.numerator * kQuarter * 4 >> piece.denominatorPower;
    PianoPiece longer{piece.name + " x" + std::to_string(bars), piece.numerator, bars, {}, piece.denominatorPower};
    for (int from = 0; from < bars; from += std::max(piece.bars, 1))
        for (PianoNote n : piece.notes)
            if (n.tick / barTicks + from < bars) {
                n.tick += from * barTicks;
                longer.notes.push_back(n);
            }
    return longer;
}

namespace {

// A tick played at a tempo that swings percent either way and back every period ticks, the
// piece's start kept.
int Drifted(int tick, int percent, int period) {
    if (percent == 0 || period <= 0) return tick;
    const double turn = 2 * 3.14159265358979 / period;
    return tick + static_cast<int>(std::lround(percent / 100.0 * std::sin(turn * tick) / turn));
}

}  // namespace

std::vector<PianoNote> Perform(const std::vector<PianoNote>& notes, const Performance& how, int division,
                               int usPerQuarter) {
    std::mt19937 random(how.seed);
    std::uniform_int_distribution<int> jitter(-how.jitterMs, how.jitterMs);
    std::uniform_int_distribution<int> held(how.heldMinPercent, how.heldMaxPercent);
    const bool leftOwn = how.leftHeldMinPercent > 0 && how.leftHeldMaxPercent > 0;
    std::uniform_int_distribution<int> leftHeld(leftOwn ? how.leftHeldMinPercent : 1, leftOwn ? how.leftHeldMaxPercent : 1);
    const auto ticks = [&](int ms) { return static_cast<int>(static_cast<long long>(ms) * 1000 * division / usPerQuarter); };
    // Each hand's chords, or the keys of both hands at one tick when rolled across them: the notes
    // of one tick from the lowest key up, or from the top key down.
    std::map<std::tuple<bool, int>, std::vector<int>> chords;  // hand, tick: keys
    const auto chordOf = [&](const PianoNote& n) { return std::make_tuple(how.rollAcross ? false : n.left, n.tick); };
    for (const PianoNote& n : notes) chords[chordOf(n)].push_back(n.key);
    for (auto& [at, keys] : chords) std::sort(keys.begin(), keys.end());
    std::vector<PianoNote> played;
    for (const PianoNote& n : notes) {
        const std::vector<int>& chord = chords[chordOf(n)];
        const int place = static_cast<int>(std::find(chord.begin(), chord.end(), n.key) - chord.begin());
        const int rolled = how.rollMs >= 0 ? place * how.rollMs : (static_cast<int>(chord.size()) - 1 - place) * -how.rollMs;
        const int ms = (n.left ? how.leftMs : 0) + jitter(random) + rolled;
        const int start = std::max(0, Drifted(n.tick, how.driftPercent, how.driftTicks) + ticks(ms));
        const int length = std::max(1, n.length * (n.left && leftOwn ? leftHeld(random) : held(random)) / 100);
        played.push_back({start, length, n.key, n.left});
    }
    // A key struck again is released first, as on a keyboard.
    std::stable_sort(played.begin(), played.end(), [](const PianoNote& a, const PianoNote& b) { return a.tick < b.tick; });
    std::map<int, size_t> last;  // key: its latest note
    for (size_t i = 0; i < played.size(); ++i) {
        const auto before = last.find(played[i].key);
        if (before != last.end()) {
            PianoNote& held = played[before->second];
            held.length = std::max(1, std::min(held.length, played[i].tick - held.tick));
        }
        last[played[i].key] = i;
    }
    return played;
}

namespace {

// The notes and pedal changes onto a track, the right hand's on channel 0 and the left's on
// leftChannel; the pedal's on pedalChannel.
void WriteNotes(TrackBuilder& track, const std::vector<PianoNote>& notes, int leftChannel, const std::vector<PedalChange>& pedal,
                int pedalChannel = 0) {
    // Tick x 3: a release first, then a pedal change, then a press.
    enum Kind { kOff, kPedal, kOn };
    struct Event {
        Kind kind;
        PianoNote note;
        bool down;
        int value;
    };
    std::multimap<int, Event> ordered;
    for (const PianoNote& n : notes) {
        ordered.emplace((n.tick + n.length) * 3 + kOff, Event{kOff, n, false, 0});
        ordered.emplace(n.tick * 3 + kOn, Event{kOn, n, false, 0});
    }
    for (const PedalChange& p : pedal) ordered.emplace(p.tick * 3 + kPedal, Event{kPedal, {}, p.down, p.value});
    int at = 0;
    for (const auto& [key, event] : ordered) {
        const int tick = key / 3;
        const int channel = event.note.left ? leftChannel : 0;
        const auto delta = static_cast<uint32_t>(tick - at);
        if (event.kind == kOn) track.NoteOn(delta, channel, event.note.key, 80);
        else if (event.kind == kOff) track.NoteOff(delta, channel, event.note.key);
        else track.Control(delta, pedalChannel, 64, event.down ? event.value : 0);
        at = tick;
    }
}

// A format 1 file's division and conductor track: tempo and meter, ending after the notes.
void AddConductor(SmfBuilder& b, const std::vector<PianoNote>& notes, int numerator, int division, int usPerQuarter,
                  int denominatorPower, const std::vector<PedalChange>& pedal, const std::vector<TempoChange>& tempi = {}) {
    b.Division(static_cast<uint16_t>(division));
    int end = 0;
    for (const PianoNote& n : notes) end = std::max(end, n.tick + n.length);
    for (const PedalChange& p : pedal) end = std::max(end, p.tick);
    auto& conductor = b.Track().Name("Conductor").Tempo(0, static_cast<uint32_t>(usPerQuarter)).TimeSignature(0, numerator, denominatorPower);
    int at = 0;
    for (const TempoChange& t : tempi) {
        conductor.Tempo(static_cast<uint32_t>(t.tick - at), static_cast<uint32_t>(t.usPerQuarter));
        at = t.tick;
    }
    conductor.EndOfTrack(static_cast<uint32_t>(std::max(end - at, 0)));
}

}  // namespace

Bytes BuildPianoTrack(const std::vector<PianoNote>& notes, const std::string& name, int numerator, int leftChannel,
                      int division, int usPerQuarter, int denominatorPower, const std::vector<PedalChange>& pedal,
                      const std::vector<TempoChange>& tempi) {
    SmfBuilder b;
    AddConductor(b, notes, numerator, division, usPerQuarter, denominatorPower, pedal, tempi);
    auto& track = b.Track().Name(name).Program(0, 0, 0);
    if (leftChannel != 0) track.Program(0, leftChannel, 0);
    WriteNotes(track, notes, leftChannel, pedal);
    return b.Build();
}

Bytes BuildPianoHands(const std::vector<PianoNote>& notes, int numerator, int division, int usPerQuarter,
                      const std::vector<PedalChange>& pedal, bool pedalLeft) {
    return BuildPianoHands(notes, numerator, division, usPerQuarter, pedalLeft ? std::vector<PedalChange>{} : pedal,
                           pedalLeft ? pedal : std::vector<PedalChange>{});
}

Bytes BuildPianoHands(const std::vector<PianoNote>& notes, int numerator, int division, int usPerQuarter,
                      const std::vector<PedalChange>& rightPedal, const std::vector<PedalChange>& leftPedal) {
    SmfBuilder b;
    std::vector<PedalChange> pedal = rightPedal;
    pedal.insert(pedal.end(), leftPedal.begin(), leftPedal.end());
    AddConductor(b, notes, numerator, division, usPerQuarter, 2, pedal);
    for (const bool left : {false, true}) {
        std::vector<PianoNote> hand;
        std::copy_if(notes.begin(), notes.end(), std::back_inserter(hand), [&](const PianoNote& n) { return n.left == left; });
        auto& track = b.Track().Name(left ? "Piano LH" : "Piano RH").Program(0, left ? 1 : 0, 0);
        WriteNotes(track, hand, 1, left ? leftPedal : rightPedal, left ? 1 : 0);
    }
    return b.Build();
}

}  // namespace testsupport
