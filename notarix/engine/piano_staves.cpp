// Engine: the piano staves of a song and the staves of every note track.
#include "engine/piano_staves.h"

#include <algorithm>

#include "engine/hand_tracks.h"
#include "engine/notarix_engine.h"
#include "score/score_track.h"

namespace notarix {
namespace {

constexpr int kTreble = 1;
constexpr int kBass = 4;
constexpr int kLowBass = 5;
constexpr int kMiddleC = 60;
constexpr int kNearlyAllPercent = 90;
constexpr int kDrumChannel = 9;

// General MIDI programs of accompaniment: basses and pads.
bool IsAccompanimentProgram(int program) { return (program >= 32 && program <= 39) || (program >= 88 && program <= 95); }

bool IsFileNoteTrack(const CKScoreTrack& t) { return IsReadNoteTrack(t) && !t.IsTabTrack(); }

bool IsAccompaniment(const CKScoreTrack& t) {
    return t.IsDrumKit() || t.channel == kDrumChannel || IsAccompanimentProgram(t.eventTag1);
}

int PercentOfKeys(const CKScoreTrack& t, bool below) {
    if (t.notes.empty()) return 0;
    size_t n = 0;
    for (const auto& note : t.notes) n += (note->key < kMiddleC) == below ? 1 : 0;
    return static_cast<int>(n * 100 / t.notes.size());
}

// Treble or bass by the side of middle C the staff's notes lie on. A staff of its own (keepSide)
// keeps a clef of that side, as a low bass clef.
int ClefOf(const CKScoreTrack& t, bool upper, bool keepSide) {
    const bool low = upper ? PercentOfKeys(t, true) >= kNearlyAllPercent : PercentOfKeys(t, false) < kNearlyAllPercent;
    const bool ownLow = t.clef == kBass || t.clef == kLowBass;
    if (keepSide && (low ? ownLow : t.clef == kTreble)) return 0;
    return low ? kBass : kTreble;
}

int ChannelOf(const CKScoreTrack& t) { return t.channel >= 16 ? t.channel - 16 : t.channel; }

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
    if (noteTracks.size() == 1) {
        parts = noteTracks;
    } else if (const auto hands = FindHandPair(tracks)) {
        parts = {hands->upper, hands->lower};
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
    std::stable_sort(parts.begin(), parts.end(), [&](int a, int b) { return MeanKey(*tracks[a]) > MeanKey(*tracks[b]); });
    for (size_t k = 0; k < parts.size(); ++k) {
        plan.tracks.push_back(parts[k]);
        plan.clefs.push_back(ClefOf(*tracks[parts[k]], k == 0, parts.size() == 1));
    }
    return plan;
}

StaffPlan ChooseNoteTrackStaves(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks) {
    StaffPlan plan;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i] || !IsFileNoteTrack(*tracks[i])) continue;
        const CKScoreTrack& t = *tracks[i];
        plan.tracks.push_back(static_cast<int>(i));
        plan.clefs.push_back(t.IsDrumKit() ? 0 : ClefOf(t, true, false));
    }
    return plan;
}

}  // namespace notarix
