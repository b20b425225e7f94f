// Engine: the staff view modes, choosing the shown tracks from the song's channel roles.
#include "engine/view_modes.h"

#include <initializer_list>
#include <vector>

#include "engine/notarix_engine.h"
#include "score/score_track.h"

namespace notarix {

namespace {

// The number lies above the ordinary channels 0 to 15, so TrackOf turns it into a track only where
// the caller allows it and otherwise rejects it in the range check.
constexpr int kChannel33 = 33;

// Each value but None is answered by one of the has flags in ViewModeInput.
enum class Need { None, SecondCopy, Drum, Alt };

struct ModeNeed {
    Need need;
    int otherwise;
};

// What a mode needs when the staff already shows tracks, and the mode it behaves as without it.
constexpr ModeNeed kModeNeeds[20] = {
    {Need::None, 0},        {Need::None, 1},       {Need::None, 2},       {Need::SecondCopy, 1},
    {Need::Drum, 1},        {Need::Alt, 1},        {Need::None, 6},       {Need::None, 7},
    {Need::SecondCopy, 1},  {Need::SecondCopy, 1}, {Need::SecondCopy, 1}, {Need::SecondCopy, 4},
    {Need::SecondCopy, 5},  {Need::SecondCopy, 1}, {Need::SecondCopy, 1}, {Need::Drum, 1},
    {Need::Alt, 1},         {Need::None, 17},      {Need::None, 18},      {Need::None, 19},
};

// A -2 in either field marks a role the song does not have.
bool IsSet(const ChannelRole& r) { return r.port != -2 && r.channel != -2; }

class Chooser {
public:
    // Both pointers of the input must be set: info is dereferenced here and channels in the
    // lookups. The chooser keeps references, so the input has to outlive it.
    explicit Chooser(const ViewModeInput& in) : in_(in), info_(*in.info) {}

    // Gives the track index of a role, or -1 when the role is unset, out of range or has no track;
    // Add then drops the -1, so callers need no check of their own.
    int TrackOf(const ChannelRole& r, bool channel33) const {
        if (!IsSet(r)) return -1;
        if (channel33 && r.channel == kChannel33) return info_.track0x40000 >= 0 ? info_.track0x40000 : -1;
        // Records lie sixteen to a port: port 1, channel 9 is record 1 * 16 + 9 = 25.
        const int index = r.port * 16 + r.channel;
        if (r.port < 0 || r.channel < 0 || r.channel >= 16 || index >= kChannelRecordCount) return -1;
        if (r.slot < 0 || r.slot > 2) return -1;
        const int t = (*in_.channels)[index].slots[r.slot];
        return t >= 0 ? t : -1;
    }

    static void Add(std::vector<int>& list, int track) {
        if (track >= 0) list.push_back(track);
    }

    // Slot 0 goes before slot 1; slot 2 is not looked at, though a role may name it.
    static int FirstSlot(const ChannelRecord& r) {
        if (r.slots[0] >= 0) return r.slots[0];
        if (r.slots[1] >= 0) return r.slots[1];
        return -1;
    }

    // Takes at most one track from each port, the first channel that has one and stays clear of
    // the given roles. The loops reach record 127 * 16 + 15 = 2047 without a bounds check, so the
    // table must hold at least 2048.
    std::vector<int> Fallback(std::initializer_list<const ChannelRole*> roles) const {
        std::vector<int> list;
        for (int port = 0; port < 128; ++port) {
            for (int ch = 0; ch < 16; ++ch) {
                bool differs = true;
                // A channel must differ from each role in both numbers: a role on port 0, channel
                // 3 rules out the whole of port 0 and channel 3 of the other ports. An unset role
                // holds -2, and a field with that value rules out nothing.
                for (const ChannelRole* r : roles) differs = differs && ch != r->channel && port != r->port;
                if (!differs) continue;
                const int t = FirstSlot((*in_.channels)[port * 16 + ch]);
                if (t < 0) continue;
                list.push_back(t);
                break;
            }
        }
        return list;
    }

    std::vector<int> MelodyFallback() const {
        std::vector<int> list;
        for (int port = 0; port < 128; ++port) {
            for (int ch = 0; ch < 16; ++ch) {
                const ChannelRecord& r = (*in_.channels)[port * 16 + ch];
                // Only channels in state 1 qualify, and again the first one with a track stands
                // for its port.
                if (r.state != 1) continue;
                const int t = FirstSlot(r);
                if (t < 0) continue;
                list.push_back(t);
                break;
            }
        }
        return list;
    }

    bool Met(Need need) const {
        // While no tracks are shown yet, each need counts as met, so the first view takes the mode
        // exactly as asked.
        if (!in_.hasVisibleTracks) return true;
        switch (need) {
            case Need::SecondCopy: return in_.hasSecondCopy;
            case Need::Drum: return in_.hasDrumTrack;
            case Need::Alt: return in_.hasAltTrack;
            case Need::None: break;
        }
        return true;
    }

    ViewModeChoice Choose(int mode) const {
        ViewModeChoice c;
        // The mode indexes kModeNeeds below, so a number outside the table leaves here, with the
        // shown tracks kept and the number reported back.
        if (mode < 0 || mode > 19) {
            c.keepTracks = true;
            c.appliedMode = mode;
            return c;
        }
        while (!Met(kModeNeeds[mode].need)) mode = kModeNeeds[mode].otherwise;
        // What is recorded is the mode the replacements end on: with tracks shown, mode 11 without
        // a second copy becomes 4, and without a drum track either becomes 1. Mode 1 needs
        // nothing, so the chain ends.
        c.appliedMode = mode;
        const ChannelRole& melody = info_.melody;
        const ChannelRole& second = info_.second;
        std::vector<int>& list = c.tracks;
        const int melodyTrack = TrackOf(melody, false);
        const int secondTrack = TrackOf(second, true);
        // The order of adding is the order of the staves from the top. One track found is enough
        // to leave the fallback unused; it steps in only when both are missing.
        auto pairWith = [&](int first, int other, std::vector<int> fallback) {
            Add(list, first);
            Add(list, other);
            if (list.empty()) list = std::move(fallback);
        };
        switch (mode) {
            case 0:
                // Mode 0 goes by the channels instead of the roles: it shows slots 0 and 1 of each
                // channel in use, as far as they are marked shown.
                for (const ChannelRecord& r : *in_.channels) {
                    if (r.state == 0) continue;
                    for (int s = 0; s < 2; ++s) {
                        if (r.slots[s] >= 0 && r.slotShown[s] == 1) list.push_back(r.slots[s]);
                    }
                }
                break;
            case 1:
                Add(list, melodyTrack);
                if (list.empty()) list = MelodyFallback();
                break;
            case 2: pairWith(melodyTrack, info_.track0x40, {}); break;
            case 3:
                pairWith(melodyTrack, info_.track0x80, Fallback({&second, &melody}));
                // With nothing found even in the fallback, the negative result makes
                // ApplyStaffViewMode stop before it touches the view.
                if (list.empty()) {
                    c.keepTracks = true;
                    c.result = -1;
                }
                break;
            case 4: pairWith(melodyTrack, TrackOf(info_.drum, false), Fallback({&second, &melody})); break;
            case 5: pairWith(melodyTrack, TrackOf(info_.altStaff, false), Fallback({&second, &melody})); break;
            case 6: pairWith(melodyTrack, TrackOf(info_.guitarTab, false), Fallback({&second, &melody})); break;
            case 7: pairWith(melodyTrack, TrackOf(info_.ukuleleTab, false), Fallback({&second, &melody})); break;
            case 8:
                // A second role that is set but has no track leaves the list empty; the fallback
                // serves only songs without that role.
                if (IsSet(second)) Add(list, secondTrack);
                else list = Fallback({&second});
                break;
            case 9: pairWith(secondTrack, info_.track0x40, Fallback({&second, &melody})); break;
            case 10: pairWith(secondTrack, info_.track0x80, Fallback({&second})); break;
            case 11: pairWith(secondTrack, TrackOf(info_.drum, false), Fallback({&second, &melody})); break;
            case 12: pairWith(secondTrack, TrackOf(info_.altStaff, false), Fallback({&second, &melody})); break;
            case 13: pairWith(secondTrack, TrackOf(info_.guitarTab, false), Fallback({&second, &melody})); break;
            case 14: pairWith(secondTrack, TrackOf(info_.ukuleleTab, false), Fallback({&second, &melody})); break;
            case 15: Single(list, info_.drum); break;
            case 16: Single(list, info_.altStaff); break;
            case 17: Single(list, info_.guitarTab); break;
            case 18: Single(list, info_.ukuleleTab); break;
            case 19: c.allTracks = true; break;
        }
        return c;
    }

private:
    // The fallback runs only for an unset role, so it amounts to the first track of each port. A
    // set role without a track gives an empty list.
    void Single(std::vector<int>& list, const ChannelRole& role) const {
        if (IsSet(role)) Add(list, TrackOf(role, true));
        else list = Fallback({&role});
    }

    const ViewModeInput& in_;
    const SongInfoRecord& info_;
};

}  // namespace

ViewModeChoice ChooseViewTracks(int mode, const ViewModeInput& input) { return Chooser(input).Choose(mode); }

}  // namespace notarix

int CNotarix::ViewModeForSong(int mode) const {
    // A melody channel the user named keeps the role modes.
    const bool plain = FollowsNoSongConventions() && manualMelodyChannel_ == -1;
    // Only mode 3 is redirected, and only if the piano plan holds tracks; otherwise the role modes
    // go on serving the song.
    return mode == 3 && plain && !pianoStaves_.tracks.empty() ? NX_VIEW_PIANO_STAVES : mode;
}

// Returns 1 when the view was applied and -1 when there is no song or nothing to show; for the two
// plan modes the result of ApplyStaffPlan is passed on. JoinShownStaves follows each successful
// choice.
int CNotarix::ApplyStaffViewMode(int mode, bool reset) {
    if (!staff_ || !IsSongLoaded()) return -1;
    mode = ViewModeForSong(mode);
    if (mode == NX_VIEW_PIANO_STAVES || mode == NX_VIEW_NOTE_TRACKS) {
        const int result = ApplyStaffPlan(mode, reset);
        if (result == 1) JoinShownStaves();
        return result;
    }
    // The tables are made before the chooser reads channelsRef_ through the input.
    MakeChannelTables();
    notarix::ViewModeInput in;
    in.info = &songInfoRef_;
    in.channels = &channelsRef_;
    in.hasVisibleTracks = !staff_->auxList.empty();
    // The flags are gathered from the whole song, not just from the shown tracks, so a mode can
    // bring in a track that is hidden now.
    for (const auto& t : staff_->tracks) {
        in.hasSecondCopy = in.hasSecondCopy || (t->voice & 0x100000) != 0;
        in.hasDrumTrack = in.hasDrumTrack || (t->flags & CKBaseTrack::kDrumKit) != 0;
        in.hasAltTrack = in.hasAltTrack || (t->flags & CKBaseTrack::kLowBass) != 0;
    }
    notarix::ViewModeChoice choice = notarix::ChooseViewTracks(mode, in);
    // Leaving here keeps the applied mode, the clefs and the shown tracks of the view before.
    if (choice.result < 0) return -1;
    // The clefs the piano staves or a host chose for tracks are not the roles' own. A print keeps
    // the screen's tracks as they are built: its end shows the screen again unchanged.
    if (!choice.keepTracks && !printSaved_) {
        // A practice record shows the practised hands as the song's piano staves did.
        const notarix::StaffPlan hands = etudeCount_ > 0 && !choice.allTracks
                                             ? notarix::ChoosePracticeHandClefs(staff_->tracks, choice.tracks)
                                             : notarix::StaffPlan{};
        // Outside a practice record the plan is empty and the count passed is 0.
        GiveClefs(hands.tracks.data(), hands.clefs.data(), static_cast<int>(hands.tracks.size()));
    }
    // The applied mode must be set before JoinShownStaves, which reads it to decide whether the
    // staves get names and braces.
    appliedViewMode_ = choice.appliedMode;
    staff_->staffViewMode = choice.appliedMode;
    if (choice.allTracks) {
        // Every track but a piano hand merged from others, whose notes the file's tracks show.
        std::vector<int> every;
        for (size_t i = 0; i < staff_->tracks.size(); ++i)
            if (!staff_->tracks[i]->mergedHand) every.push_back(static_cast<int>(i));
        // A null list with -1 stands for the whole song; an explicit list is needed only when a
        // merged hand has to be left out.
        if (every.size() == staff_->tracks.size()) staff_->SetVisibleTracks(nullptr, -1);
        else staff_->SetVisibleTracks(every.data(), static_cast<int>(every.size()));
    } else if (!choice.keepTracks) {
        staff_->SetVisibleTracks(choice.tracks.data(), static_cast<int>(choice.tracks.size()));
    }
    if (CKScoreTrack* first = staff_->VisibleTrack(0)) first->AttachChordSymbols();
    // The joins are indexes into the shown tracks, so they are worked out after the tracks are
    // set.
    JoinShownStaves();
    // SetGradeViewMode passes false here, because it has already put the origin back itself.
    if (reset) {
        staff_->layout.viewOrigin[0] = 0;
        staff_->layout.viewOrigin[1] = 0;
    }
    return 1;
}
