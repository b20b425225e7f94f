// The piano part of a song that follows no song-file convention: its keyboard tracks and the lines
// named as a melody or a voice, each note once on one of two staves. A doubling of another keyboard
// track is left out. Notes struck together are those of one tick, or on a performed track (most
// of its notes off the grid) those sounding with the first of them after starts a 16th note or
// 60 ms apart. A track of both hands (both sides of middle C struck together, or sounding beyond
// one hand's reach, or chords on one side taking turns with notes well away on the other, or a
// few low notes sounding more than an octave under the tune) is split at middle C; beside a second
// such track, one each of whose strikes lies within an octave is a line, not a second piano. A
// line beside it joins the hand of its side unless it is another player's part: chords of its own
// that the hand cannot reach, or of three keys or more, or among that hand's keys and no tune
// (only on the right hand's side do chords of two keys make a tune). The notes of several tracks
// of one hand join on one staff.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <queue>
#include <set>
#include <utility>
#include <vector>

#include "layout/hand_tracks.h"
#include "layout/midi_staff.h"
#include "midi/midi_keys.h"
#include "midi/score_data.h"
#include "score/in_smf_midi_pipe.h"
#include "score/performed_timing.h"
#include "score/score_track.h"
#include "score/sound_together.h"

namespace {

// Each side holds at least this share of the notes, and both hands strike together this often.
constexpr int kLeastSidePercent = 15;
constexpr int kLeastTogether = 4;
// One hand reaches an octave.
constexpr int kHandSpan = 12;
// Hands that take turns: one side strikes chords, the other side's keys lie on average at least
// this many keys from middle C, or kHandSpan or more from the chords' nearest keys.
constexpr int kWellApart = 7;
// Notes of a performed track that start at most this far apart, or a 16th note when that is
// longer, and sound together are struck together.
constexpr int32_t kTogetherMs = 60;
// Sounding keys beyond one hand's reach this often, at least kLeastTogether times, are two hands.
constexpr size_t kLeastBeyondPercent = 25;
// A track that strikes this share of its notes with another, longer track doubles it.
constexpr int kDoublingPercent = 90;
// A line beside a track of both hands whose strikes are chords of its own more than one time in
// kChordParts is another player's part when the hand cannot reach them, when they are of three
// keys or more, or when they lie among that hand's keys at least one time in kAmongParts and are no
// tune: a tune's top voice changes key on at least one step in kTuneMoveParts, over at least
// kTuneKeys keys.
constexpr size_t kChordParts = 2;
constexpr size_t kAmongParts = 3;
constexpr size_t kTuneKeys = 5;
constexpr size_t kTuneMoveParts = 3;
constexpr uint32_t kVoiceSkip = 0x4;
// A track's voice table bits, of which this one has its clef chosen by where its notes lie.
constexpr uint32_t kVoiceTables = 0x100 | 0x200 | 0x400;
constexpr uint32_t kClefByNotes = 0x200;

bool IsNoteEvent(const CKScoreEvent& e) { return e.kind == CKScoreEvent::kNoteOn || e.kind == CKScoreEvent::kNoteOff; }

bool IsNoteOn(const CKScoreEvent& e) { return e.kind == CKScoreEvent::kNoteOn; }

// Notes, none of them on the drum channel: an instrument, not a kit or a whole band.
bool IsPitched(const CKScoreTrack& t) {
    if (t.sourceTrack != nullptr || t.IsDrumKit()) return false;
    bool notes = false;
    for (const CKScoreEvent* e : t.events) {
        if (e->kind != CKScoreEvent::kNoteOn) continue;
        if (e->channel == kDrumChannel) return false;
        notes = true;
    }
    return notes;
}

// A note as it sounds: from its start to its end.
struct Sound {
    int32_t start, end;
    int key;
};

// The keys a hand strikes together: struck at one tick, or, on a performed track, sounding
// together with the first of them after starts at most a window apart (a chord rolled, a hand
// early or late).
struct Moment {
    int32_t tick;           // its first start
    std::vector<int> keys;  // the keys struck, lowest first
};

// A track's notes as a pianist's strikes.
struct Playing {
    std::vector<Sound> sounds;  // in start order
    std::vector<Moment> moments;
    int32_t window = 0;  // how far apart strikes may start and still be struck together
};

// The track's notes, start and end, paired by channel and key in turn; a note never ended ends at
// the track's last event.
std::vector<Sound> SoundsOf(const CKScoreTrack& t) {
    std::vector<Sound> sounds;
    std::map<std::pair<int, int>, std::deque<size_t>> open;
    int32_t last = 0;
    for (const CKScoreEvent* e : t.events) {
        last = std::max(last, e->tick);
        if (!IsNoteEvent(*e)) continue;
        auto& starts = open[{e->channel, e->data1}];
        if (IsNoteOn(*e)) {
            starts.push_back(sounds.size());
            sounds.push_back({e->tick, INT32_MAX, e->data1});
        } else if (!starts.empty()) {
            sounds[starts.front()].end = e->tick;
            starts.pop_front();
        }
    }
    for (Sound& sound : sounds) sound.end = std::min(sound.end, std::max(last, sound.start + 1));
    std::stable_sort(sounds.begin(), sounds.end(),
                     [](const Sound& a, const Sound& b) { return std::make_pair(a.start, a.key) < std::make_pair(b.start, b.key); });
    return sounds;
}

// How far apart a performed track's strikes may start and still be struck together: a 16th note,
// or kTogetherMs at the tempo of its first bars when that is longer.
int32_t PerformedWindow(const std::vector<Sound>& sounds, const ScoreData& song) {
    constexpr int32_t kQuarters = 16;
    const int32_t division = song.ticksPerQuarter;
    const int32_t first = sounds.empty() ? 0 : sounds.front().start;
    const int32_t end = first <= INT32_MAX - kQuarters * division ? first + kQuarters * division : INT32_MAX;
    const int64_t ms = int64_t{song.TickToTimePastEnd(end)} - song.TickToTimePastEnd(first);
    const int64_t msWindow = ms > 0 ? (int64_t{kTogetherMs} * (end - first) * 2 + ms) / (ms * 2) : 0;
    return static_cast<int32_t>(std::max<int64_t>(division / 4, msWindow));
}

Playing PlayingOf(const CKScoreTrack& t, const ScoreData& song) {
    Playing playing;
    playing.sounds = SoundsOf(t);
    std::vector<int32_t> starts;
    for (const Sound& sound : playing.sounds) starts.push_back(sound.start);
    if (IsPerformedTiming(starts, song.ticksPerQuarter)) playing.window = PerformedWindow(playing.sounds, song);
    const Sound* first = nullptr;  // the current moment's first note
    for (const Sound& sound : playing.sounds) {
        const bool joins = first != nullptr && sound.start - first->start <= playing.window && SoundTogether(first->start, first->end, sound.start, sound.end);
        if (!joins) {
            playing.moments.push_back({sound.start, {}});
            first = &sound;
        }
        playing.moments.back().keys.push_back(sound.key);
    }
    for (Moment& moment : playing.moments) std::sort(moment.keys.begin(), moment.keys.end());
    return playing;
}

struct SideStrikes {
    int notes = 0;
    long long keys = 0;     // the sum of its notes' keys
    int strikes = 0;        // times it strikes
    int chords = 0;         // times it strikes two keys or more at once
    int alone = 0;          // chords struck while the other side strikes nothing
    long long nearest = 0;  // the sum over those chords of the key nearest middle C
};

// Moments whose sounding keys, struck then or held from before and sounding a window on, span
// more than one hand's reach.
int BeyondOneHand(const Playing& playing) {
    int beyond = 0;
    size_t next = 0;
    std::multiset<std::pair<int32_t, int>> held;  // end, key of notes struck before
    std::multiset<int> keys;
    for (const Moment& moment : playing.moments) {
        for (; next < playing.sounds.size() && playing.sounds[next].start < moment.tick; ++next) {
            held.emplace(playing.sounds[next].end, playing.sounds[next].key);
            keys.insert(playing.sounds[next].key);
        }
        while (!held.empty() && held.begin()->first <= int64_t{moment.tick} + playing.window) {
            keys.erase(keys.find(held.begin()->second));
            held.erase(held.begin());
        }
        const int low = std::min(moment.keys.front(), keys.empty() ? INT_MAX : *keys.begin());
        const int high = std::max(moment.keys.back(), keys.empty() ? INT_MIN : *keys.rbegin());
        beyond += high - low > kHandSpan;
    }
    return beyond;
}

// A light left hand: notes below middle C that sound under the tune, more than an octave below a
// key from middle C up struck with them or while they sound, or held when they are struck (each
// sounding a window on), at least kLeastTogether times and on more than half of the notes below
// middle C, whatever their share of the track: a bass note a bar under a right hand's runs. A tune
// that dips below middle C sounds there alone.
bool HasLightLeftHand(const Playing& playing) {
    const std::vector<Sound>& sounds = playing.sounds;
    size_t low = 0, under = 0;
    std::multiset<std::pair<int32_t, int>> highHeld;  // end, key of tune notes struck before
    std::multiset<int> highKeys;
    std::set<std::pair<int32_t, size_t>> lowByEnd;  // end, index of low notes sounding, not yet under the tune
    std::set<std::pair<int, size_t>> lowByKey;       // the same by key
    size_t next = 0;
    for (const Moment& moment : playing.moments) {
        const int64_t sounding = int64_t{moment.tick} + playing.window;
        while (!highHeld.empty() && highHeld.begin()->first <= sounding) {
            highKeys.erase(highKeys.find(highHeld.begin()->second));
            highHeld.erase(highHeld.begin());
        }
        while (!lowByEnd.empty() && lowByEnd.begin()->first <= sounding) {
            lowByKey.erase({sounds[lowByEnd.begin()->second].key, lowByEnd.begin()->second});
            lowByEnd.erase(lowByEnd.begin());
        }
        // The moment's notes are the next ones of the track, as many as it strikes.
        const size_t first = next;
        next += moment.keys.size();
        int top = highKeys.empty() ? -1 : *highKeys.rbegin();  // the highest tune key sounding
        if (moment.keys.back() >= kMiddleC) top = std::max(top, moment.keys.back());
        for (size_t i = first; i < next; ++i) {
            if (sounds[i].key >= kMiddleC) continue;
            ++low;
            lowByEnd.emplace(sounds[i].end, i);
            lowByKey.emplace(sounds[i].key, i);
        }
        // The low notes struck now or sounding on under the highest tune key.
        for (; !lowByKey.empty() && top - lowByKey.begin()->first > kHandSpan; lowByKey.erase(lowByKey.begin())) {
            lowByEnd.erase({sounds[lowByKey.begin()->second].end, lowByKey.begin()->second});
            ++under;
        }
        for (size_t i = first; i < next; ++i) {
            if (sounds[i].key < kMiddleC) continue;
            highHeld.emplace(sounds[i].end, sounds[i].key);
            highKeys.insert(sounds[i].key);
        }
    }
    return under >= static_cast<size_t>(kLeastTogether) && under * 2 > low;
}

// Notes on both sides of middle C that often sound together (struck together, or sounding beyond
// one hand's reach), or that take turns (a waltz's bass on the beat, its chords after): two hands,
// not one wide line. Taking turns, one side strikes chords on more than half of its strikes, at
// least kLeastTogether times; the other side strikes on at least kLeastSidePercent of the
// track's strikes, its keys on average well away from middle C or an octave or more from the
// chords' nearest keys. Or a light left hand, whatever its share. A line of single notes that
// crosses middle C stays one hand. The channels do not matter: a piano part may give each hand,
// or each voice, its own.
bool HoldsBothHands(const Playing& playing) {
    SideStrikes sides[2];  // below middle C, from middle C up
    int together = 0;
    for (const Moment& moment : playing.moments) {
        int struck[2] = {0, 0};
        for (const int key : moment.keys) {
            const bool high = key >= kMiddleC;
            sides[high].notes += 1;
            sides[high].keys += key;
            struck[high] += 1;
        }
        together += struck[0] > 0 && struck[1] > 0;
        for (const int high : {0, 1}) {
            sides[high].strikes += struck[high] > 0;
            sides[high].chords += struck[high] > 1;
        }
        for (const int high : {0, 1}) {
            if (struck[high] < 2 || struck[1 - high] > 0) continue;
            sides[high].alone += 1;
            sides[high].nearest += high ? moment.keys.front() : moment.keys.back();
        }
    }
    const int total = sides[0].notes + sides[1].notes;
    if (total == 0) return false;
    const bool shares = sides[0].notes * 100 >= total * kLeastSidePercent && sides[1].notes * 100 >= total * kLeastSidePercent;
    if (shares && together >= kLeastTogether) return true;
    if (shares) {
        const int beyond = BeyondOneHand(playing);
        if (beyond >= kLeastTogether && static_cast<size_t>(beyond) * 100 >= playing.moments.size() * kLeastBeyondPercent) return true;
    }
    const auto strikes = static_cast<long long>(playing.moments.size());
    for (const int chordSide : {0, 1}) {
        const SideStrikes& chords = sides[chordSide];
        const SideStrikes& other = sides[1 - chordSide];
        if (chords.chords < kLeastTogether || chords.chords * 2 <= chords.strikes) continue;
        if (other.strikes * 100LL < strikes * kLeastSidePercent) continue;
        // Well away from middle C, or an octave or more from the nearest keys of the chords
        // struck alone on their side, both on average.
        const long long n = other.notes, c = chords.alone;
        const bool fromMiddleC = chordSide == 1 ? other.keys <= n * (kMiddleC - kWellApart) : other.keys >= n * (kMiddleC + kWellApart);
        const bool fromChords = c > 0 && (chordSide == 1 ? other.keys * c <= (chords.nearest - c * kHandSpan) * n
                                                          : other.keys * c >= (chords.nearest + c * kHandSpan) * n);
        const bool wellApart = fromMiddleC || fromChords;
        if (wellApart) return true;
    }
    return HasLightLeftHand(playing);
}

using Strikes = std::set<std::pair<int32_t, int>>;  // tick, key

// Whether each strike's keys lie within one hand's reach: a tune in octaves or sixths that
// crosses middle C, not two hands.
bool WithinOneHand(const Playing& playing) {
    return std::all_of(playing.moments.begin(), playing.moments.end(),
                       [](const Moment& m) { return m.keys.back() - m.keys.front() <= kHandSpan; });
}

Strikes StrikesOf(const CKScoreTrack& t) {
    Strikes strikes;
    for (const CKScoreEvent* e : t.events)
        if (IsNoteOn(*e)) strikes.emplace(e->tick, e->data1);
    return strikes;
}

// Whether a's notes are nearly all struck by b too, and b has more of them (or as many and
// comes first): then a doubles b.
bool Doubles(const Strikes& a, size_t aIndex, const Strikes& b, size_t bIndex) {
    if (a.empty() || b.size() < a.size() || (b.size() == a.size() && bIndex > aIndex)) return false;
    const size_t shared = std::count_if(a.begin(), a.end(), [&](const auto& s) { return b.count(s) != 0; });
    return shared * 100 >= a.size() * kDoublingPercent;
}

struct Sounding {
    int32_t end;
    int key;
    bool operator>(const Sounding& other) const { return end > other.end; }
};

// Whether more than half of the line's chords are of two keys: a tune with another key under it,
// not a pad's or a comping keyboard's voicings.
bool ChordsOfTwoKeys(const std::vector<Moment>& moments) {
    size_t chords = 0, twoKeys = 0;
    for (const Moment& m : moments) {
        chords += m.keys.size() > 1;
        twoKeys += m.keys.size() == 2;
    }
    return twoKeys * 2 > chords;
}

// Whether the line's top voice moves like a tune: its highest key changes on at least one step in
// kTuneMoveParts (a tune of repeated notes too), over at least kTuneKeys keys. Repeated chords do
// not.
bool TopMovesLikeATune(const std::vector<Moment>& moments) {
    size_t moves = 0;
    std::set<int> keys;
    for (size_t i = 0; i < moments.size(); ++i) {
        moves += i > 0 && moments[i].keys.back() != moments[i - 1].keys.back();
        keys.insert(moments[i].keys.back());
    }
    return keys.size() >= kTuneKeys && moments.size() > 1 && moves * kTuneMoveParts >= moments.size() - 1;
}

// Whether a one-handed line beside a track of both hands is another player's part: it plays
// chords of its own (more than half of its strikes come with another of its keys at once), and
// the hand could not reach them (with the hand's sounding keys they span more than an octave on
// more than half of the strikes made while the hand sounds, as a second piano doubling the right
// hand an octave up does), or they are chords of three keys or more (a pad's, a comping
// keyboard's), or they are no tune (on the right hand's side a top voice that moves like a tune, or
// a name that says melody or voice, makes one) and at least a third of its strikes while that hand
// sounds lie on or within the hand's sounding keys, not above the right hand's highest nor below
// the left hand's lowest. Strikes the track makes too count for none of these: they are the
// hand's notes already. A line of single notes (a melody, a descant, a counter-line) joins however
// close it comes.
bool IsAnotherPlayersPart(const Playing& line, const Strikes& shared, const Playing& bothPlaying, bool right,
                          bool namedTune) {
    std::vector<Moment> own;
    size_t strikes = 0, chords = 0;
    for (const Moment& moment : line.moments) {
        Moment kept{moment.tick, {}};
        for (const int key : moment.keys)
            if (shared.count({moment.tick, key}) == 0) kept.keys.push_back(key);
        if (kept.keys.empty()) continue;
        strikes += kept.keys.size();
        if (moment.keys.size() > 1) chords += kept.keys.size();
        own.push_back(std::move(kept));
    }
    if (chords * kChordParts <= strikes) return false;

    // The hand's notes.
    std::vector<Sound> hand;
    std::copy_if(bothPlaying.sounds.begin(), bothPlaying.sounds.end(), std::back_inserter(hand),
                 [&](const Sound& s) { return (s.key >= kMiddleC) == right; });

    std::priority_queue<Sounding, std::vector<Sounding>, std::greater<Sounding>> ending;
    std::multiset<int> keys;  // the hand's sounding keys
    size_t next = 0;
    size_t met = 0, among = 0, metMoments = 0, beyond = 0;
    for (const Moment& moment : own) {
        for (; next < hand.size() && hand[next].start <= moment.tick; ++next) {
            ending.push({hand[next].end, hand[next].key});
            keys.insert(hand[next].key);
        }
        for (; !ending.empty() && ending.top().end <= moment.tick; ending.pop()) keys.erase(keys.find(ending.top().key));
        if (keys.empty()) continue;
        ++metMoments;
        beyond += std::max(moment.keys.back(), *keys.rbegin()) - std::min(moment.keys.front(), *keys.begin()) > kHandSpan;
        for (const int key : moment.keys) {
            ++met;
            if (right ? key <= *keys.rbegin() : key >= *keys.begin()) ++among;
        }
    }
    if (beyond * 2 > metMoments || !ChordsOfTwoKeys(own)) return true;
    if (right && (namedTune || TopMovesLikeATune(own))) return false;
    // A line that never sounds with the hand cannot interleave with it.
    return met > 0 && among * kAmongParts >= met;
}

// A voice of no role: the import gave the roles to the file's tracks.
uint32_t WithoutRoles(uint32_t voice) {
    constexpr uint32_t kRoles = CKInSmfMidiPipe::kMelodyClass | CKInSmfMidiPipe::kUpperVoiceClass |
                                CKInSmfMidiPipe::kLowerVoiceClass | CKInSmfMidiPipe::kRoleUpper |
                                CKInSmfMidiPipe::kRoleLower | CKInSmfMidiPipe::kRoleMelodyShown;
    return (voice & ~kRoles) | CKInSmfMidiPipe::kOtherClass;
}

// An empty track named and placed as another, of no role.
std::unique_ptr<CKScoreTrack> TrackLike(CKMidiStaff* staff, const CKScoreTrack& other) {
    auto track = std::make_unique<CKScoreTrack>(staff);
    track->viewSettings = other.viewSettings;
    track->channel = other.channel;
    track->sourceChannel = other.sourceChannel;
    track->port = other.port;
    track->eventTag1 = other.eventTag1;
    track->eventTag2 = other.eventTag2;
    track->languageCode = other.languageCode;
    track->flags = other.flags;
    track->name = other.name;
    track->voice = WithoutRoles(other.voice);
    return track;
}

// The pedal's marks of one track moved to another: a pianist reads them under the lowest staff.
void MovePedalMarks(CKScoreTrack& from, CKScoreTrack& to) {
    constexpr uint32_t kPedal = ScoreMark::kPedalDown | ScoreMark::kPedalUp;
    if (from.marks.size() != from.markCopies.size()) return;
    for (size_t i = 0; i < from.marks.size();) {
        const ScoreMark& m = *from.marks[i];
        if ((m.flagsA & kPedal) == 0 || (m.flagsA & ~kPedal) != 0 || m.flagsB != 0 || m.flagsC != 0 || m.flagsD != 0) {
            ++i;
            continue;
        }
        to.AddMark(m.startTick, m.value, m.flagsA, 0, 0, 0);
        from.marks.erase(from.marks.begin() + static_cast<std::ptrdiff_t>(i));
        from.markCopies.erase(from.markCopies.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// A track of the same channel and name that takes the notes below middle C, played under the
// same sustain pedal, whose marks it shows, in the clef its notes lie in whatever the channel.
std::unique_ptr<CKScoreTrack> SplitLowerHand(CKMidiStaff* staff, CKScoreTrack& upper) {
    auto lower = TrackLike(staff, upper);
    lower->voice = (lower->voice & ~kVoiceTables) | kClefByNotes;
    lower->sustainPedal = upper.sustainPedal;
    MovePedalMarks(upper, *lower);

    std::vector<CKScoreEvent> kept;
    kept.reserve(upper.events.size());
    for (const CKScoreEvent* e : upper.events) {
        if (IsNoteEvent(*e) && e->data1 < kMiddleC) lower->events.push_back(*e);
        else kept.push_back(*e);
    }
    upper.events.clear();
    for (const CKScoreEvent& e : kept) upper.events.push_back(e);
    upper.UpdateEventRange(-1);
    lower->UpdateEventRange(-1);
    return lower;
}

// A new track of the hand's notes from all its tracks, in tick order, named and placed as its
// first, played under the pedal changes of them all.
std::unique_ptr<CKScoreTrack> MergedHand(CKMidiStaff* staff, const std::vector<CKScoreTrack*>& hand) {
    const CKScoreTrack& first = *hand.front();
    auto merged = TrackLike(staff, first);
    merged->mergedHand = true;
    std::vector<CKScoreEvent> events;
    for (const CKScoreTrack* t : hand) {
        for (const CKScoreEvent* e : t->events)
            if (IsNoteEvent(*e) || t == &first) events.push_back(*e);
        for (const SustainPedalChange& c : t->sustainPedal) merged->AddSustainPedalChange(c.tick, c.value);
    }
    std::stable_sort(events.begin(), events.end(), [](const CKScoreEvent& a, const CKScoreEvent& b) { return a.tick < b.tick; });
    for (const CKScoreEvent& e : events) merged->events.push_back(e);
    merged->UpdateEventRange(-1);
    return merged;
}

// The two hands of a piano part, each heard with the other.
void LinkHands(CKScoreTrack* right, CKScoreTrack* left) {
    if (right == nullptr || left == nullptr || right == left) return;
    right->otherHand = left;
    left->otherHand = right;
    left->leftHand = true;
}

// A song file's piano part: its keyboard tracks named for the right hand and for the left.
CKMidiStaff::PianoPart NamedPianoPart(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks) {
    CKMidiStaff::PianoPart piano;
    std::vector<CKScoreTrack*> right, left;
    for (const auto& t : tracks) {
        if (!t || !IsPitched(*t) || (t->voice & kVoiceSkip) != 0 || !notarix::IsKeyboardTrack(*t) || !t->name) continue;
        const notarix::Hand hand = notarix::HandOfName(*t->name);
        if (hand != notarix::Hand::None) (hand == notarix::Hand::Right ? right : left).push_back(t.get());
    }
    if (right.empty() || left.empty()) return piano;
    piano.upper = piano.rightNamed = notarix::FirstOfHand(right, notarix::Hand::Right);
    piano.lower = piano.leftNamed = notarix::FirstOfHand(left, notarix::Hand::Left);
    return piano;
}

}  // namespace

bool CKMidiStaff::FindPianoPart() {
    pianoPart = PianoPart{};
    if (!scoreData) return false;
    const ScoreData& song = *scoreData;
    // Each track's playing, worked out once: the tracks stay as they are until the part is chosen.
    std::map<const CKScoreTrack*, Playing> playings;
    const auto playing = [&](const CKScoreTrack* t) -> const Playing& {
        auto it = playings.find(t);
        if (it == playings.end()) it = playings.emplace(t, PlayingOf(*t, song)).first;
        return it->second;
    };
    if (scoreData->songConventions) {
        pianoPart = NamedPianoPart(tracks);
        LinkHands(pianoPart.upper, pianoPart.lower);
        return pianoPart.upper != nullptr;
    }
    // The keyboard tracks, and beside them the lines named as a melody or a voice, whatever their
    // program: a pianist's tune.
    const auto namedTune = [](const CKScoreTrack* t) { return t->name && notarix::NamesAMelody(*t->name); };
    std::vector<CKScoreTrack*> keyboards;
    std::vector<CKScoreTrack*> pitched;
    for (const auto& t : tracks) {
        if (!t || !IsPitched(*t)) continue;
        pitched.push_back(t.get());
        if (notarix::IsKeyboardTrack(*t) || namedTune(t.get())) keyboards.push_back(t.get());
    }
    if (std::none_of(keyboards.begin(), keyboards.end(), [](const CKScoreTrack* t) { return notarix::IsKeyboardTrack(*t); })) {
        // No keyboard: the only pitched track, when it holds both hands, is split all the same.
        if (pitched.size() != 1 || !HoldsBothHands(playing(pitched.front()))) return false;
        CKScoreTrack* only = pitched.front();
        auto lower = SplitLowerHand(this, *only);
        LinkHands(only, lower.get());
        tracks.insert(tracks.begin() + PlaceOf(only) + 1, std::move(lower));
        return true;
    }

    // A written piano part names both its hands: its tracks are the piano, the band's other
    // keyboards are not. Else the pianos and the tunes, and only without a piano the organs.
    auto named = [](const CKScoreTrack* t, notarix::Hand hand) { return t->name && notarix::HandOfName(*t->name) == hand; };
    const bool handNames = std::any_of(keyboards.begin(), keyboards.end(), [&](const CKScoreTrack* t) { return named(t, notarix::Hand::Right); }) &&
                           std::any_of(keyboards.begin(), keyboards.end(), [&](const CKScoreTrack* t) { return named(t, notarix::Hand::Left); });
    const bool pianos = std::any_of(keyboards.begin(), keyboards.end(), [](const CKScoreTrack* t) { return notarix::KeyboardOf(*t) == notarix::Keyboard::Piano; });
    keyboards.erase(std::remove_if(keyboards.begin(), keyboards.end(),
                                   [&](const CKScoreTrack* t) {
                                       if (handNames) return !t->name || !notarix::NamesAHand(*t->name);
                                       return pianos && !namedTune(t) && notarix::KeyboardOf(*t) != notarix::Keyboard::Piano;
                                   }),
                    keyboards.end());

    // Of doubled keyboard tracks, the one that holds the others.
    std::vector<Strikes> strikes;
    for (const CKScoreTrack* t : keyboards) strikes.push_back(StrikesOf(*t));
    std::vector<CKScoreTrack*> part;
    for (size_t i = 0; i < keyboards.size(); ++i) {
        bool doubling = false;
        for (size_t j = 0; j < keyboards.size() && !doubling; ++j) doubling = j != i && Doubles(strikes[i], i, strikes[j], j);
        if (!doubling) part.push_back(keyboards[i]);
    }

    // Each track's hand: its name's, both for a track of two hands, else the side of middle C it sounds on.
    std::vector<CKScoreTrack*> right, left, both;
    std::vector<CKScoreTrack*> unnamed;
    for (CKScoreTrack* t : part) {
        const notarix::Hand named = t->name ? notarix::HandOfName(*t->name) : notarix::Hand::None;
        if (named == notarix::Hand::Right) right.push_back(t);
        else if (named == notarix::Hand::Left) left.push_back(t);
        else if (HoldsBothHands(playing(t))) both.push_back(t);
        else unnamed.push_back(t);
    }
    if (handNames) {
        pianoPart.rightNamed = notarix::FirstOfHand(right, notarix::Hand::Right);
        pianoPart.leftNamed = notarix::FirstOfHand(left, notarix::Hand::Left);
    }
    // Beside another track of both hands, one whose strikes each lie within one hand is a line.
    if (both.size() > 1) {
        std::vector<CKScoreTrack*> lines;
        std::copy_if(both.begin(), both.end(), std::back_inserter(lines), [&](const CKScoreTrack* t) { return WithinOneHand(playing(t)); });
        if (lines.size() < both.size()) {
            for (CKScoreTrack* t : lines) both.erase(std::find(both.begin(), both.end(), t));
            unnamed.insert(unnamed.end(), lines.begin(), lines.end());
        }
    }
    // A track of both hands is the piano: the most played one of several, the others other
    // players' parts. A one-handed line beside it joins the hand of its side of middle C, unless
    // it is another player's part: chords the hand cannot reach, or chords that are no tune
    // interleaving with the hand's on one staff, whatever the line's name.
    if (!both.empty()) {
        const auto notesOf = [](const CKScoreTrack* t) { return std::count_if(t->events.begin(), t->events.end(), [](const CKScoreEvent* e) { return IsNoteOn(*e); }); };
        both = {*std::max_element(both.begin(), both.end(), [&](const CKScoreTrack* a, const CKScoreTrack* b) { return notesOf(a) < notesOf(b); })};
        const Playing& piano = playing(both.front());
        const Strikes pianoStrikes = StrikesOf(*both.front());
        unnamed.erase(std::remove_if(unnamed.begin(), unnamed.end(),
                                     [&](const CKScoreTrack* t) {
                                         return IsAnotherPlayersPart(playing(t), pianoStrikes, piano, notarix::MeanKey(*t) >= kMiddleC, namedTune(t));
                                     }),
                      unnamed.end());
    }
    std::stable_sort(unnamed.begin(), unnamed.end(),
                     [](const CKScoreTrack* a, const CKScoreTrack* b) { return notarix::MeanKey(*a) > notarix::MeanKey(*b); });
    // Two one-handed parts on one side of middle C are still two hands: the lower one below.
    const bool twoAlone = unnamed.size() == 2 && right.empty() && left.empty() && both.empty();
    for (size_t k = 0; k < unnamed.size(); ++k) {
        const bool high = twoAlone ? k == 0 : notarix::MeanKey(*unnamed[k]) >= kMiddleC;
        (high ? right : left).push_back(unnamed[k]);
    }
    for (CKScoreTrack* t : both) {
        auto lower = SplitLowerHand(this, *t);
        left.push_back(lower.get());
        right.push_back(t);
        tracks.insert(tracks.begin() + PlaceOf(t) + 1, std::move(lower));
    }

    // Several tracks of one hand read as one staff: the file's tracks stay as they are.
    for (auto* hand : {&right, &left}) {
        if (hand->size() < 2) continue;
        std::stable_sort(hand->begin(), hand->end(), [&](const CKScoreTrack* a, const CKScoreTrack* b) { return PlaceOf(a) < PlaceOf(b); });
        tracks.push_back(MergedHand(this, *hand));
        *hand = {tracks.back().get()};
    }
    pianoPart.upper = right.empty() ? nullptr : right.front();
    pianoPart.lower = left.empty() ? nullptr : left.front();
    LinkHands(pianoPart.upper, pianoPart.lower);
    return true;
}
