// A piano piece whose one track holds both hands: its notes below middle C move to a track of
// their own, so that the two hands read on two staves, each note on one of them.
#include <algorithm>
#include <map>
#include <utility>

#include "layout/midi_staff.h"
#include "midi/midi_keys.h"
#include "midi/score_data.h"
#include "score/in_smf_midi_pipe.h"
#include "score/score_track.h"

namespace {

// Each side holds at least this share of the notes, and both hands strike together this often.
constexpr int kLeastSidePercent = 15;
constexpr int kLeastTogether = 4;

bool IsNoteEvent(const CKScoreEvent& e) { return e.kind == CKScoreEvent::kNoteOn || e.kind == CKScoreEvent::kNoteOff; }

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

// Notes on both sides of middle C, often struck together: two hands, not one wide line. The
// channels do not matter: a piano part may give each hand, or each voice, its own.
bool HoldsBothHands(const CKScoreTrack& t) {
    int below = 0, above = 0;
    std::map<int32_t, std::pair<bool, bool>> starts;  // tick: a note below, a note above
    for (const CKScoreEvent* e : t.events) {
        if (e->kind != CKScoreEvent::kNoteOn) continue;
        const bool low = e->data1 < kMiddleC;
        (low ? below : above) += 1;
        (low ? starts[e->tick].first : starts[e->tick].second) = true;
    }
    const int total = below + above;
    if (total == 0 || below * 100 < total * kLeastSidePercent || above * 100 < total * kLeastSidePercent) return false;
    const auto together = std::count_if(starts.begin(), starts.end(), [](const auto& s) { return s.second.first && s.second.second; });
    return together >= kLeastTogether;
}

}  // namespace

bool CKMidiStaff::SplitBothHandsTrack() {
    if (!scoreData || scoreData->songConventions) return false;
    int only = -1;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i] || !IsPitched(*tracks[i])) continue;
        if (only >= 0) return false;
        only = static_cast<int>(i);
    }
    if (only < 0 || !HoldsBothHands(*tracks[only])) return false;

    CKScoreTrack& upper = *tracks[only];
    auto lower = std::make_unique<CKScoreTrack>(this);
    lower->viewSettings = upper.viewSettings;
    lower->channel = upper.channel;
    lower->sourceChannel = upper.sourceChannel;
    lower->port = upper.port;
    lower->eventTag1 = upper.eventTag1;
    lower->eventTag2 = upper.eventTag2;
    lower->languageCode = upper.languageCode;
    lower->flags = upper.flags;
    lower->name = upper.name;
    constexpr uint32_t kRoles = CKInSmfMidiPipe::kMelodyClass | CKInSmfMidiPipe::kUpperVoiceClass |
                                CKInSmfMidiPipe::kLowerVoiceClass | CKInSmfMidiPipe::kRoleUpper |
                                CKInSmfMidiPipe::kRoleLower | CKInSmfMidiPipe::kRoleMelodyShown;
    lower->voice = (upper.voice & ~kRoles) | CKInSmfMidiPipe::kOtherClass;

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
    tracks.insert(tracks.begin() + only + 1, std::move(lower));
    return true;
}
