// The piano part of a song that follows no song-file convention: its keyboard tracks, each note
// once on one of two staves. A doubling of another keyboard track is left out. A track of both
// hands (both sides of middle C struck together, or chords on one side taking turns with notes
// well away on the other) is split at middle C. A line beside it joins the hand of its side
// unless it is another player's part: chords among that hand's keys whose top voice does not move
// like a tune. A line named as a melody or a voice joins whatever its program. The notes of
// several tracks of one hand join on one staff.
#include <algorithm>
#include <climits>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <queue>
#include <set>
#include <utility>

#include "layout/hand_tracks.h"
#include "layout/midi_staff.h"
#include "midi/midi_keys.h"
#include "midi/score_data.h"
#include "score/in_smf_midi_pipe.h"
#include "score/score_track.h"

namespace {

// Each side holds at least this share of the notes, and both hands strike together this often.
constexpr int kLeastSidePercent = 15;
constexpr int kLeastTogether = 4;
// One hand reaches an octave.
constexpr int kHandSpan = 12;
// Hands that take turns: one side strikes chords, the other side's keys lie on average at least
// this many keys from middle C.
constexpr int kWellApart = 7;
// A track that strikes this share of its notes with another, longer track doubles it.
constexpr int kDoublingPercent = 90;
// A line beside a track of both hands whose strikes are chords of its own more than one time in
// kChordParts, and lie among that hand's keys at least one time in kAmongParts, is another
// player's part, unless its top voice moves like a tune over at least kTuneKeys keys.
constexpr size_t kChordParts = 2;
constexpr size_t kAmongParts = 3;
constexpr size_t kTuneKeys = 5;
constexpr uint32_t kVoiceSkip = 0x4;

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

struct SideStrikes {
    int notes = 0;
    long long keys = 0;  // the sum of its notes' keys
    int strikes = 0;     // times it strikes
    int chords = 0;      // times it strikes two keys or more at once
};

// Notes on both sides of middle C, often struck together, or taking turns (a waltz's bass on the
// beat, its chords after): two hands, not one wide line. Taking turns, one side strikes chords on
// more than half of its strikes, at least kLeastTogether times; the other side strikes on at least
// kLeastSidePercent of the track's strikes, its keys on average well away from middle C. A line of
// single notes that crosses middle C stays one hand. The channels do not matter: a piano part may
// give each hand, or each voice, its own.
bool HoldsBothHands(const CKScoreTrack& t) {
    SideStrikes sides[2];                            // below middle C, from middle C up
    std::map<int32_t, std::pair<int, int>> starts;  // tick: keys struck below, above
    for (const CKScoreEvent* e : t.events) {
        if (!IsNoteOn(*e)) continue;
        const bool high = e->data1 >= kMiddleC;
        sides[high].notes += 1;
        sides[high].keys += e->data1;
        (high ? starts[e->tick].second : starts[e->tick].first) += 1;
    }
    int together = 0;
    for (const auto& [tick, keys] : starts) {
        together += keys.first > 0 && keys.second > 0;
        for (const int high : {0, 1}) {
            const int struck = high ? keys.second : keys.first;
            sides[high].strikes += struck > 0;
            sides[high].chords += struck > 1;
        }
    }
    const int total = sides[0].notes + sides[1].notes;
    if (total == 0) return false;
    const bool shares = sides[0].notes * 100 >= total * kLeastSidePercent && sides[1].notes * 100 >= total * kLeastSidePercent;
    if (shares && together >= kLeastTogether) return true;
    const auto strikes = static_cast<long long>(starts.size());
    for (const int chordSide : {0, 1}) {
        const SideStrikes& chords = sides[chordSide];
        const SideStrikes& other = sides[1 - chordSide];
        if (chords.chords < kLeastTogether || chords.chords * 2 <= chords.strikes) continue;
        if (other.strikes * 100LL < strikes * kLeastSidePercent) continue;
        const long long apart = other.notes * static_cast<long long>(kWellApart);
        const bool wellApart = chordSide == 1 ? other.keys <= other.notes * static_cast<long long>(kMiddleC) - apart
                                              : other.keys >= other.notes * static_cast<long long>(kMiddleC) + apart;
        if (wellApart) return true;
    }
    return false;
}

using Strikes = std::set<std::pair<int32_t, int>>;  // tick, key

// Whether each strike's keys lie within one hand's reach: a tune in octaves or sixths that
// crosses middle C, not two hands.
bool WithinOneHand(const CKScoreTrack& t) {
    std::map<int32_t, std::pair<int, int>> keys;  // tick: lowest and highest key struck then
    for (const CKScoreEvent* e : t.events) {
        if (!IsNoteOn(*e)) continue;
        auto [at, first] = keys.try_emplace(e->tick, e->data1, e->data1);
        if (!first) at->second = {std::min<int>(at->second.first, e->data1), std::max<int>(at->second.second, e->data1)};
    }
    return std::all_of(keys.begin(), keys.end(), [](const auto& k) { return k.second.second - k.second.first <= kHandSpan; });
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

// Whether the line's top voice moves like a tune: its highest key changes from one strike to the
// next more often than not, over at least kTuneKeys keys. Repeated chords do not.
bool TopMovesLikeATune(const Strikes& strikes) {
    std::map<int32_t, int> top;  // tick: the highest key struck then
    for (const auto& [tick, key] : strikes) top[tick] = std::max(top[tick], key);
    size_t moves = 0;
    std::set<int> keys;
    int previous = -1;
    for (const auto& [tick, key] : top) {
        moves += previous >= 0 && key != previous;
        previous = key;
        keys.insert(key);
    }
    return keys.size() >= kTuneKeys && moves * 2 + 1 > top.size();
}

// Whether a one-handed line beside a track of both hands is another player's part: it plays
// chords of its own (more than half of its strikes come with another of its keys at once), and at
// least a third of its strikes while that hand sounds lie on or within the hand's sounding keys,
// not above the right hand's highest nor below the left hand's lowest. Strikes the track makes
// too count for none of these: they are the hand's notes already. A line of single notes (a
// melody, a descant, a counter-line) joins however close it comes, and so does a line on the
// right hand's side whose top voice moves like a tune, in thirds, sixths or octaves.
bool IsAnotherPlayersPart(const CKScoreTrack& line, const CKScoreTrack& both, bool right) {
    const Strikes shared = StrikesOf(both);
    const Strikes strikes = StrikesOf(line);
    std::map<int32_t, int> keysAt;  // tick: the line's keys struck then
    for (const auto& strike : strikes) ++keysAt[strike.first];
    Strikes own;
    size_t chords = 0;
    for (const auto& strike : strikes) {
        if (shared.count(strike) != 0) continue;
        own.insert(strike);
        if (keysAt[strike.first] > 1) ++chords;
    }
    if (chords * kChordParts <= own.size()) return false;
    if (right && TopMovesLikeATune(own)) return false;

    // The hand's notes, start and end, paired by channel and key in turn.
    std::vector<std::pair<int32_t, Sounding>> hand;  // start, note
    std::map<std::pair<int, int>, std::deque<size_t>> open;
    int32_t last = 0;
    for (const CKScoreEvent* e : both.events) {
        last = std::max(last, e->tick);
        if (!IsNoteEvent(*e) || (e->data1 >= kMiddleC) != right) continue;
        auto& starts = open[{e->channel, e->data1}];
        if (IsNoteOn(*e)) {
            starts.push_back(hand.size());
            hand.push_back({e->tick, {INT32_MAX, e->data1}});
        } else if (!starts.empty()) {
            hand[starts.front()].second.end = e->tick;
            starts.pop_front();
        }
    }
    for (auto& [start, note] : hand) note.end = std::min(note.end, std::max(last, start + 1));
    std::stable_sort(hand.begin(), hand.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::priority_queue<Sounding, std::vector<Sounding>, std::greater<Sounding>> ending;
    std::multiset<int> keys;  // the hand's sounding keys
    size_t next = 0;
    size_t met = 0, among = 0;
    for (const auto& [tick, key] : own) {
        for (; next < hand.size() && hand[next].first <= tick; ++next) {
            ending.push(hand[next].second);
            keys.insert(hand[next].second.key);
        }
        for (; !ending.empty() && ending.top().end <= tick; ending.pop()) keys.erase(keys.find(ending.top().key));
        if (keys.empty()) continue;
        ++met;
        if (right ? key <= *keys.rbegin() : key >= *keys.begin()) ++among;
    }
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

// A track of the same channel and name that takes the notes below middle C.
std::unique_ptr<CKScoreTrack> SplitLowerHand(CKMidiStaff* staff, CKScoreTrack& upper) {
    auto lower = TrackLike(staff, upper);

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

// A new track of the hand's notes from all its tracks, in tick order, named and placed as its first.
std::unique_ptr<CKScoreTrack> MergedHand(CKMidiStaff* staff, const std::vector<CKScoreTrack*>& hand) {
    const CKScoreTrack& first = *hand.front();
    auto merged = TrackLike(staff, first);
    merged->mergedHand = true;
    std::vector<CKScoreEvent> events;
    for (const CKScoreTrack* t : hand)
        for (const CKScoreEvent* e : t->events)
            if (IsNoteEvent(*e) || t == &first) events.push_back(*e);
    std::stable_sort(events.begin(), events.end(), [](const CKScoreEvent& a, const CKScoreEvent& b) { return a.tick < b.tick; });
    for (const CKScoreEvent& e : events) merged->events.push_back(e);
    merged->UpdateEventRange(-1);
    return merged;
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
    if (scoreData->songConventions) {
        pianoPart = NamedPianoPart(tracks);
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
        if (pitched.size() != 1 || !HoldsBothHands(*pitched.front())) return false;
        CKScoreTrack* only = pitched.front();
        tracks.insert(tracks.begin() + PlaceOf(only) + 1, SplitLowerHand(this, *only));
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
        else if (HoldsBothHands(*t)) both.push_back(t);
        else unnamed.push_back(t);
    }
    if (handNames) {
        pianoPart.rightNamed = notarix::FirstOfHand(right, notarix::Hand::Right);
        pianoPart.leftNamed = notarix::FirstOfHand(left, notarix::Hand::Left);
    }
    // Beside another track of both hands, one whose strikes each lie within one hand is a line.
    if (both.size() > 1) {
        std::vector<CKScoreTrack*> lines;
        std::copy_if(both.begin(), both.end(), std::back_inserter(lines), [](const CKScoreTrack* t) { return WithinOneHand(*t); });
        if (lines.size() < both.size()) {
            for (CKScoreTrack* t : lines) both.erase(std::find(both.begin(), both.end(), t));
            unnamed.insert(unnamed.end(), lines.begin(), lines.end());
        }
    }
    // A track of both hands is the piano: the most played one of several, the others other
    // players' parts. A one-handed line beside it joins the hand of its side of middle C, unless
    // it is another player's part, whose chords would interleave with the hand's on one staff. A
    // line named as a melody or a voice always joins.
    if (!both.empty()) {
        const auto notesOf = [](const CKScoreTrack* t) { return std::count_if(t->events.begin(), t->events.end(), [](const CKScoreEvent* e) { return IsNoteOn(*e); }); };
        both = {*std::max_element(both.begin(), both.end(), [&](const CKScoreTrack* a, const CKScoreTrack* b) { return notesOf(a) < notesOf(b); })};
        unnamed.erase(std::remove_if(unnamed.begin(), unnamed.end(),
                                     [&](const CKScoreTrack* t) {
                                         return !namedTune(t) && IsAnotherPlayersPart(*t, *both.front(), notarix::MeanKey(*t) >= kMiddleC);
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
    return true;
}
