// Engine: the piano staves of a song and the staves of every note track.
#include "engine/piano_staves.h"

#include <algorithm>

#include "layout/hand_tracks.h"
#include "engine/notarix_engine.h"
#include "midi/midi_keys.h"
#include "score/score_track.h"

namespace notarix {
namespace {

constexpr int kTreble = 1;
constexpr int kBass = 4;
constexpr int kLowBass = 5;
constexpr int kNearlyAllPercent = 90;

bool IsFileNoteTrack(const CKScoreTrack& t) { return IsReadNoteTrack(t) && !t.IsTabTrack(); }

// Share of the track's notes beyond middle C: below it, or above it. Middle C itself is on neither side.
int PercentBeyondMiddleC(const CKScoreTrack& t, bool below) {
    if (t.notes.empty()) return 0;
    size_t n = 0;
    for (const auto& note : t.notes) n += (below ? note->key < kMiddleC : note->key > kMiddleC) ? 1 : 0;
    return static_cast<int>(n * 100 / t.notes.size());
}

// Bass for a staff of the lower side, treble for the upper, unless nearly all its notes lie on the
// other side of middle C. A staff of its own (keepSide) keeps a clef of that side, as a low bass clef;
// alone on the upper side without a right hand's name, it takes the bass clef when most of its
// notes lie below middle C.
int ClefOf(const CKScoreTrack& t, bool lowerSide, bool keepSide) {
    const int below = PercentBeyondMiddleC(t, true);
    const bool unnamedAlone = keepSide && !lowerSide && HandOfTrack(t) == Hand::None;
    const bool low = lowerSide      ? PercentBeyondMiddleC(t, false) < kNearlyAllPercent
                     : unnamedAlone ? below > PercentBeyondMiddleC(t, false)
                                    : below >= kNearlyAllPercent;
    const bool ownLow = t.clef == kBass || t.clef == kLowBass;
    if (keepSide && (low ? ownLow : t.clef == kTreble)) return 0;
    return low ? kBass : kTreble;
}

// The clef of the k-th of count hand staves, top to bottom. A staff alone is on the side its name
// gives, else the upper.
int HandStaffClef(const CKScoreTrack& t, size_t k, size_t count) {
    const bool lowerSide = count == 1 ? HandOfTrack(t) == Hand::Left : k > 0;
    return ClefOf(t, lowerSide, count == 1);
}

// Top to bottom: a right hand by name, a staff its name says nothing of, a left hand by name;
// within each, the higher-sounding above.
void OrderTopToBottom(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks, std::vector<int>& parts) {
    auto place = [&](int i) {
        const Hand hand = HandOfTrack(*tracks[i]);
        return std::make_pair(hand == Hand::Right ? 0 : hand == Hand::None ? 1 : 2, -MeanKey(*tracks[i]));
    };
    std::stable_sort(parts.begin(), parts.end(), [&](int a, int b) { return place(a) < place(b); });
}

const ChannelRecord* RecordOf(const PianoStavesInput& in, const ChannelRole* role) {
    if (role == nullptr || in.channels == nullptr) return nullptr;
    if (role->port < 0 || role->channel < 0 || role->channel >= 16) return nullptr;
    const int index = role->port * 16 + role->channel;
    if (index >= static_cast<int>(in.channels->size())) return nullptr;
    return &(*in.channels)[index];
}

int TrackOfRole(const PianoStavesInput& in, const ChannelRole* role) {
    const ChannelRecord* record = RecordOf(in, role);
    if (record == nullptr || role->slot < 0 || role->slot > 2) return -1;
    return record->slots[role->slot];
}

}  // namespace

StaffPlan ChoosePianoStaves(const PianoStavesInput& in) {
    StaffPlan plan;
    if (in.tracks == nullptr) return plan;
    const auto& tracks = *in.tracks;
    const int n = static_cast<int>(tracks.size());
    auto noteTrack = [&](int i) { return i >= 0 && i < n && tracks[i] && IsFileNoteTrack(*tracks[i]); };
    auto part = [&](int i) { return noteTrack(i) && !IsAccompaniment(*tracks[i]); };

    std::vector<int> noteTracks;
    for (int i = 0; i < n; ++i)
        if (noteTrack(i)) noteTracks.push_back(i);
    std::vector<int> parts;
    // The piano part's hands, as the load chose them. A hand merged from several tracks is no
    // track of the file, but a staff of the piano.
    auto pianoHand = [&](int i) { return i >= 0 && i < n && tracks[i] && !tracks[i]->notes.empty(); };
    if (pianoHand(in.pianoUpper) || pianoHand(in.pianoLower)) {
        for (int i : {in.pianoUpper, in.pianoLower})
            if (pianoHand(i)) parts.push_back(i);
        // A piano part alone is on its hand's side.
        for (size_t k = 0; k < parts.size(); ++k) {
            const bool lowerSide = parts.size() == 1 ? parts[k] == in.pianoLower : k > 0;
            plan.tracks.push_back(parts[k]);
            plan.clefs.push_back(ClefOf(*tracks[parts[k]], lowerSide, parts.size() == 1));
            plan.loneLowerSide = lowerSide;
        }
        if (parts.size() == 1) plan.loneLoadedClef = plan.clefs.front();
        return plan;
    }
    if (noteTracks.size() == 1) {
        parts = noteTracks;
    } else {
        const int melody = TrackOfRole(in, in.melody);
        const int second = TrackOfRole(in, in.second);
        for (int i : {melody, second})
            if (part(i) && std::find(parts.begin(), parts.end(), i) == parts.end()) parts.push_back(i);
        // A notation program's piano score: one track per staff, both on the melody's channel.
        if (parts.size() == 1) {
            const CKScoreTrack& first = *tracks[parts.front()];
            for (int i = 0; i < n; ++i) {
                if (i == parts.front() || !part(i)) continue;
                if (tracks[i]->port != first.port || ChannelOf(*tracks[i]) != ChannelOf(first)) continue;
                parts.push_back(i);
                break;
            }
        }
        if (parts.empty() && noteTrack(melody)) parts.push_back(melody);
        if (parts.empty() && !noteTracks.empty()) parts.push_back(noteTracks.front());
    }
    OrderTopToBottom(tracks, parts);
    for (size_t k = 0; k < parts.size(); ++k) {
        plan.tracks.push_back(parts[k]);
        plan.clefs.push_back(HandStaffClef(*tracks[parts[k]], k, parts.size()));
    }
    if (parts.size() == 1) {
        plan.loneLowerSide = HandOfTrack(*tracks[parts.front()]) == Hand::Left;
        plan.loneLoadedClef = plan.clefs.front();
    }
    return plan;
}

int LoneStaffClef(const StaffPlan& plan, const CKScoreTrack& track) {
    if (plan.tracks.size() != 1) return -1;
    return ClefOf(track, plan.loneLowerSide, true);
}

StaffPlan ChooseNoteTrackStaves(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks) {
    StaffPlan plan;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i] || !IsFileNoteTrack(*tracks[i])) continue;
        const CKScoreTrack& t = *tracks[i];
        plan.tracks.push_back(static_cast<int>(i));
        plan.clefs.push_back(t.IsDrumKit() ? 0 : ClefOf(t, false, false));
    }
    return plan;
}

StaffPlan ChoosePracticeHandClefs(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks,
                                  const std::vector<int>& shown) {
    StaffPlan plan;
    const int n = static_cast<int>(tracks.size());
    std::vector<int> hands;
    for (int i : shown) {
        if (hands.size() == 2) break;
        if (i >= 0 && i < n && tracks[i]) hands.push_back(i);
    }
    for (size_t k = 0; k < hands.size(); ++k) {
        const CKScoreTrack& shownTrack = *tracks[hands[k]];
        // A copy not built yet has its source's notes.
        const CKScoreTrack& t =
            shownTrack.notes.empty() && shownTrack.sourceTrack != nullptr ? *shownTrack.sourceTrack : shownTrack;
        if (t.IsDrumKit() || t.IsTabTrack() || t.IsRhythmTrack() || t.notes.empty()) continue;
        plan.tracks.push_back(hands[k]);
        plan.clefs.push_back(HandStaffClef(t, k, hands.size()));
    }
    return plan;
}

}  // namespace notarix
