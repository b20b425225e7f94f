// Loading a song into the staff: song data, score tracks, track roles and copies; the build runs from its list.
#include <algorithm>
#include <functional>

#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "layout/stage_orders.h"
#include "midi/midi_stream.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "score/in_smf_midi_pipe.h"
#include "score/score_track.h"

namespace {

// Replaces the staff's song and prepares its tracks. Both load entries drop the old song, build
// the new song data and hand LoadSongData a callback that reads the tracks, which the song build
// receives; a failed build unloads everything again. Other methods mark tracks by channel tables,
// pair drum tracks and derive copies of a voice track. A copy may be left waiting: it is already
// in tracks, which owns it, while waitingCopies_ holds a plain pointer until its events are taken
// from the source.
constexpr uint32_t kRapVoice1 = 0x08;
constexpr uint32_t kRapVoice2 = 0x10;
constexpr uint32_t kRap1Copy = 0x40;
constexpr uint32_t kRap2Copy = 0x80;
constexpr uint32_t kRap2Source = 0x100000;
constexpr uint32_t kDrumVoice = 0x100;

// Loader tables of drum channels and low-bass channels.
constexpr int kDrumTable = 0;
constexpr int kLowBassTable = 4;

// Each port has one mask with a bit per channel: a mask of 0x0200 marks channel 9 alone. A port
// beyond the table or a channel outside 0 to 15 counts as unmarked.
bool ChannelMarked(const ChannelMaskTable& table, int port, int channel) {
    if (port < 0 || port >= static_cast<int>(table.size()) || channel < 0 || channel > 15) return false;
    return (table[port] >> channel) & 1;
}

bool IsRapTrack(const CKScoreTrack& t) { return (t.voice & (kRapVoice1 | kRapVoice2)) != 0; }

}  // namespace

int CKMidiStaff::Unload() {
    scoreData.reset();
    DeleteTracks();
    ResetLayout();
    return 1;
}

// The lists of plain track pointers are emptied before tracks.clear() destroys what they point to.
// The song data is left alone, and partLen itself stays, with only its segments and spacing mode
// reset.
int CKMidiStaff::DeleteTracks() {
    ForgetCurrentTracks();
    waitingCopies_.clear();
    copyLyricLayers_.clear();
    tracks.clear();
    pianoPart = PianoPart{};
    ForgetDrawStates();
    auxList.clear();
    courses.clear();
    if (partLen) {
        partLen->ClearSegments();
        partLen->spacingMode = 0;
    }
    centreOffset = 0;
    return 1;
}

int CKMidiStaff::LoadMidiStream(const CMidiStream* stream) {
    // The old song is gone from here on, even if the new one then fails to load.
    Unload();
    playedTrackCount = 0;
    if (stream != nullptr)
        for (const CMidiTrack* t = stream->Tracks().FirstTrack(); t != nullptr; t = t->nextTrack) playedTrackCount += t->etude ? 1 : 0;
    return LoadSongData(BuildScoreDataFromStream(stream, buildMode), [&] { return ReadStream(stream); });
}

int CKMidiStaff::LoadEventList(const MidiEventLists* source) {
    // An incomplete source is refused before Unload, so the song already loaded stays.
    if (source == nullptr || source->division == nullptr || source->lists == nullptr) return 0;
    Unload();
    playedTrackCount = 0;
    // The callback captures the source parameter by reference, so it must not be kept beyond this
    // call.
    return LoadSongData(BuildScoreDataFromEventList(source->division, buildMode, source->lists),
                        [&] { return ReadEventList(source->lists); });
}

bool CKMidiStaff::ReadStream(const CMidiStream* stream) {
    return ReadSongTracks(this, stream, &tracks, [this] { return std::make_unique<CKScoreTrack>(this); });
}

bool CKMidiStaff::ReadEventList(const MidiEventPtrList* lists) {
    return ReadSongTracks(this, lists, &tracks, [this] { return std::make_unique<CKScoreTrack>(this); });
}

// The leading :: is needed because the member hides the free function of the same name.
int CKMidiStaff::UpdateSongLength() { return ::UpdateSongLength(scoreData.get(), tracks); }

int CKMidiStaff::LoadSongData(std::unique_ptr<ScoreData> song, const std::function<bool()>& readTracks) {
    // The song data is stored before the build, which reaches it through the staff.
    scoreData = std::move(song);
    if (!scoreData) return 0;
    scoreData->baseDenominator = baseDenominator < 1 ? 32 : baseDenominator;
    scoreData->buildMode = buildMode;
    if (RunSongBuild(*this, readTracks) == 0) {
        Unload();
        return 0;
    }
    return 1;
}

// Mode 0 sets the counts on any track with notes. Mode 1 sets the range only on tracks without a
// source, so a copy keeps the range it has. Other modes change nothing.
void CKMidiStaff::ApplyOctaveRange(CKScoreTrack* track) const {
    if (track->notes.empty()) return;
    if (octaveRangeMode == 0) {
        track->rangeCountTop = octaveRangeTop;
        track->rangeCountBottom = octaveRangeBottom;
        track->rangeMode = 0;
    } else if (octaveRangeMode == 1) {
        track->rangeMode = 1;
        if (track->sourceTrack == nullptr) {
            track->rangeTop = octaveRangeTop;
            track->rangeBottom = octaveRangeBottom;
        }
    }
}

// With mark false this only reports whether a track already has the drum flag. Marking assigns
// flags as a whole, so bits set earlier are replaced.
bool CKMidiStaff::MarkDrumTracks(bool mark) {
    bool any = false;
    for (auto& track : tracks) {
        if (!track) continue;
        if (mark && !IsRapTrack(*track) && ChannelMarked(channelMasks[kDrumTable], track->port, track->channel))
            track->flags = CKBaseTrack::kDrumKit;
        any = any || (track->flags & CKBaseTrack::kDrumKit) != 0;
    }
    return any;
}

bool CKMidiStaff::MarkLowBassTracks(bool mark) {
    bool any = false;
    for (auto& track : tracks) {
        if (!track) continue;
        // Tracks with the drum voice bit are passed over even if their channel is in the low-bass
        // table.
        if (mark && !IsRapTrack(*track) && (track->voice & kDrumVoice) == 0 &&
            ChannelMarked(channelMasks[kLowBassTable], track->port, track->channel))
            track->flags = CKBaseTrack::kLowBass;
        any = any || (track->flags & CKBaseTrack::kLowBass) != 0;
    }
    return any;
}

// Only the first track needs the drum flag; its partners are later tracks judged by the channel
// table. The search ends at the first track that finds a partner, after it has taken all of its
// partners.
bool CKMidiStaff::PairDrumTracks() {
    const int n = static_cast<int>(tracks.size());
    for (int i = 0; i < n; ++i) {
        CKScoreTrack* first = tracks[i].get();
        if ((first->flags & CKBaseTrack::kDrumKit) == 0) continue;
        bool found = false;
        for (int j = n - 1; j > i; --j) {
            CKScoreTrack* other = tracks[j].get();
            if (IsRapTrack(*other) || !ChannelMarked(channelMasks[kDrumTable], other->port, other->channel)) continue;
            first->CopyEventsFrom(other);
            first->pairMark = 0;
            other->pairMark = 1;
            found = true;
        }
        if (found) return true;
    }
    return false;
}

void CKMidiStaff::DeriveTrackCopies(uint32_t voiceMask) {
    CKScoreTrack* source = nullptr;
    for (auto& track : tracks)
        if (track->voice & voiceMask) {
            source = track.get();
            break;
        }
    if (source == nullptr) return;
    // A waiting copy takes the source's events when it is built; its event range is theirs now.
    const bool waits = !buildCopiesOnLoad && stageLogs == nullptr;
    // The copy keeps a plain pointer to its source, so the source has to outlive it, and a waiting
    // copy still needs the source's events when it is built.
    auto makeCopy = [&](const char* name, uint32_t flagWord) {
        auto copy = std::make_unique<CKScoreTrack>(this);
        copy->viewSettings = viewSettings;
        copy->channel = source->channel;
        copy->sourceChannel = source->sourceChannel;
        copy->port = source->port;
        copy->eventTag1 = source->eventTag1;
        copy->eventTag2 = source->eventTag2;
        copy->printLyrics = source->printLyrics;
        copy->lyricVerse = source->lyricVerse;
        copy->lyricIndex = source->lyricIndex;
        copy->languageCode = source->languageCode;
        copy->flags = flagWord;
        copy->sourceTrack = source;
        copy->SetName(name);
        if (waits) {
            copy->CopyMarkListsFrom(source);
            copy->SetEventRangeOf(source->events);
        } else {
            copy->CopyEventsFrom(source);
            copy->UpdateEventRange(-1);
        }
        return copy;
    };
    std::vector<std::unique_ptr<CKScoreTrack>> copies;
    if (voiceMask == kRapVoice1) {
        copies.push_back(makeCopy("Rap1Copy", source->flags));
        // The copy trades the rap bit for its own: a source voice of 0x09 gives 0x41.
        // FirstRapTrack therefore does not return this copy.
        copies.back()->voice = (source->voice & ~kRapVoice1) | kRap1Copy;
        copies.push_back(makeCopy("GuitarTab", source->flags | CKBaseTrack::kGuitarTab));
        copies.push_back(makeCopy("UkuleleTab", source->flags | CKBaseTrack::kUkuleleTab));
    } else if (voiceMask == kRapVoice2) {
        copies.push_back(makeCopy("Rap2Copy", source->flags));
        copies.back()->voice = (source->voice & ~kRapVoice2) | kRap2Copy;
    } else {
        copies.push_back(makeCopy("Copy", source->flags));
        copies.back()->voice = voiceMask;
    }
    for (auto& copy : copies) {
        // The pointer is noted before the move, which leaves copy empty; the track itself keeps
        // its address.
        if (waits) waitingCopies_.push_back(copy.get());
        tracks.push_back(std::move(copy));
    }
}

bool CKMidiStaff::IsWaitingCopy(const CKScoreTrack* track) const {
    return track != nullptr && std::find(waitingCopies_.begin(), waitingCopies_.end(), track) != waitingCopies_.end();
}

void CKMidiStaff::BuildWaitingCopy(const CKScoreTrack* track) {
    const auto it = std::find(waitingCopies_.begin(), waitingCopies_.end(), track);
    if (track == nullptr || it == waitingCopies_.end()) return;
    CKScoreTrack* copy = *it;
    // The copy leaves the list before it is built, so it no longer counts as waiting during its
    // own build.
    waitingCopies_.erase(it);
    BuildCopy(*copy);
}

void CKMidiStaff::BuildWaitingCopies() {
    // The front is read anew on each pass, so copies are built in the order they were derived and
    // no iterator is held across a build.
    while (!waitingCopies_.empty()) {
        CKScoreTrack* track = waitingCopies_.front();
        waitingCopies_.erase(waitingCopies_.begin());
        BuildCopy(*track);
    }
}

void CKMidiStaff::BuildCopy(CKScoreTrack& copy) {
    copy.CopyEventListFrom(copy.sourceTrack);
    RunWaitingCopyBuild(*this, copy, copyLyricLayers_);
}

void CKMidiStaff::KeepCopyLyricLayers() {
    // Cleared first, so a song without lyrics does not keep the layers of an earlier one.
    copyLyricLayers_.clear();
    if (scoreData && scoreData->lyrics) copyLyricLayers_ = scoreData->lyrics->layerIds;
}

bool CKMidiStaff::HasRap2Source() const {
    return std::any_of(tracks.begin(), tracks.end(), [](const auto& t) { return (t->voice & kRap2Source) != 0; });
}

CKScoreTrack* CKMidiStaff::TrackAt(int i) const {
    if (i < 0 || i >= static_cast<int>(tracks.size())) return nullptr;
    return tracks[i].get();
}

int CKMidiStaff::PlaceOf(const CKScoreTrack* track) const {
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].get() == track) return static_cast<int>(i);
    return -1;
}

// Tests the first rap voice bit alone, so a track with only kRapVoice2 is not found.
CKScoreTrack* CKMidiStaff::FirstRapTrack() const {
    for (const auto& t : tracks)
        if (t->voice & kRapVoice1) return t.get();
    return nullptr;
}
