// MIDI layer: the tracks of one file, their shared tempo list, and the pass that times every event.
#include "midi/midi_track_list.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

#include "midi/midi_archive.h"
#include "midi/tempo_value.h"

namespace {

constexpr int32_t kLargestDivision = 0x7FFF;
constexpr int32_t kThirtySecondsPerQuarter = 8;
// A larger division is cut to the multiple of 8 below it instead of multiplied: it counts 32nds
// finely enough, and 8 times it would leave the division's range.
constexpr int32_t kLargestMultipliedDivision = 4095;

// The division the file is held at: its own when a 32nd is whole ticks (or it counts frames);
// else the smallest multiple of it where a 32nd is (100 -> 200), or, above 4095, the multiple of
// 8 below it (4100 -> 4096).
int32_t WholeValueDivision(int32_t division) {
    if (division <= 0 || division > kLargestDivision || division % kThirtySecondsPerQuarter == 0) return division;
    if (division > kLargestMultipliedDivision) return division / kThirtySecondsPerQuarter * kThirtySecondsPerQuarter;
    return division * (kThirtySecondsPerQuarter / std::gcd(division, kThirtySecondsPerQuarter));
}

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
        const auto* message = event->AsMessage();
        return message != nullptr && (message->data1 == 0 || message->data1 == 0x20);
    }
    const auto* sysex = event->AsSysex();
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
        ReadTracks(archive);
        if (readProblem_.Failed()) return 0;
        ScaleToWholeValues();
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

namespace {

// Track chunks from the archive's position on, skipped unread.
int64_t CountTrackChunks(MidiArchive* archive) {
    int64_t count = 0;
    for (CMidiChunk chunk; chunk.ReadHeader(archive) && chunk.kind == CMidiChunk::kTrack; ++count)
        chunk.SkipRest(archive);
    return count;
}

}  // namespace

void CMidiTrackList::ReadTracks(MidiArchive* archive) {
    // Tracks of an earlier read would otherwise be lost.
    Clear();
    CMidiTrack* last = &head_;
    int64_t noteOns = 0;
    for (;;) {
        if (trackCount_ == kMaxSongTracks) {
            const int64_t more = CountTrackChunks(archive);
            if (more > 0) readProblem_ = LoadProblem::Of(NX_LOAD_TOO_MANY_TRACKS, trackCount_ + more, kMaxSongTracks);
            break;
        }
        auto* track = new CMidiTrack(trackCount_ + 1, &tempos_);
        track->noteRoom = kMaxSongNotes - noteOns;
        const bool whole = track->ReadEvents(archive);
        if (track->damaged && damagedTrack_ == 0) damagedTrack_ = track->number;
        if (track->cut) chunkHeaderCut_ = true;
        noteOns += track->noteOns;
        if (!whole) {
            delete track;
            break;
        }
        ++trackCount_;
        track->prevTrack = last;
        last->nextTrack = track;
        track->linked = true;
        last = track;
        if (noteOns > kMaxSongNotes) {
            readProblem_ = LoadProblem::Of(NX_LOAD_TOO_MANY_NOTES, noteOns, kMaxSongNotes);
            break;
        }
    }
    tempos_.OpenAtFirstTempo();
    if (!readProblem_.Failed()) return;
    const LoadProblem problem = readProblem_;
    Clear();
    readProblem_ = problem;
}

void CMidiTrackList::ScaleToWholeValues() {
    const int32_t to = WholeValueDivision(division_);
    if (to == division_) return;
    const auto scaled = [this, to](uint64_t tick) { return (tick * to + division_ / 2) / division_; };
    // A song whose scaled end leaves the tick range stays as it is.
    for (const CMidiTrack* track = head_.nextTrack; track != nullptr; track = track->nextTrack) {
        uint64_t end = 0;
        for (const CMidiEvent* event = track->FirstEvent(); event != nullptr; event = event->next)
            end += event->deltaTicks;
        if (scaled(end) > INT32_MAX) return;
    }
    for (CMidiTrack* track = head_.nextTrack; track != nullptr; track = track->nextTrack) {
        uint64_t tick = 0, placed = 0;
        for (CMidiEvent* event = track->FirstEvent(); event != nullptr; event = event->next) {
            tick += event->deltaTicks;
            const uint64_t at = scaled(tick);
            event->deltaTicks = static_cast<uint32_t>(at - placed);
            placed = at;
        }
        // Scaled deltas may take other byte counts.
        track->lengthToWrite = track->EventBytes();
    }
    TempoList tempos;
    for (const auto& [tick, us] : tempos_) tempos.Add(static_cast<uint32_t>(scaled(tick)), us);
    tempos_ = tempos;
    division_ = static_cast<uint16_t>(to);
}

void CMidiTrackList::AddSorted(MidiEventPtrList& list, MidiEventPtrList::iterator& hint, CMidiEvent* event,
                               uint32_t time, int32_t trackNumber, uint8_t port) {
    event->trackNumber = trackNumber;
    event->port = port;
    auto point = hint;
    while (point != list.end() && (*point == nullptr || (*point)->time <= time)) ++point;
    hint = list.insert(point, event);
}

namespace {

// trunc(ticks x samplesPerTick + 0.5), capped just past INT32_MAX: any larger segment
// overflows the sample time of every event it reaches.
int64_t RoundedSamples(uint32_t ticks, double samplesPerTick) {
    constexpr double kCap = 2147483648.0;
    double samples = std::trunc(ticks * samplesPerTick + 0.5);
    return static_cast<int64_t>(samples < kCap ? samples : kCap);
}

// The tempo list as arrays, with the samples between consecutive entries summed up front,
// so that every track reaches its place in the list by a binary search instead of a walk.
struct TempoTable {
    std::vector<uint32_t> ticks;
    std::vector<double> samplesPerTick;
    std::vector<int64_t> samplesBefore;  // from entry 0 to entry i, segment by segment
};

TempoTable MakeTempoTable(const TempoList& tempos, int32_t sampleRate, uint16_t division) {
    TempoTable table;
    table.ticks.reserve(tempos.Size());
    table.samplesPerTick.reserve(tempos.Size());
    table.samplesBefore.reserve(tempos.Size());
    for (const auto& [tick, us] : tempos) {
        int64_t before = 0;
        if (!table.ticks.empty()) {
            uint32_t segment = tick - table.ticks.back();
            before = table.samplesBefore.back() + (segment != 0 ? RoundedSamples(segment, table.samplesPerTick.back()) : 0);
        }
        table.ticks.push_back(tick);
        table.samplesPerTick.push_back(SamplesPerTick(sampleRate, us, division));
        table.samplesBefore.push_back(before);
    }
    return table;
}

// Events with their times, in filing order. The events of one track form a run, which is in
// time order: a track's times never go back.
class FiledEvents {
public:
    void StartRun() {
        if (runStarts_.empty() || runStarts_.back() != events_.size()) runStarts_.push_back(events_.size());
    }
    void Add(CMidiEvent* event) { events_.emplace_back(event->time, event); }
    // The events sorted stably by time: neighbouring runs merged pairwise, the earlier run first.
    void FillSorted(MidiEventPtrList* list);

private:
    std::vector<std::pair<uint32_t, CMidiEvent*>> events_;
    std::vector<size_t> runStarts_;
};

void FiledEvents::FillSorted(MidiEventPtrList* list) {
    const auto byTime = [](const auto& a, const auto& b) { return a.first < b.first; };
    const auto at = [this](size_t i) { return events_.begin() + static_cast<std::ptrdiff_t>(i); };
    std::vector<size_t> bounds = runStarts_;
    bounds.push_back(events_.size());
    for (size_t r = 0; r + 1 < bounds.size(); ++r)
        if (!std::is_sorted(at(bounds[r]), at(bounds[r + 1]), byTime))
            std::stable_sort(at(bounds[r]), at(bounds[r + 1]), byTime);
    while (bounds.size() > 2) {
        size_t kept = 0;
        for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
            if (r + 2 < bounds.size()) std::inplace_merge(at(bounds[r]), at(bounds[r + 1]), at(bounds[r + 2]), byTime);
            bounds[kept++] = bounds[r];
        }
        bounds[kept++] = bounds.back();
        bounds.resize(kept);
    }
    list->clear();
    list->reserve(events_.size());
    for (const auto& entry : events_) list->push_back(entry.second);
}

}  // namespace

uint32_t CMidiTrackList::ComputeTimes(bool includeRap) {
    if (tempos_.Empty() || division_ == 0) return 0;
    timeSorted_.clear();
    programList_.clear();
    uint32_t greatest = 0;
    const TempoTable table = MakeTempoTable(tempos_, sampleRate_, division_);
    const size_t tempoCount = table.ticks.size();
    // Filed in track order, then merged stably by time: the order AddSorted gives when
    // every track is inserted in turn, without walking the list once per track.
    FiledEvents sorted;
    FiledEvents programs;
    bool overflow = false;

    for (cursor_ = head_.nextTrack; cursor_ != nullptr && !overflow; cursor_ = cursor_->nextTrack) {
        size_t tempo = 0;
        samplesPerTick_ = SamplesPerTick(sampleRate_, kStandardTempo, division_);
        currentTime_ = 0;
        uint32_t tick = 0;
        ports_.insert(cursor_->port);
        bool filed = !cursor_->etude && (!cursor_->rap || includeRap);
        sorted.StartRun();
        programs.StartRun();

        for (CMidiEvent* event = cursor_->FirstEvent(); event != nullptr; event = event->next) {
            uint32_t previousTick = tick;
            tick += event->deltaTicks;
            event->absTick = tick;
            uint32_t remaining = tick - previousTick;
            if (tempo < tempoCount && table.ticks[tempo] <= tick) {
                size_t last = static_cast<size_t>(
                    std::upper_bound(table.ticks.begin() + static_cast<std::ptrdiff_t>(tempo), table.ticks.end(), tick) -
                    table.ticks.begin() - 1);
                uint32_t segment = table.ticks[tempo] - previousTick;
                if (segment != 0) currentTime_ += RoundedSamples(segment, samplesPerTick_);
                currentTime_ += table.samplesBefore[last] - table.samplesBefore[tempo];
                remaining = tick - table.ticks[last];
                samplesPerTick_ = table.samplesPerTick[last];
                tempo = last + 1;
            }
            if (remaining != 0) currentTime_ += RoundedSamples(remaining, samplesPerTick_);
            if (currentTime_ > INT32_MAX) {
                overflow = true;
                break;
            }
            event->time = static_cast<uint32_t>(currentTime_);
            if (event->time > greatest) greatest = event->time;

            if (!filed) continue;
            event->trackNumber = cursor_->number;
            event->port = cursor_->port;
            sorted.Add(event);
            if (IsProgramListEvent(event)) programs.Add(event);
        }
    }
    cursor_ = nullptr;
    sorted.FillSorted(&timeSorted_);
    programs.FillSorted(&programList_);
    return overflow ? 0 : greatest;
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
    readProblem_ = {};
    damagedTrack_ = 0;
    chunkHeaderCut_ = false;
}
