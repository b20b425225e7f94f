#include "midi/midi_track_list.h"

#include <climits>
#include <cmath>

#include "midi/midi_archive.h"

namespace {

constexpr uint32_t kStartTempo = 500000;

// F0 41 10 42 12 40 1x 15 vv vv F7 (the status byte is not part of the data).
bool IsRhythmPartSysex(const CMidiSysexEvent* sysex) {
    constexpr uint8_t kPrefix[] = {0x41, 0x10, 0x42, 0x12, 0x40};
    const std::vector<uint8_t>& d = sysex->data;
    if (sysex->status != 0xF0 || d.size() < 10) return false;
    for (size_t i = 0; i < sizeof kPrefix; ++i)
        if (d[i] != kPrefix[i]) return false;
    return (d[5] & 0xF0) == 0x10 && d[6] == 0x15 && d[9] == 0xF7;
}

double SamplesPerTick(int32_t sampleRate, uint32_t usPerQuarter, uint16_t division) {
    return static_cast<double>(sampleRate) * usPerQuarter / (static_cast<double>(division) * 1000000.0);
}

}  // namespace

bool IsProgramListEvent(const CMidiEvent* event) {
    uint8_t high = event->status & 0xF0;
    if (high == 0xC0) return true;
    if (high == 0xB0) {
        const auto* message = dynamic_cast<const CMidiMessageEvent*>(event);
        return message != nullptr && (message->data1 == 0 || message->data1 == 0x20);
    }
    const auto* sysex = dynamic_cast<const CMidiSysexEvent*>(event);
    return sysex != nullptr && IsRhythmPartSysex(sysex);
}

CMidiTrackList::~CMidiTrackList() { Clear(); }

CMidiTrack* CMidiTrackList::LastTrack() const {
    CMidiTrack* last = const_cast<CMidiTrack*>(&head_);
    while (last->nextTrack != nullptr) last = last->nextTrack;
    return last;
}

void CMidiTrackList::AppendTrack(CMidiTrack* track) {
    if (track == nullptr || track->linked) return;
    CMidiTrack* last = LastTrack();
    track->prevTrack = last;
    track->nextTrack = nullptr;
    last->nextTrack = track;
    track->linked = true;
    ++trackCount_;
}

CMidiTrack* CMidiTrackList::TrackAt(int32_t number) const {
    CMidiTrack* track = head_.nextTrack;
    for (int32_t i = 1; track != nullptr && i < number; ++i) track = track->nextTrack;
    return number >= 1 ? track : nullptr;
}

uint32_t CMidiTrackList::ReadWriteTracks(MidiArchive* archive, bool includeRap) {
    if (archive == nullptr) return 0;
    if (archive->IsReading()) {
        // Tracks of an earlier read would otherwise be lost.
        Clear();
        CMidiTrack* last = &head_;
        for (;;) {
            auto* track = new CMidiTrack(trackCount_ + 1, &tempos_);
            if (!track->ReadEvents(archive)) {
                delete track;
                break;
            }
            ++trackCount_;
            track->prevTrack = last;
            last->nextTrack = track;
            track->linked = true;
            last = track;
        }
        return ComputeTimes(includeRap);
    }
    for (CMidiTrack* track = head_.nextTrack; track != nullptr; track = track->nextTrack) {
        track->lengthToWrite = track->EventBytes();
        track->WriteHeader(archive);
        for (CMidiEvent* event = track->FirstEvent(); event != nullptr; event = event->next)
            if (!event->Write(archive)) break;
    }
    return 0;
}

void CMidiTrackList::AddSorted(MidiEventPtrList& list, MidiEventPtrList::iterator& hint, CMidiEvent* event,
                               uint32_t time, int32_t trackNumber, uint8_t port) {
    event->trackNumber = trackNumber;
    event->port = port;
    auto point = hint;
    while (point != list.end() && (*point == nullptr || (*point)->time <= time)) ++point;
    hint = list.insert(point, event);
}

bool CMidiTrackList::Advance(uint32_t ticks) {
    double samples = std::trunc(ticks * samplesPerTick_ + 0.5);
    if (samples > static_cast<double>(INT32_MAX) - static_cast<double>(currentTime_)) {
        currentTime_ = static_cast<int64_t>(INT32_MAX) + 1;
        return false;
    }
    currentTime_ += static_cast<int64_t>(samples);
    return true;
}

uint32_t CMidiTrackList::ComputeTimes(bool includeRap) {
    if (tempos_.Empty() || division_ == 0) return 0;
    timeSorted_.clear();
    programList_.clear();
    uint32_t greatest = 0;

    for (cursor_ = head_.nextTrack; cursor_ != nullptr; cursor_ = cursor_->nextTrack) {
        auto tempo = tempos_.begin();
        samplesPerTick_ = SamplesPerTick(sampleRate_, kStartTempo, division_);
        currentTime_ = 0;
        uint32_t tick = 0;
        ports_.insert(cursor_->port);
        auto sortedHint = timeSorted_.begin();
        auto programHint = programList_.begin();
        bool filed = !cursor_->etude && (!cursor_->rap || includeRap);

        for (CMidiEvent* event = cursor_->FirstEvent(); event != nullptr; event = event->next) {
            uint32_t previousTick = tick;
            tick += event->deltaTicks;
            event->absTick = tick;
            uint32_t remaining = tick - previousTick;
            bool overflow = false;
            while (tempo != tempos_.end() && tempo->first <= tick) {
                uint32_t segment = tempo->first - previousTick;
                if (segment != 0) overflow |= !Advance(segment);
                remaining = tick - tempo->first;
                previousTick = tempo->first;
                samplesPerTick_ = SamplesPerTick(sampleRate_, tempo->second, division_);
                ++tempo;
            }
            if (remaining != 0) overflow |= !Advance(remaining);
            if (overflow) {
                cursor_ = nullptr;
                return 0;
            }
            event->time = static_cast<uint32_t>(currentTime_);
            if (event->time > greatest) greatest = event->time;

            if (!filed) continue;
            AddSorted(timeSorted_, sortedHint, event, event->time, cursor_->number, cursor_->port);
            if (IsProgramListEvent(event))
                AddSorted(programList_, programHint, event, event->time, cursor_->number, cursor_->port);
        }
    }
    return greatest;
}

void CMidiTrackList::Clear() {
    tempos_.Clear();
    while (CMidiTrack* track = head_.nextTrack) {
        head_.nextTrack = track->nextTrack;
        delete track;
    }
    cursor_ = nullptr;
    trackCount_ = 0;
    timeSorted_.clear();
    programList_.clear();
    ports_.clear();
}
