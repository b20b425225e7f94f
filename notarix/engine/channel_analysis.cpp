// Which track plays which role: melody, second voice, drums, alt staff and the two tab staffs.
#include "layout/hand_tracks.h"
#include "engine/notarix_engine.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

constexpr uint32_t kVoiceSkip = 0x4;
constexpr uint32_t kVoiceMelody = 0x8;
constexpr uint32_t kVoiceSecond = 0x10;
constexpr uint32_t kVoiceFlag40 = 0x40;
constexpr uint32_t kVoiceFlag80 = 0x80;
constexpr uint32_t kVoiceFlag40000 = 0x40000;

struct Candidate {
    bool found = false;
    ChannelRole role;
};

// First record not in state 0 of each port in channel order; every one found gets the state,
// the role takes the highest port's. Records equal to `skip` are passed over.
ChannelRole SearchFallback(std::vector<ChannelRecord>& table, int state, int skip) {
    ChannelRole role;
    for (int port = 0; port < 128; ++port) {
        for (int ch = 0; ch < 16; ++ch) {
            const int index = port * 16 + ch;
            if (index == skip || table[index].state == 0) continue;
            table[index].state = state;
            role.port = port;
            role.channel = ch;
            role.slot = table[index].slots[0] != -2 ? 0 : 1;
            break;
        }
    }
    return role;
}

// Only a record given a state or a slot differs from a free one.
bool IsTouched(const ChannelRecord& r) { return r.state != 0 || r.slots[0] != -2 || r.slots[1] != -2 || r.slots[2] != -2; }

}  // namespace

// A song touches the records of its own tracks: the others are left as they are.
void CNotarix::ResetChannelTables() {
    for (auto* table : {&channels_, &channelsRef_}) {
        if (table->size() != static_cast<size_t>(kChannelRecordCount)) {
            table->assign(kChannelRecordCount, ChannelRecord{});
            continue;
        }
        for (ChannelRecord& r : *table)
            if (IsTouched(r)) r = ChannelRecord{};
    }
    songInfo_ = SongInfoRecord{};
    songInfoRef_ = SongInfoRecord{};
    pianoStaves_ = {};
}

void CNotarix::MakeChannelTables() {
    if (!channels_.empty()) return;
    channels_.resize(kChannelRecordCount);
    channelsRef_.resize(kChannelRecordCount);
}

const ChannelRecord& CNotarix::ChannelRef(int index) const {
    static const ChannelRecord kFree;
    if (index < 0 || index >= static_cast<int>(channelsRef_.size())) return kFree;
    return channelsRef_[index];
}

bool CNotarix::FollowsNoSongConventions() const {
    // The import's rule, which also decides the song's texts.
    return staff_ && staff_->scoreData && !staff_->scoreData->songConventions;
}

int CNotarix::AnalyzeChannels() {
    if (!staff_) return -1;
    const SongInfoRecord kept = songInfo_;
    ResetChannelTables();
    if (staff_->tracks.empty()) return 0;

    SongInfoRecord info;
    Candidate melody, second, drum, alt, guitar, ukulele;
    std::vector<ChannelRole> placed(staff_->tracks.size());
    for (size_t i = 0; i < staff_->tracks.size(); ++i) {
        const CKScoreTrack* t = staff_->tracks[i].get();
        // A hand merged from several tracks plays on theirs.
        if (t == nullptr || (t->voice & kVoiceSkip) != 0 || t->mergedHand) continue;
        const int ti = static_cast<int>(i);
        if (t->voice & kVoiceFlag40) {
            info.track0x40 = ti;
            continue;
        }
        if (t->voice & kVoiceFlag80) {
            info.track0x80 = ti;
            continue;
        }
        const int port = t->port;
        const int rawChannel = t->channel;
        const int ch = rawChannel >= 16 ? rawChannel - 16 : rawChannel;
        const int index = port * 16 + rawChannel;
        if (port < 0 || ch < 0 || ch >= 16 || index < 0 || index >= kChannelRecordCount) continue;
        for (auto* table : {&channels_, &channelsRef_}) {
            ChannelRecord& r = (*table)[index];
            r.state = 3;
            r.program = 0;
            r.bank = 0;
            r.name = "Default Instrument";
        }
        if (t->voice & kVoiceFlag40000) info.track0x40000 = ti;
        const int reduced = port * 16 + ch;
        int slot;
        if (channels_[reduced].slots[0] == -2) {
            slot = 0;
        } else {
            slot = (t->flags & CKBaseTrack::kUkuleleTab) ? 2 : 1;
        }
        for (auto* table : {&channels_, &channelsRef_}) {
            (*table)[reduced].slots[slot] = ti;
            (*table)[reduced].slotShown[slot] = 1;
            if (t->name) (*table)[reduced].slotNames[slot] = *t->name;
        }
        const ChannelRole here{port, ch, slot};
        placed[i] = here;
        if (t->voice & kVoiceMelody) {
            melody = {true, here};
        } else if (t->voice & kVoiceSecond) {
            second = {true, here};
        } else if ((t->flags & CKBaseTrack::kDrumKit) && t->pairMark == 0) {
            drum = {true, here};
        } else if (t->flags & CKBaseTrack::kLowBass) {
            alt = {true, here};
        } else if (t->flags & CKBaseTrack::kGuitarTab) {
            guitar = {true, {port, ch, 1}};
        } else if (t->flags & CKBaseTrack::kUkuleleTab) {
            ukulele = {true, {port, ch, 2}};
        }
    }

    info.melody = melody.found ? melody.role : SearchFallback(channels_, 1, -1);
    if (!melody.found) SearchFallback(channelsRef_, 1, -1);
    if (manualMelodyChannel_ != -1) {
        info.melody.channel = manualMelodyChannel_;
        info.melody.slot = 0;
    }
    const int melodyIndex = info.melody.port >= 0 && info.melody.channel >= 0 && info.melody.channel < 16
                                ? info.melody.port * 16 + info.melody.channel
                                : -1;
    info.second = second.found ? second.role : SearchFallback(channels_, 2, melodyIndex);
    if (!second.found) SearchFallback(channelsRef_, 2, melodyIndex);
    if (FollowsNoSongConventions() && manualMelodyChannel_ == -1) {
        // A piano piece's melody is its upper hand, whichever channel or order the file gives it.
        const CKMidiStaff::PianoPart& piano = staff_->pianoPart;
        const int right = staff_->PlaceOf(piano.rightNamed), left = staff_->PlaceOf(piano.leftNamed);
        if (right >= 0 && left >= 0) {
            info.melody = placed[right];
            info.second = placed[left];
        }
    }
    pianoStaves_ = notarix::ChoosePianoStaves(
        {&staff_->tracks, &channelsRef_, &info.melody, &info.second, staff_->PlaceOf(staff_->pianoPart.upper),
         staff_->PlaceOf(staff_->pianoPart.lower)});
    info.drum = drum.found ? drum.role : ChannelRole{};
    info.altStaff = alt.found ? alt.role : ChannelRole{};
    info.guitarTab = guitar.found ? guitar.role : ChannelRole{};
    info.ukuleleTab = ukulele.found ? ukulele.role : ChannelRole{};

    info.mode = static_cast<int16_t>(keys_.mode);
    info.songKey = static_cast<int16_t>(keys_.songKey);
    info.songKey2 = static_cast<int16_t>(keys_.songKey);
    info.maleDelta = static_cast<int16_t>(keys_.maleDelta);
    info.femaleDelta = static_cast<int16_t>(keys_.femaleDelta);
    staff_->layout.saxChordFollow = viewSettings.saxChordFollow ? 1 : 0;

    info.mainTempo = 100;
    if (staff_->scoreData && staff_->scoreData->tempoMap) {
        int32_t longest = -1;
        for (const auto& e : staff_->scoreData->tempoMap->entries) {
            if (e && e->lengthTicks > longest) {
                longest = e->lengthTicks;
                info.mainTempo = e->bpm;
            }
        }
    }
    // Saxophone modes and tones outlive a load; keys and octaves start again.
    info.saxMode0 = kept.saxMode0;
    info.saxMode1 = kept.saxMode1;
    info.tone0 = kept.tone0;
    info.tone1 = kept.tone1;
    songInfo_ = info;
    songInfoRef_ = info;
    if (ApplyStaffViewMode(staffViewMode, false) == 1) return 1;
    // A song that cannot show the staves of its notes (more note tracks than staves) shows its roles.
    const bool ownStaves = staffViewMode == NX_VIEW_PIANO_STAVES || staffViewMode == NX_VIEW_NOTE_TRACKS;
    return ownStaves && ApplyStaffViewMode(3, false) == 1 ? 1 : -1;
}
