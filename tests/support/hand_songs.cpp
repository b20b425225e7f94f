/*
 * Composes four songs in absolute ticks and turns them into Standard MIDI File bytes. Each song
 * function fills TimedTrack objects, which queue events as closures in whatever order the code
 * finds convenient; WriteTo then sorts a queue and replays it into a TrackBuilder as delta times.
 * A cursor t walks the measures, so the lengths in each tune have to add up to the end tick handed
 * to WriteTo. Notation marks and grace notes travel as key pressure messages beside the notes.
 */
#include "tests/support/hand_songs.h"

#include <algorithm>
#include <functional>

#include "tests/support/smf_builder.h"

namespace testsupport {

namespace {

constexpr uint32_t kQ = 480;
constexpr uint32_t kE = kQ / 2;
constexpr uint32_t kH = 2 * kQ;
constexpr uint32_t kDottedHalf = 3 * kQ;

// Notation markup codes carried as key pressure on key 0.
constexpr int kPp = 0x14, kP = 0x15, kMf = 0x17, kF = 0x18;
constexpr int kCrescStart = 0x3F, kCrescEnd = 0x40;
constexpr int kSlurStart = 0x43, kSlurEnd = 0x44;
constexpr int kStaccato = 0x45, kAccent = 0x46;
constexpr int kOctaveUpStart = 0x4C, kOctaveUpEnd = 0x4D;
constexpr int kBassClef = 0x04;
// Pressure on this key marks a grace note, and the pressure value then carries the grace note's
// pitch. Pressure on key 0 carries a markup code instead.
constexpr int kGraceKey = 1;

// Events of one track by tick; at one tick note-offs come first, then texts and marks, then note-ons.
class TimedTrack {
public:
    void Note(uint32_t tick, uint32_t length, int key, int velocity = 90) {
        // The closure captures this, not a copy of channel, so the channel in force is the one set
        // when WriteTo runs. The TimedTrack has to stay alive and in place until then.
        Add(tick, 2, [=](TrackBuilder& t, uint32_t d) { t.NoteOn(d, channel, key, velocity); });
        Add(tick + length, 0, [=](TrackBuilder& t, uint32_t d) { t.NoteOff(d, channel, key); });
    }
    void Chord(uint32_t tick, uint32_t length, std::initializer_list<int> keys) {
        for (int key : keys) Note(tick, length, key);
    }
    void Mark(uint32_t tick, int code) { Pressure(tick, 0, code); }
    void Grace(uint32_t tick, int key) { Pressure(tick, kGraceKey, key); }
    void Pedal(uint32_t tick, bool down) {
        Add(tick, 1, [=](TrackBuilder& t, uint32_t d) { t.Control(d, channel, 64, down ? 127 : 0); });
    }
    void Lyric(uint32_t tick, const std::string& text) {
        Add(tick, 1, [=](TrackBuilder& t, uint32_t d) { t.Lyric(d, text); });
    }
    void Marker(uint32_t tick, const std::string& text) {
        Add(tick, 1, [=](TrackBuilder& t, uint32_t d) { t.Marker(d, text); });
    }
    void Meter(uint32_t tick, int numerator, int denominatorPower) {
        Add(tick, 1, [=](TrackBuilder& t, uint32_t d) { t.TimeSignature(d, numerator, denominatorPower); });
    }
    void Key(uint32_t tick, int sharps) {
        Add(tick, 1, [=](TrackBuilder& t, uint32_t d) { t.KeySignature(d, sharps); });
    }
    // Converts absolute ticks to deltas: each event is written with its distance from the one
    // before, so events at 0, 480 and 480 get deltas 0, 480 and 0. The count starts at tick 0, so
    // whatever the builder already holds must lie at tick 0 too.
    void WriteTo(TrackBuilder& track, uint32_t end) {
        // Stability matters for events of equal tick and order: marks, lyrics and grace notes come
        // out in the order they were queued, which the songs below rely on.
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) {
                             // When a key repeats without a gap, as the two G4 quarters in the
                             // piano piece's second measure do, the first note's off must precede
                             // the second note's on, or it would end the new note.
                             return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
                         });
        uint32_t now = 0;
        for (const Event& e : events_) {
            e.write(track, e.tick - now);
            now = e.tick;
        }
        // If the last event lies past end, the track closes right there at delta 0; the unsigned
        // subtraction would otherwise wrap to a huge delta.
        track.EndOfTrack(end > now ? end - now : 0);
    }

    int channel = 0;

private:
    struct Event {
        uint32_t tick;
        int order;
        std::function<void(TrackBuilder&, uint32_t)> write;
    };
    void Add(uint32_t tick, int order, std::function<void(TrackBuilder&, uint32_t)> write) {
        events_.push_back({tick, order, std::move(write)});
    }
    void Pressure(uint32_t tick, int key, int value) {
        Add(tick, 1, [=](TrackBuilder& t, uint32_t d) {
            // 0xA0 is the polyphonic key pressure status and its low four bits hold the channel,
            // so channel must stay within 0 to 15.
            t.Message(d, static_cast<uint8_t>(0xA0 | channel),
                      {static_cast<uint8_t>(key), static_cast<uint8_t>(value)});
        });
    }
    std::vector<Event> events_;
};

// Writes everything at tick 0 and leaves the track open, so the caller must end it. The
// denominator is given as a power of two: 3 and 2 mean 3/4.
TrackBuilder& Conductor(SmfBuilder& song, const std::string& title, const std::string& credits, int numerator,
                        int power, int sharps) {
    return song.Track()
        .Name(title)
        .Text(0, credits)
        .Tempo(0, 600000)
        .TimeSignature(0, numerator, power)
        .KeySignature(0, sharps);
}

// (1) Two hands in G major, 3/4: chords, seconds, two voices, beams, ties, slurs, dynamics, pedal.
HandSong PianoPiece() {
    SmfBuilder song;
    song.Format(1).Division(kQ);
    Conductor(song, "Minuet in G", "Virellan/Hand Made/Piano", 3, 2, 1).EndOfTrack(8 * kDottedHalf);

    TimedTrack right;
    uint32_t t = 0;
    right.Mark(t, kP);
    right.Note(t, kQ, 74);  // m1: D5, then four beamed eighths under a slur
    t = kQ;
    right.Mark(t, kSlurStart);
    for (int key : {67, 69, 71, 72}) right.Note(t, kE, key), t += kE;
    // The loop has already moved t past the last eighth, to 1440. Stepping back one eighth puts
    // the slur's end at 1200, on the note it closes.
    right.Mark(t - kE, kSlurEnd);
    t = kDottedHalf;  // m2: D5 G4 G4, staccato
    for (int key : {74, 67, 67}) {
        right.Mark(t, kStaccato);
        right.Note(t, kQ, key);
        t += kQ;
    }
    right.Mark(t, kCrescStart);  // m3: E5, eighths C5 D5 E5 F#5
    right.Note(t, kQ, 76);
    t += kQ;
    for (int key : {72, 74, 76, 78}) right.Note(t, kE, key), t += kE;
    // Here t is the first tick of measure 4, so the crescendo ends where the forte begins; being
    // queued first, its end is also written first.
    right.Mark(t, kCrescEnd);
    right.Mark(t, kF);  // m4: G5 accented, G4 G4
    right.Mark(t, kAccent);
    right.Note(t, kQ, 79), right.Note(t + kQ, kQ, 67), right.Note(t + kH, kQ, 67);
    t += kDottedHalf;
    right.Mark(t, kMf);  // m5: chords, a third, two seconds
    right.Chord(t, kQ, {72, 76});
    right.Chord(t + kQ, kQ, {71, 72});
    right.Chord(t + kH, kQ, {69, 71, 74});
    t += kDottedHalf;
    // D5 sounds for the whole measure while three quarters move below it. The overlapping lengths
    // are what call for two voices.
    right.Note(t, kDottedHalf, 74);  // m6: two voices, D5 held over B4 A4 G4
    right.Note(t, kQ, 71), right.Note(t + kQ, kQ, 69), right.Note(t + kH, kQ, 67);
    t += kDottedHalf;
    right.Mark(t, kPp);  // m7-8: a chord tied over the bar line, then a rest
    // One pair of notes lasts 1440 + 960 = 2400 ticks, from 8640 to 11040. It crosses the bar line
    // at 10080 and leaves the final quarter, up to 11520, silent.
    right.Chord(t, kDottedHalf + kH, {67, 71});
    right.WriteTo(song.Track().Name("Right Hand"), 8 * kDottedHalf);

    TimedTrack left;
    left.channel = 1;
    t = 0;
    left.Mark(t, kBassClef);
    left.Pedal(t, true);
    left.Chord(t, kH, {43, 47, 50}), left.Note(t + kH, kQ, 45);
    t += kDottedHalf;
    left.Pedal(t, false);
    left.Note(t, kDottedHalf, 47);
    t += kDottedHalf;
    left.Note(t, kDottedHalf, 48);
    t += kDottedHalf;
    left.Note(t, kDottedHalf, 47);
    t += kDottedHalf;
    left.Note(t, kQ, 45), left.Note(t + kQ, kQ, 43), left.Note(t + kH, kQ, 42);
    t += kDottedHalf;
    left.Chord(t, kH, {43, 47}), left.Note(t + kH, kQ, 38);
    t += kDottedHalf;
    left.Pedal(t, true);
    left.Chord(t, kDottedHalf + kH, {31, 43});
    // The pedal is released on the tick where the last chord ends; note-offs sort first, so the
    // release follows them.
    left.Pedal(t + kDottedHalf + kH, false);
    left.WriteTo(song.Track().Name("Left Hand"), 8 * kDottedHalf);
    return {"piano_minuet", {0, 1}, song.Build()};
}

// (2) A tune with lyrics, extenders and chord symbols; its verse is played twice with two
// different closing measures, as a repeat with first and second endings is played.
HandSong LyricSong() {
    constexpr uint32_t kBar = 4 * kQ;
    SmfBuilder song;
    song.Format(1).Division(kQ);
    // The chord names are spread over the whole song, so they are queued here and merged into the
    // first track after its opening events.
    TimedTrack conductor;
    struct ChordAt {
        uint32_t tick;
        const char* name;
    };
    const ChordAt chords[] = {{0, "C"},          {kBar, "F"},          {2 * kBar, "G7"},     {3 * kBar, "C"},
                              {4 * kBar, "C"},   {5 * kBar, "F"},      {6 * kBar, "G7"},     {7 * kBar, "Am"},
                              {7 * kBar + kH, "Bb7"}, {8 * kBar, "F"}, {9 * kBar, "G7"}, {9 * kBar + kH, "C"}};
    for (const ChordAt& c : chords) conductor.Marker(c.tick, c.name);
    TrackBuilder& head = song.Track();
    head.Name("Evening Bells").Text(0, "Virellan/Hand Made/Choir").Tempo(0, 500000);
    head.TimeSignature(0, 4, 2).KeySignature(0, 0);
    // The title, credits, tempo and signatures above all have delta 0, so the builder is still at
    // tick 0 as WriteTo expects.
    conductor.WriteTo(head, 10 * kBar);

    struct Sung {
        uint32_t length;
        int key;
        const char* lyric;  // null: the syllable before is held (an extender)
    };
    const Sung verse[] = {{kQ, 67, "Ring "}, {kQ, 67, "the "}, {kQ, 69, "eve"}, {kQ, 67, "ning "},
                          {kQ, 65, "bells "}, {kQ, 69, "a"}, {kH, 72, "cross "},
                          {kQ, 71, "the "}, {kQ, 67, "still "}, {kE, 65, "blue "}, {kE, 64, nullptr},
                          {kQ, 62, "sea, "}};
    const Sung firstEnding[] = {{kH, 64, "home "}, {kQ, 62, nullptr}, {kQ, 60, "now. "}};
    const Sung secondEnding[] = {{kQ, 64, "and "}, {kQ, 65, "we "}, {kH, 67, "go, "}};
    const Sung coda[] = {{kQ, 69, "slow"}, {kQ, 67, "ly "}, {kQ, 65, "we "}, {kQ, 64, "come "},
                         {kDottedHalf, 60, "home. "}, {kQ, 0, nullptr}};
    TimedTrack melody;
    uint32_t t = 0;
    // Plays a list from the shared cursor t, so successive calls join end to end. Key 0 is a rest
    // that only advances t; a null lyric still sounds its note but writes no syllable.
    auto sing = [&](const Sung* notes, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            if (notes[k].key != 0) {
                if (notes[k].lyric != nullptr) melody.Lyric(t, notes[k].lyric);
                melody.Note(t, notes[k].length, notes[k].key);
            }
            t += notes[k].length;
        }
    };
    // The verse fills three bars, each ending one and the coda two, so 3 + 1 + 3 + 1 + 2 gives the
    // 10 bars passed to WriteTo.
    sing(verse, std::size(verse));
    sing(firstEnding, std::size(firstEnding));
    // This break shares tick 7680 with the first syllable of the second verse. Queuing it before
    // that verse is sung keeps it ahead of the syllable.
    melody.Lyric(t, "\r\n");
    sing(verse, std::size(verse));
    sing(secondEnding, std::size(secondEnding));
    melody.Lyric(t, "\r\n");
    sing(coda, std::size(coda));
    melody.WriteTo(song.Track().Name("Melody"), 10 * kBar);
    return {"lyric_song", {}, song.Build()};
}

// (3) An octave-sign run, grace notes, triplets, a multi-measure rest, and key and time changes
// with 10/8 and 12/8.
HandSong MeterPiece() {
    constexpr uint32_t kBar44 = 4 * kQ, kBar108 = 10 * kE, kBar128 = 12 * kE, kBar34 = 3 * kQ;
    SmfBuilder song;
    song.Format(1).Division(kQ);
    TimedTrack conductor;
    // The first two measures stay in 4/4, so the first change falls at 3840; the later ones follow
    // at 6240, 9120 and 10560. The flute's notes below must fill the same measures.
    uint32_t t = 2 * kBar44;
    conductor.Key(t, 2), conductor.Meter(t, 10, 3);
    t += kBar108;
    conductor.Meter(t, 12, 3);
    t += kBar128;
    conductor.Key(t, -3), conductor.Meter(t, 3, 2);
    const uint32_t restStart = t + kBar34;
    conductor.Meter(restStart, 4, 2);
    // Four 4/4 measures follow the last change: three empty ones for the rest and one holding the
    // closing note, which brings the end to 18240.
    const uint32_t end = restStart + 4 * kBar44;
    TrackBuilder& head = song.Track();
    head.Name("Changing Meters").Text(0, "Virellan/Hand Made/Flute").Tempo(0, 500000);
    head.TimeSignature(0, 4, 2).KeySignature(0, 0);
    conductor.WriteTo(head, end);

    TimedTrack flute;
    t = 0;  // m1: an octave-sign run of high notes (placed by the note range; the marks count only with a fixed clef)
    flute.Mark(t, kOctaveUpStart);
    for (int key : {96, 98, 100, 101, 103, 101, 100, 98}) flute.Note(t, kE, key), t += kE;
    flute.Mark(t - kE, kOctaveUpEnd);
    // Both grace notes share the tick of the main note. Marks sort before note-ons, so they are
    // written ahead of it, in the order queued.
    flute.Grace(t, 74);  // m2: grace notes, a triplet, a single grace note
    flute.Grace(t, 76);
    flute.Note(t, kQ, 72);
    t += kQ;
    // A third of 480 is exactly 160 ticks, so the three triplet notes fill one quarter and leave
    // no rounding error in t.
    for (int key : {71, 72, 74}) flute.Note(t, kQ / 3, key), t += kQ / 3;
    flute.Grace(t, 79);
    flute.Note(t, kH, 77);
    t += kH;
    // Each group of five eighths runs 74, 76, 78, 78, 77: the first three rise by two and the last
    // two come from 81 - 3 and 81 - 4. Two groups fill the 2400 ticks of the 10/8 measure.
    for (int k = 0; k < 10; ++k) flute.Note(t, kE, (k % 5 < 3) ? 74 + 2 * (k % 5) : 81 - (k % 5)), t += kE;  // 10/8
    for (int k = 0; k < 4; ++k) {  // 12/8: dotted-quarter groups
        flute.Note(t, kQ, 73 + k), flute.Note(t + kQ, kE, 74 + k);
        t += kQ + kE;
    }
    flute.Note(t, kQ, 70), flute.Note(t + kQ, kQ, 67), flute.Note(t + kH, kQ, 63);  // 3/4 in E flat
    // Skips the 3/4 measure just written and three silent ones, taking t from 9120 to 16320. The
    // last note then ends exactly at end.
    t += kBar34 + 3 * kBar44;  // three empty 4/4 measures
    flute.Note(t, kBar44, 63);
    flute.WriteTo(song.Track().Name("Flute"), end);
    return {"meter_piece", {}, song.Build()};
}

// (4) A RAP1 song: the rap part with lyrics and a piano; the engine adds its copy and the
// guitar and ukulele tablature tracks.
HandSong RapSong() {
    constexpr uint32_t kBar = 4 * kQ;
    SmfBuilder song;
    song.Format(1).Division(kQ);
    song.Track().Name("Street Lines").Text(0, "Virellan/Hand Made/MC").Tempo(0, 500000).TimeSignature(0, 4, 2)
        .KeySignature(0, 1).EndOfTrack(4 * kBar);
    struct Rapped {
        uint32_t length;
        int key;
        const char* lyric;
    };
    const Rapped lines[] = {{kE, 67, "yo "}, {kE, 67, "we "}, {kE, 69, "roll "}, {kE, 71, "down "},
                            {kQ, 74, "the "}, {kQ, 71, "street, "},
                            {kE, 67, "beat "}, {kE, 69, "in "}, {kE, 71, "my "}, {kE, 72, "feet "}, {kH, 74, "now, "},
                            {kE, 62, "ev"}, {kE, 64, "ery "}, {kE, 66, "block "}, {kE, 67, "we "},
                            {kQ, 69, "own "}, {kQ, 71, "it, "},
                            {kQ, 74, "sing "}, {kQ, 72, "it "}, {kH, 67, "loud. "}};
    TimedTrack rap;
    uint32_t t = 0;
    int index = 0;
    for (const Rapped& r : lines) {
        rap.Lyric(t, r.lyric);
        rap.Note(t, r.length, r.key);
        t += r.length;
        // The first two bars hold 6 and 5 syllables, so the line breaks after the eleventh, at
        // tick 3840. It is queued before the twelfth syllable, which has the same tick.
        if (++index == 11) rap.Lyric(t, "\r\n");
    }
    rap.WriteTo(song.Track().Name("RAP1"), 4 * kBar);
    TimedTrack piano;
    piano.channel = 1;
    const std::initializer_list<int> harmony[] = {{43, 47, 50}, {48, 52, 55}, {38, 42, 45}, {43, 47, 50}};
    t = 0;
    // Each chord lasts a full bar, so the four of them match the 4 * kBar of the rap and conductor
    // tracks.
    for (const auto& chord : harmony) piano.Chord(t, kBar, chord), t += kBar;
    piano.WriteTo(song.Track().Name("Piano"), 4 * kBar);
    return {"rap_song", {0, 3, 4}, song.Build()};
}

}  // namespace

std::vector<HandSong> BuildHandSongs() { return {PianoPiece(), LyricSong(), MeterPiece(), RapSong()}; }

}  // namespace testsupport
