/*
 * Holds short two-hand songs as note tables and turns any of them into MIDI bytes. Each song
 * function places its notes in the song's own units, eighths or fractions of one, independent of
 * any division. BuildMeterSong then takes the division, has UnitTicks turn one unit into ticks,
 * and passes each hand to WriteHand, which sorts the notes into delta-timed events. TickToMs gives
 * matching times only for the same division and tempo as the build.
 */
#include "tests/support/meter_songs.h"

#include <algorithm>
#include <map>
#include <utility>

namespace testsupport {

namespace {

constexpr int kC4 = 60;

// The notes in order as note events: (tick, off before on at one tick, key).
void WriteHand(TrackBuilder& track, int channel, const std::vector<MeterNote>& notes, int unit) {
    // The map sorts by tick, then 0 for off before 1 for on, so a key repeated without a gap is
    // released before it is struck again. A note needs a length above 0, or its own off would sort
    // ahead of its on. The pointers refer into notes, which must stay unchanged meanwhile.
    std::multimap<std::pair<int, int>, const MeterNote*> events;
    for (const MeterNote& n : notes) {
        events.insert({{n.start * unit, 1}, &n});
        events.insert({{(n.start + n.length) * unit, 0}, &n});
    }
    int at = 0;
    for (const auto& [when, note] : events) {
        const int delta = when.first - at;
        at = when.first;
        if (when.second == 1) track.NoteOn(static_cast<uint32_t>(delta), channel, note->key, note->velocity);
        else track.NoteOff(static_cast<uint32_t>(delta), channel, note->key);
    }
}

MeterSong PickupWaltz() {
    MeterSong s{"3/4 pickup, three quarters", 3, 2, 2};
    const int right[] = {67, 72, 74, 76, 77, 79, 76, 72, 74, 71};
    int at = 0;
    for (int key : right) {
        s.right.push_back({at, 2, key});
        at += 2;
    }
    // Ten quarters end at 20, so this dotted half fills the last bar, 20 to 26: a pickup of 2 and
    // four bars of 6.
    s.right.push_back({at, 6, 72});
    at += 6;
    s.left = {{2, 6, 48}, {8, 6, 43}, {14, 6, 48}, {20, 6, 43}};
    s.lengthEighths = at;
    return s;
}

MeterSong TiedWaltz() {
    MeterSong s{"3/4 halves tied over the bar", 3, 2};
    s.right = {{0, 2, 72}, {2, 2, 74}};
    for (int k = 0; k < 4; ++k) {
        // With a bar line every 6 eighths, k = 0 gives a half from 4 to 8 over the line at 6, and
        // k = 3 one from 22 to 26 over the line at 24.
        s.right.push_back({4 + 6 * k, 4, 76 - k});
        s.right.push_back({8 + 6 * k, 2, 72 + k});
    }
    s.left = {{0, 6, 48}, {6, 6, 43}, {12, 6, 45}, {18, 6, 41}, {24, 6, 48}};
    s.lengthEighths = 30;
    return s;
}

MeterSong DottedSixEight() {
    MeterSong s{"6/8 dotted quarters", 6, 3};
    const int right[] = {72, 74, 76, 72, 77, 76, 74, 72};
    for (int i = 0; i < 8; ++i) s.right.push_back({3 * i, 3, right[i]});
    s.right.push_back({24, 2, 71});
    s.right.push_back({26, 1, 72});
    s.right.push_back({27, 3, 72});
    for (int i = 0; i < 5; ++i) s.left.push_back({6 * i, 6, i % 2 == 0 ? 48 : 43});
    s.lengthEighths = 30;
    return s;
}

MeterSong TiedFourFour() {
    MeterSong s{"4/4 dotted half over the bar", 4, 2};
    s.right = {{0, 2, 72}, {2, 2, 74}};
    for (int k = 0; k < 3; ++k) {
        s.right.push_back({4 + 8 * k, 6, 76 + k});
        s.right.push_back({10 + 8 * k, 2, 74});
    }
    s.right.push_back({28, 4, 72});
    for (int i = 0; i < 4; ++i) s.left.push_back({8 * i, 8, i % 2 == 0 ? 48 : 43});
    s.lengthEighths = 32;
    return s;
}

MeterSong SixteenthRuns() {
    MeterSong s{"4/4 sixteenths and triplets", 4, 2};
    // Six units an eighth hold both a sixteenth (3) and a sixteenth triplet note (2) as whole
    // numbers, which makes a 4/4 bar 48 units.
    s.unitsPerEighth = 6;
    for (int bar = 0; bar < 2; ++bar) {
        const int at = 48 * bar;
        const int sixteenths[] = {72, 74, 76, 77};
        for (int i = 0; i < 4; ++i) s.right.push_back({at + 3 * i, 3, sixteenths[i]});
        s.right.push_back({at + 12, 6, 79});
        const int triplet[] = {76, 74, 72};
        for (int i = 0; i < 3; ++i) s.right.push_back({at + 18 + 2 * i, 2, triplet[i]});
        s.right.push_back({at + 24, bar == 0 ? 12 : 24, 74});
        if (bar == 0) s.right.push_back({at + 36, 12, 72});
        s.left.push_back({at, 24, 48});
        s.left.push_back({at + 24, 24, 43});
    }
    // Still counted in eighths, not units: 96 / 6 = 16.
    s.lengthEighths = 16;
    return s;
}

MeterSong MiddleCTurns() {
    MeterSong s{"hands take turns on middle C", 4, 2};
    s.rightName = "Solo-Right";
    s.leftName = "Solo-Left";
    // A bar each, then half a bar each.
    for (int beat = 0; beat < 16; ++beat) {
        // Beats 0-3 go left and 4-7 right; from beat 8 on the hands swap every two beats, so 8-9
        // go left and 10-11 right.
        const bool left = beat < 8 ? beat < 4 : beat % 4 < 2;
        (left ? s.left : s.right).push_back({2 * beat, 2, kC4});
    }
    // The lesson ends on a loud whole note.
    s.right.push_back({32, 8, kC4, 126});
    s.lengthEighths = 40;
    return s;
}

// Each pitch twice in a row, as a scale in pairs of quarters.
MeterSong RepeatedPairs() {
    MeterSong s{"4/4 repeated quarters in pairs", 4, 2};
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 16; ++i) s.right.push_back({2 * i, 2, scale[i / 2]});
    for (int bar = 0; bar < 4; ++bar) s.left.push_back({8 * bar, 8, bar % 2 == 0 ? 48 : 43});
    s.lengthEighths = 32;
    return s;
}

// One hand in two voices: a whole note held under four quarters that start with it.
MeterSong HeldUnderMoving() {
    MeterSong s{"4/4 a whole note under moving quarters", 4, 2};
    for (int bar = 0; bar < 2; ++bar) {
        const int at = 8 * bar;
        s.right.push_back({at, 8, kC4});
        const int moving[] = {64, 65, 66, 67};
        for (int i = 0; i < 4; ++i) s.right.push_back({at + 2 * i, 2, moving[i]});
        s.left.push_back({at, 8, 48});
    }
    s.lengthEighths = 16;
    return s;
}

// The right hand in dyads and triads, the left in single notes.
MeterSong RightHandChords() {
    MeterSong s{"4/4 right-hand dyads and triads", 4, 2};
    const std::vector<std::vector<int>> chords = {{64, 67}, {65, 69}, {67, 71}, {64, 67, 72},
                                                  {65, 69, 72}, {62, 67, 71}, {60, 64, 67}};
    for (size_t i = 0; i < chords.size(); ++i) {
        const int length = i + 1 == chords.size() ? 4 : 2;
        for (int key : chords[i]) s.right.push_back({2 * static_cast<int>(i), length, key});
    }
    for (int beat = 0; beat < 8; ++beat) s.left.push_back({2 * beat, 2, beat % 2 == 0 ? 48 : 43});
    s.lengthEighths = 16;
    return s;
}

// A melody ending on a triad whose notes the file starts a few ticks apart, lowest first.
MeterSong RolledTriad() {
    MeterSong s{"4/4 a triad the file rolls", 4, 2};
    s.unitsPerEighth = 24;
    const int melody[] = {72, 71, 69, 67, 65, 64};
    for (int i = 0; i < 6; ++i) s.right.push_back({48 * i, 48, melody[i]});
    const int triad[] = {60, 64, 67};
    // The keys start at units 288, 289 and 290 and their lengths shrink by as much, so all end
    // together at 384. At division 480 a unit is 5 ticks.
    for (int i = 0; i < 3; ++i) s.right.push_back({288 + i, 96 - i, triad[i]});
    s.left = {{0, 192, 48}, {192, 192, 43}};
    s.lengthEighths = 16;
    return s;
}

// Loud notes in a file of no song conventions: each bar's first beat at 126 or 127.
MeterSong LoudDownbeats() {
    MeterSong s{"4/4 loud downbeats", 4, 2};
    const int melody[] = {72, 74, 76, 77, 79, 77, 76, 74, 72, 71, 72, 74};
    // Beats 0 and 8 get 126 and beat 4 gets 127, so both loud values open a bar in this hand.
    for (int i = 0; i < 12; ++i) s.right.push_back({2 * i, 2, melody[i], i % 4 == 0 ? (i % 8 == 0 ? 126 : 127) : 90});
    s.right.push_back({24, 8, 72, 126});
    for (int bar = 0; bar < 4; ++bar) s.left.push_back({8 * bar, 8, bar % 2 == 0 ? 48 : 43, bar == 3 ? 127 : 90});
    s.lengthEighths = 32;
    return s;
}

}  // namespace

std::vector<MeterSong> PracticeMeterSongs() {
    return {PickupWaltz(),     TiedWaltz(),       DottedSixEight(), TiedFourFour(), MiddleCTurns(),
            SixteenthRuns(),   RepeatedPairs(),   HeldUnderMoving(), RightHandChords(), RolledTriad(),
            LoudDownbeats()};
}

Bytes BuildMeterSong(const MeterSong& song, int division, int usPerQuarter) {
    const int eighth = division / 2;
    SmfBuilder b;
    b.Division(static_cast<uint16_t>(division));
    auto& conductor = b.Track().Tempo(0, static_cast<uint32_t>(usPerQuarter));
    if (song.pickupEighths > 0) {
        // A short first measure, then the song's meter.
        const int pickupBeats = song.pickupEighths >> (3 - song.denominatorPower);
        // A pickup of 2 eighths in a quarter meter is 2 >> 1 = 1 beat, so the first signature is
        // 1/4 and the song's own follows 480 ticks later at division 480. The pickup has to be
        // whole beats, or the short bar and the second signature's tick disagree.
        conductor.TimeSignature(0, pickupBeats, song.denominatorPower)
            .TimeSignature(static_cast<uint32_t>(song.pickupEighths * eighth), song.numerator, song.denominatorPower);
    } else {
        conductor.TimeSignature(0, song.numerator, song.denominatorPower);
    }
    conductor.EndOfTrack(0);
    const int unit = UnitTicks(song, division);
    WriteHand(b.Track().Name(song.rightName), 0, song.right, unit);
    WriteHand(b.Track().Name(song.leftName), 1, song.left, unit);
    return b.Build();
}

// Both divisions drop remainders, so exact times need a division that is a multiple of twice
// unitsPerEighth: 480 / 2 / 6 = 40, but 120 / 2 / 24 gives 2 rather than 2.5. The max keeps a unit
// count of 0 from dividing by zero.
int UnitTicks(const MeterSong& song, int division) { return division / 2 / std::max(song.unitsPerEighth, 1); }

int TickToMs(long long tick, int division, int usPerQuarter) {
    const long long us = tick * usPerQuarter;
    // Adding half of per rounds to the nearest for ticks from 0 up: tick 15 at division 480 and
    // tempo 500000 is 7500000 / 480000 = 15.625, which comes out as 16.
    const long long per = static_cast<long long>(division) * 1000;
    return static_cast<int>((us + per / 2) / per);
}

}  // namespace testsupport
