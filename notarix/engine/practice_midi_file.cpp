// The practice file: the song's conductor and reference tracks plus what was played, as a
// Standard MIDI File that loads again as an etude.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/notarix_engine.h"
#include "midi/debug_trace.h"
#include "midi/midi_archive.h"
#include "midi/midi_file_stream.h"
#include "midi/midi_stream_ex.h"
#include "midi/midi_track.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "platform/core/file_path.h"
#include "platform/core/file_replace.h"
#include "score/score_track.h"

namespace {

// Format 1, division 96; a Set Tempo of 500000 at tick 0; then tracks that each hold one
// Program Change to program 0 at tick 0 on channel 1 (C0) or 2 (C1).
constexpr uint8_t kHeaderStart[] = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01};
constexpr uint8_t kDivision96[] = {0x00, 0x60};
constexpr uint8_t kConductorTrack[] = {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x0B, 0x00, 0xFF,
                                       0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
constexpr uint8_t kChannelTrackStart[] = {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x07, 0x00};
constexpr uint8_t kChannelTrackEnd[] = {0x00, 0x00, 0xFF, 0x2F, 0x00};

// Program-change status of each track after the conductor track.
constexpr uint8_t kSkeletonOne[] = {0xC0, 0xC0};
constexpr uint8_t kSkeletonOneWithOtherHand[] = {0xC0, 0xC0, 0xC1};
constexpr uint8_t kSkeletonTwo[] = {0xC0, 0xC1, 0xC0, 0xC1};
constexpr uint8_t kSkeletonPlayed[] = {0xC0, 0xC0, 0xC1};

constexpr uint8_t kMetaTrackNameType = 0x03;
constexpr uint8_t kMetaSetTempo = 0x51;
constexpr uint8_t kOnVelocity = 100;

template <size_t N>
std::vector<uint8_t> Skeleton(const uint8_t (&programs)[N]) {
    std::vector<uint8_t> bytes(std::begin(kHeaderStart), std::end(kHeaderStart));
    bytes.push_back(0x00);
    bytes.push_back(static_cast<uint8_t>(N + 1));
    bytes.insert(bytes.end(), std::begin(kDivision96), std::end(kDivision96));
    bytes.insert(bytes.end(), std::begin(kConductorTrack), std::end(kConductorTrack));
    for (uint8_t status : programs) {
        bytes.insert(bytes.end(), std::begin(kChannelTrackStart), std::end(kChannelTrackStart));
        bytes.push_back(status);
        bytes.insert(bytes.end(), std::begin(kChannelTrackEnd), std::end(kChannelTrackEnd));
    }
    return bytes;
}

// One played note event of the practice file, or a change of the sustain pedal (its value as
// the velocity).
struct PlayedEvent {
    int32_t tick = 0;
    uint8_t key = 0;
    int hand = 0;
    bool on = false;
    uint8_t velocity = 0;
    bool pedal = false;
};

constexpr uint8_t kSustainPedal = 64;

// Keeps the list ordered by tick; a new event goes after every event of the same tick.
void InsertPlayed(std::vector<PlayedEvent>& list, const PlayedEvent& event) {
    auto at = std::upper_bound(list.begin(), list.end(), event.tick,
                               [](int32_t tick, const PlayedEvent& e) { return tick < e.tick; });
    list.insert(at, event);
}

// The input log as played events (a clock of -1 at tick 0), each counted for `onlyHand` when
// that is 0 or more; notes still sounding at the end get a note-off at endTick.
std::vector<PlayedEvent> PlayedFromLog(const std::vector<RtInputEvent>& log, int onlyHand, int32_t endTick) {
    std::vector<PlayedEvent> list;
    bool sounding[2][128] = {};
    for (const RtInputEvent& input : log) {
        PlayedEvent event;
        event.tick = std::max(input.clock, 0);
        event.key = input.key & 0x7F;
        event.hand = onlyHand >= 0 ? onlyHand : (input.status & 0x0F) & 1;
        event.on = (input.status & 0xF0) == 0x90;
        event.velocity = input.velocity;
        sounding[event.hand][event.key] = event.on;
        InsertPlayed(list, event);
    }
    for (int key = 0; key < 128; ++key) {
        for (int hand = 0; hand < 2; ++hand) {
            if (sounding[hand][key]) InsertPlayed(list, {endTick, static_cast<uint8_t>(key), hand, false, 0});
        }
    }
    return list;
}

CMidiTrack* NthTrack(const CMidiStream* stream, int number) {
    if (stream == nullptr || number < 1) return nullptr;
    CMidiTrack* track = stream->Tracks().FirstTrack();
    while (track != nullptr && --number > 0) track = track->nextTrack;
    return track;
}

bool IsEndOfTrack(const CMidiEvent* event) {
    const CMidiMetaEvent* meta = event->AsMeta();
    return meta != nullptr && meta->metaType == 0x2F;
}

CMidiEvent* CloneEvent(const CMidiEvent& event, uint32_t delta) {
    if (const CMidiMessageEvent* message = event.AsMessage()) {
        auto* copy = new CMidiMessageEvent(delta, message->status);
        copy->data1 = message->data1;
        copy->data2 = message->data2;
        copy->dataCount = ChannelMessageDataCount(message->status);
        return copy;
    }
    if (const CMidiMetaEvent* meta = event.AsMeta()) {
        auto* copy = new CMidiMetaEvent(delta, meta->status);
        copy->metaType = meta->metaType;
        copy->data = meta->data;
        return copy;
    }
    if (const CMidiSysexEvent* sysex = event.AsSysex()) {
        auto* copy = new CMidiSysexEvent(delta, sysex->status);
        copy->data = sysex->data;
        return copy;
    }
    return nullptr;
}

bool IsTrackName(const CMidiEvent* event) {
    const CMidiMetaEvent* meta = event->AsMeta();
    return meta != nullptr && meta->metaType == kMetaTrackNameType;
}

// Copies the source's events (up to its End of Track) after the target's first event; the
// deltas of events that are not copied are carried into the next copied one. A track that gets
// a new name leaves its own names behind: readers take a track's last name.
void CopyTrackEvents(const CMidiTrack* source, CMidiTrack* target, bool keepNames = true) {
    CMidiEvent* after = target->FirstEvent();
    if (source == nullptr || after == nullptr) return;
    uint64_t carried = 0;
    for (const CMidiEvent* event = source->FirstEvent(); event != nullptr; event = event->next) {
        if (IsEndOfTrack(event)) break;
        carried += event->deltaTicks;
        if (!keepNames && IsTrackName(event)) continue;
        CMidiEvent* copy = CloneEvent(*event, static_cast<uint32_t>(std::min<uint64_t>(carried, 0x0FFFFFFF)));
        if (copy == nullptr) continue;
        carried = 0;
        copy->LinkAfter(after);
        after = copy;
    }
}

void InsertTrackName(CMidiTrack* track, const std::string& name) {
    auto* meta = new CMidiMetaEvent(0);
    meta->metaType = kMetaTrackNameType;
    meta->data.assign(name.begin(), name.end());
    meta->LinkAfter(&track->events);
}

std::string NumberedName(const char* base, int number) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", base, number);
    return text;
}

// Writes one hand's events after the target's Program Change; its End of Track lands on endTick.
void WritePlayedEvents(const std::vector<PlayedEvent>& list, int hand, CMidiTrack* target, int32_t endTick) {
    CMidiEvent* after = target->FirstEvent();
    if (after == nullptr) return;
    int32_t previous = 0;
    for (const PlayedEvent& event : list) {
        if (event.hand != hand) continue;
        const uint8_t status = static_cast<uint8_t>((event.pedal ? 0xB0 : event.on ? 0x90 : 0x80) | hand);
        auto* message = new CMidiMessageEvent(static_cast<uint32_t>(event.tick - previous), status);
        message->data1 = event.pedal ? kSustainPedal : event.key;
        message->data2 = event.on || event.pedal ? event.velocity : 0;
        message->dataCount = 2;
        message->LinkAfter(after);
        after = message;
        previous = event.tick;
    }
    if (CMidiEvent* end = target->LastEvent(); end != nullptr && IsEndOfTrack(end))
        end->deltaTicks = static_cast<uint32_t>(std::max(endTick - previous, 0));
}

// The pedal changes of the other hand of the piano: the pedal is the piano's, and the saved file
// no longer tells the hands of one piano.
const std::vector<SustainPedalChange>& OtherHandsPedal(const CKScoreTrack& source) {
    static const std::vector<SustainPedalChange> none;
    return source.otherHand != nullptr ? source.otherHand->sustainPedal : none;
}

// The notes of a hand's reference track as its score holds them, and the sustain pedal they are
// played under: one file track may hold both hands, and the hands need not be the file's first
// tracks.
std::vector<PlayedEvent> ReferenceNotes(const CKBaseTrack& source, int hand) {
    std::vector<PlayedEvent> list;
    for (const CKScoreEvent* e : source.events) {
        const bool on = e->kind == CKScoreEvent::kNoteOn && e->data2 > 0;
        if (!on && e->kind != CKScoreEvent::kNoteOff && e->kind != CKScoreEvent::kNoteOn) continue;
        list.push_back({e->tick, e->data1, hand, on, on ? e->data2 : uint8_t{0}});
    }
    for (const SustainPedalChange& change : source.sustainPedal)
        InsertPlayed(list, {change.tick, 0, hand, false, change.value, true});
    return list;
}

// The channel of a track's first note; `fallback` for a track without one.
uint8_t ChannelOf(const CMidiTrack* track, uint8_t fallback) {
    for (const CMidiEvent* e = track->FirstEvent(); e != nullptr; e = e->next)
        if (const CMidiMessageEvent* m = e->AsMessage(); m != nullptr && (m->status & 0xE0) == 0x80)
            return static_cast<uint8_t>(m->status & 0x0F);
    return fallback;
}

// Adds pedal changes, in tick order, to a track: each after the track's events of its tick and
// before its End of Track.
void AddPedalChanges(CMidiTrack* target, std::vector<SustainPedalChange> changes, uint8_t channel) {
    std::stable_sort(changes.begin(), changes.end(),
                     [](const SustainPedalChange& a, const SustainPedalChange& b) { return a.tick < b.tick; });
    CMidiEvent* after = &target->events;
    int64_t at = 0;  // the tick of `after`
    for (const SustainPedalChange& change : changes) {
        for (CMidiEvent* e = after->next; e != nullptr && !IsEndOfTrack(e) && at + e->deltaTicks <= change.tick; e = e->next) {
            at += e->deltaTicks;
            after = e;
        }
        const int64_t delta = std::max<int64_t>(change.tick - at, 0);
        auto* message = new CMidiMessageEvent(static_cast<uint32_t>(delta), static_cast<uint8_t>(0xB0 | (channel & 0x0F)));
        message->data1 = kSustainPedal;
        message->data2 = change.value;
        message->dataCount = 2;
        CMidiEvent* next = after->next;
        message->LinkAfter(after);
        if (next != nullptr) next->deltaTicks = static_cast<uint32_t>(std::max<int64_t>(int64_t{next->deltaTicks} - delta, 0));
        after = message;
        at += delta;
    }
}

// The file track that holds exactly the notes of a score track (the same keys struck at the same
// ticks), from the second track on; null when none does, as for a track split from another.
const CMidiTrack* FileTrackOf(const CMidiStream* song, const CKScoreTrack& source) {
    std::vector<std::pair<int64_t, int>> wanted;
    for (const CKScoreEvent* e : source.events)
        if (e->kind == CKScoreEvent::kNoteOn && e->data2 > 0) wanted.emplace_back(e->tick, e->data1);
    for (const CMidiTrack* t = NthTrack(song, 2); t != nullptr; t = t->nextTrack) {
        size_t matched = 0;
        bool same = true;
        int64_t tick = 0;
        for (const CMidiEvent* event = t->FirstEvent(); event != nullptr && same; event = event->next) {
            tick += event->deltaTicks;
            const CMidiMessageEvent* m = event->AsMessage();
            if (m == nullptr || (m->status & 0xF0) != 0x90 || m->data2 == 0) continue;
            same = matched < wanted.size() && wanted[matched] == std::make_pair(tick, static_cast<int>(m->data1 & 0x7F));
            ++matched;
        }
        if (same && matched == wanted.size() && !wanted.empty()) return t;
    }
    return nullptr;
}

// A song whose first tempo comes after its start plays from the start at that tempo; the
// conductor's opening tempo says so, or the take would open at the standard one.
void SetOpeningTempo(CMidiTrack* conductor, const ScoreData& song) {
    if (conductor == nullptr || !song.tempoMap || song.tempoMap->entries.empty()) return;
    const CKMngTempo::TempoEntry& opening = *song.tempoMap->entries.front();
    CMidiMetaEvent* tempo = conductor->FirstEvent() != nullptr ? conductor->FirstEvent()->AsMeta() : nullptr;
    if (opening.inserted == 0 || tempo == nullptr || tempo->metaType != kMetaSetTempo) return;
    const uint32_t us = static_cast<uint32_t>(opening.usPerQuarter) & 0xFFFFFF;
    tempo->data = {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
}

// A recording without a song file keeps its own tempo map, which would otherwise be lost to
// the fixed tempo of the conductor track.
void WriteTempoMap(const ScoreData& song, CMidiTrack* target) {
    CMidiEvent* after = target->FirstEvent();
    if (after == nullptr || !song.tempoMap) return;
    int32_t previous = 0;
    for (const auto& entry : song.tempoMap->entries) {
        const int32_t tick = std::max(entry->startTick, previous);
        auto* meta = new CMidiMetaEvent(static_cast<uint32_t>(tick - previous));
        meta->metaType = kMetaSetTempo;
        const uint32_t us = static_cast<uint32_t>(entry->usPerQuarter) & 0xFFFFFF;
        meta->data = {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)};
        meta->LinkAfter(after);
        after = meta;
        previous = tick;
    }
}

}  // namespace

bool CNotarix::SaveNewTrackToMIDI(const char16_t* path, bool variant) {
    if (path == nullptr || !staff_) return false;
    ScopedLock lock(&managerLock_);
    if (FindRecordTrackIndex(0, false) < 0 || !staff_->scoreData) return false;
    const int n = staff_->recordTrackCount;
    // A run of one hand of a piano keeps the other hand's reference after its own tracks.
    const CKScoreTrack* practised = rtTracks_[0] != nullptr ? rtTracks_[0]->sourceTrack : nullptr;
    const CKBaseTrack* otherHand = !variant && n == 1 && practised != nullptr ? practised->otherHand : nullptr;
    std::vector<uint8_t> skeleton;
    if (variant) skeleton = Skeleton(kSkeletonPlayed);
    else if (n == 1) skeleton = otherHand != nullptr ? Skeleton(kSkeletonOneWithOtherHand) : Skeleton(kSkeletonOne);
    else if (n == 2) skeleton = Skeleton(kSkeletonTwo);
    else return false;

    CMidiStream file;
    {
        auto* memory = new MidiFileStream();
        if (!memory->OpenMemory(skeleton.data(), skeleton.size())) {
            MidiFileStream::Delete(memory);
            return false;
        }
        MidiArchive archive(memory, 1, true);
        if (file.Serialize(&archive, true) != 0) return false;
    }
    const uint16_t division = static_cast<uint16_t>(staff_->scoreData->ticksPerQuarter);
    file.Header().division = division;
    file.Tracks().SetDivision(division);
    const int32_t endTick = staff_->scoreData->songEndTick;
    const CMidiStream* song = stream_.get();

    SetOpeningTempo(NthTrack(&file, 1), *staff_->scoreData);
    if (song != nullptr) CopyTrackEvents(NthTrack(song, 1), NthTrack(&file, 1));
    else WriteTempoMap(*staff_->scoreData, NthTrack(&file, 1));
    if (!variant) {
        const CMidiTrack* sources[2] = {NthTrack(song, 2), NthTrack(song, 3)};
        bool marked[2] = {false, false};
        int next = 0;
        auto consider = [&](const CMidiTrack* t) {
            if (t == nullptr || next >= n || !t->rap) return;
            sources[next] = t;
            marked[next++] = true;
        };
        consider(NthTrack(song, 2));
        for (const CMidiTrack* t = NthTrack(song, n + 2); t != nullptr && next < n; t = t->nextTrack) consider(t);
        for (int k = 0; k < n; ++k) {
            CMidiTrack* target = NthTrack(&file, 2 + k);
            // The hand's own file track, or its notes where no file track holds just them.
            const CKScoreTrack* hand = rtTracks_[k] != nullptr ? rtTracks_[k]->sourceTrack : nullptr;
            const CMidiTrack* own = !marked[k] && hand != nullptr ? FileTrackOf(song, *hand) : nullptr;
            if (!marked[k] && hand != nullptr && own == nullptr) WritePlayedEvents(ReferenceNotes(*hand, k), k, target, endTick);
            else CopyTrackEvents(own != nullptr ? own : sources[k], target, marked[k]);
            if (own != nullptr) AddPedalChanges(target, OtherHandsPedal(*hand), ChannelOf(target, static_cast<uint8_t>(k)));
            if (!marked[k]) InsertTrackName(target, NumberedName("RAP", k + 1));
        }
        const std::vector<PlayedEvent> played = PlayedFromLog(noteInput_.log, -1, endTick);
        for (int k = 0; k < n; ++k) {
            CMidiTrack* target = NthTrack(&file, 2 + n + k);
            WritePlayedEvents(played, k, target, endTick);
            InsertTrackName(target, NumberedName("ETUDE", k + 1));
        }
        if (otherHand != nullptr) {
            CMidiTrack* target = NthTrack(&file, 4);
            WritePlayedEvents(ReferenceNotes(*otherHand, 1), 1, target, endTick);
            InsertTrackName(target, std::string(otherHand->leftHand ? kOtherLeftHandName : kOtherRightHandName));
        }
    } else {
        const CMidiTrack* source = nullptr;
        for (const CMidiTrack* t = NthTrack(song, 2); t != nullptr && source == nullptr; t = t->nextTrack)
            if (t->rap) source = t;
        CMidiTrack* reference = NthTrack(&file, 2);
        CopyTrackEvents(source != nullptr ? source : NthTrack(song, 2), reference, source != nullptr);
        if (source == nullptr) InsertTrackName(reference, NumberedName("RAP", 1));

        CMidiTrack* playedTrack = NthTrack(&file, 3);
        WritePlayedEvents(PlayedFromLog(noteInput_.log, 0, endTick), 0, playedTrack, endTick);
        InsertTrackName(playedTrack, NumberedName("ETUDE", 1));

        std::vector<PlayedEvent> kept;
        const CKScoreTrack* record = rtTracks_[0];
        for (const auto& note : record->notes) {
            if (note->matchResult == kMatchMissed) continue;
            InsertPlayed(kept, {note->tick, note->key, 1, true, kOnVelocity});
            InsertPlayed(kept, {note->tick + note->duration, note->key, 1, false, 0});
        }
        CMidiTrack* keptTrack = NthTrack(&file, 4);
        WritePlayedEvents(kept, 1, keptTrack, endTick);
        InsertTrackName(keptTrack, NumberedName("ETUDE", 2));
    }

    DebugTrace("PutNewTrackToMIDI2 15");
    // The whole file is made in memory first: a failed write keeps an older file as it was.
    MidiFileStream out;
    out.OpenMemoryWrite();
    {
        MidiArchive archive(&out, 0);
        file.Serialize(&archive, true);
    }
    const std::vector<uint8_t>& bytes = out.Buffer();
    std::string error;
    if (platform::ReplaceFileContents(platform::PathFromUtf16(path), bytes.data(), bytes.size(), &error)) return true;
    DebugTrace("cannot write the recording: %s", error.c_str());
    return false;
}
