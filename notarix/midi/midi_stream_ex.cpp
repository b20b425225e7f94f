// MIDI layer: the song file as the engine loads it, with what a load mode derives from it.
#include "midi/midi_stream_ex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

#include "midi/lyric_line_cutters.h"

namespace {

// Which lists take the events of a track, by load mode and track number.
struct NamedListRow {
    int32_t mode;
    int32_t firstTrack;
    int32_t lastTrack;
    // Unused slots stay empty views. ListIndex answers -1 for those, and BuildNamedLists skips
    // them.
    std::string_view primary[3];
    std::string_view secondary[3];
    bool leaveOutPrograms;  // from the secondary lists
};

// Within one mode the track ranges neither overlap nor leave a gap from track 1 up, so a numbered
// track meets exactly one row. In mode 2, track 4 falls in the 3 to 5 row and feeds PIANO alone.
constexpr NamedListRow kNamedListRows[] = {
    {1, 1, 1, {"META"}, {"FONT", "RHYTHM"}, false},
    {1, 2, 2, {"FONT", "RHYTHM"}, {"FONT", "RHYTHM"}, false},
    {1, 3, INT32_MAX, {"RHYTHM"}, {"RHYTHM"}, false},
    {2, 1, 1, {"META"}, {"FONT", "PIANO", "RHYTHM"}, false},
    {2, 2, 2, {"FONT", "PIANO"}, {"FONT", "PIANO"}, true},
    {2, 3, 5, {"PIANO"}, {"PIANO"}, true},
    {2, 6, 6, {"PIANO", "RHYTHM"}, {"PIANO", "RHYTHM"}, false},
    {2, 7, INT32_MAX, {"RHYTHM"}, {"RHYTHM"}, false},
};

// A name's place here is also its index into primary_ and secondary_, so a name array may not hold
// more than kListCount entries.
constexpr std::string_view kListNamesMode1[] = {"META", "FONT", "RHYTHM"};
constexpr std::string_view kListNamesMode2[] = {"META", "FONT", "PIANO", "RHYTHM"};

constexpr int32_t kFirstPianoTrack = 2;
constexpr int32_t kPianoTrackCount = 4;
constexpr int32_t kMelodyTrack = 6;

// Process-wide: set by mode-2 loads and kept across loads.
int32_t g_pianoChannels[kPianoTrackCount] = {};
int32_t g_melodyChannel = 0;
// What mode 1 answers for the melody: nothing ever sets it.
const int32_t kUnsetMelodyChannel = 0;

// True for program changes and for controllers 0 and 0x20, the two halves of a bank select.
bool IsProgramOrBank(const CMidiEvent* event) {
    const uint8_t high = event->status & 0xF0;
    if (high == 0xC0) return true;
    const auto* message = event->AsMessage();
    return high == 0xB0 && message && (message->data1 == 0 || message->data1 == 0x20);
}

// The result points at the meta event's own bytes, so it must not outlive the event. A sysex event
// passes on its status and time only.
LyricSourceEvent SourceEvent(const CMidiEvent* event) {
    LyricSourceEvent out;
    out.status = event->status;
    out.ms = SamplesToMs(event->time);
    if (const auto* message = event->AsMessage()) {
        out.message = true;
        out.data1 = message->data1;
        out.data2 = message->data2;
    } else if (const auto* meta = event->AsMeta()) {
        out.metaType = meta->metaType;
        out.data = meta->data.data();
        out.length = meta->Length();
    }
    return out;
}

// Inserts the events after every listed event whose time is not greater, keeping their order.
void AddInTimeOrder(MidiEventPtrList& list, MidiEventPtrList events) {
    // Both steps are stable, so at equal times the events already listed stay in front. A list
    // with times 0, 10 that takes 10, 5 becomes 0, 5, 10 (old), 10 (new).
    auto byTime = [](const CMidiEvent* a, const CMidiEvent* b) { return a->time < b->time; };
    std::stable_sort(events.begin(), events.end(), byTime);
    const auto middle = static_cast<std::ptrdiff_t>(list.size());
    list.insert(list.end(), events.begin(), events.end());
    std::inplace_merge(list.begin(), list.begin() + middle, list.end(), byTime);
}

}  // namespace

CMidiStreamEx::~CMidiStreamEx() { ClearDerived(); }

void CMidiStreamEx::ClearDerived() {
    names_.clear();
    for (auto& list : primary_) list.clear();
    for (auto& list : secondary_) list.clear();
    for (auto& set : lyricSets_) set.Clear();
    trackChannels_.clear();
}

// The lists hold bare pointers to events the tracks own, so they are emptied before the base class
// deletes the tracks.
void CMidiStreamEx::Clear() {
    ClearDerived();
    CMidiStream::Clear();
}

const std::vector<std::string>* CMidiStreamEx::ListNames() const { return names_.empty() ? nullptr : &names_; }

int CMidiStreamEx::ListIndex(std::string_view name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < names_.size() && i < kListCount; ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return -1;
}

// An unknown name and a known but empty list both give null, so callers need just one test.
const MidiEventPtrList* CMidiStreamEx::PrimaryList(const char* name) const {
    const int i = name ? ListIndex(name) : -1;
    return (i < 0 || primary_[i].empty()) ? nullptr : &primary_[i];
}

const MidiEventPtrList* CMidiStreamEx::SecondaryList(const char* name) const {
    const int i = name ? ListIndex(name) : -1;
    return (i < 0 || secondary_[i].empty()) ? nullptr : &secondary_[i];
}

// The return value speaks for the mode alone. Whether the file could be read is in
// SerializeResult(), which stays empty for a refused mode. Mode 0 reads and derives nothing.
int CMidiStreamEx::Load(MidiArchive* archive, int mode) {
    serializeResult_.reset();
    if (mode < 0 || mode > kMaxMode) return -1;
    mode_ = mode;
    // The read replaces the tracks, so lists pointing into the old ones go first.
    names_.clear();
    for (auto& list : primary_) list.clear();
    for (auto& list : secondary_) list.clear();
    trackChannels_.clear();
    // Leaving RAP tracks out keeps them from the time-sorted list only. The time pass still times
    // their events, and CutRapLines relies on those times.
    serializeResult_ = Serialize(archive, false);
    switch (mode) {
    case 1:
    case 2:
        // The order matters: the cutter reads the FONT list built here, and the time offset needs
        // both the META list and the first cut line.
        BuildNamedLists();
        CutFontLines();
        TimeLines();
        ComputeTimeOffset();
        break;
    case 3:
        CutRapLines();
        TimeLines();
        break;
    case 4:
        CutEventLines();
        TimeLines();
        break;
    default:
        break;
    }
    return 0;
}

void CMidiStreamEx::BuildNamedLists() {
    names_.clear();
    for (auto& list : primary_) list.clear();
    if (mode_ == 1) names_.assign(std::begin(kListNamesMode1), std::end(kListNamesMode1));
    else names_.assign(std::begin(kListNamesMode2), std::end(kListNamesMode2));

    for (CMidiTrack* track = Tracks().FirstTrack(); track != nullptr; track = track->nextTrack) {
        const NamedListRow* row = nullptr;
        for (const NamedListRow& r : kNamedListRows)
            if (r.mode == mode_ && track->number >= r.firstTrack && track->number <= r.lastTrack) row = &r;
        MidiEventPtrList all, withoutPrograms;
        bool channelFound = false;
        for (CMidiEvent* e = track->FirstEvent(); e != nullptr; e = e->next) {
            // The time pass numbers only the events it files, so those of RAP and ETUDE tracks get
            // their track number here.
            e->trackNumber = track->number;
            all.push_back(e);
            if (!(row && row->leaveOutPrograms && IsProgramOrBank(e))) withoutPrograms.push_back(e);
            // The first note-on decides the channel, even one with velocity 0. Status 0x93 gives
            // channel 3.
            if (!channelFound && (e->status & 0xF0) == 0x90 && e->AsMessage()) {
                trackChannels_[track->number] = e->status & 0x0F;
                channelFound = true;
            }
        }
        if (row == nullptr) continue;
        for (std::string_view name : row->primary) {
            const int i = ListIndex(name);
            // Tracks come in file order, so among events at the same time the lower track's stand
            // first.
            if (i >= 0) AddInTimeOrder(primary_[i], all);
        }
        for (std::string_view name : row->secondary) {
            const int i = ListIndex(name);
            if (i >= 0) AddInTimeOrder(secondary_[i], withoutPrograms);
        }
    }
    if (mode_ != 2) return;
    // A track without a note-on has no entry here, so its slot keeps the channel of an earlier
    // mode-2 load. Track 2 fills slot 0 and track 5 slot 3.
    for (const auto& [track, channel] : trackChannels_) {
        if (track >= kFirstPianoTrack && track < kFirstPianoTrack + kPianoTrackCount)
            g_pianoChannels[track - kFirstPianoTrack] = channel;
        else if (track == kMelodyTrack)
            g_melodyChannel = channel;
    }
}

void CMidiStreamEx::CutFontLines() {
    FontLyricCutter cutter(lyricSets_[0], verse_);
    if (const MidiEventPtrList* font = PrimaryList("FONT"))
        for (const CMidiEvent* e : *font) cutter.Feed(SourceEvent(e));
    cutter.Finish();
}

void CMidiStreamEx::CutRapLines() {
    // Lines already held in either set are kept and nothing is cut. Load does not empty the sets;
    // Clear does.
    if (!lyricSets_[0].Empty() || !lyricSets_[1].Empty()) return;
    int set = 0;
    for (const CMidiTrack* track = Tracks().FirstTrack(); track != nullptr && set < kLyricSetCount;
         track = track->nextTrack) {
        if (!track->rap) continue;
        // Each RAP track gets its own cutter and set: the first fills set 0, the second set 1, and
        // later ones are not read.
        RapLyricCutter cutter(lyricSets_[set++], verse_);
        for (const CMidiEvent* e = track->FirstEvent(); e != nullptr; e = e->next) cutter.Feed(SourceEvent(e));
        cutter.Finish();
    }
}

void CMidiStreamEx::CutEventLines() {
    // One cutter runs through all the tracks it is fed, so events arrive track by track and not in
    // overall time order.
    EventLyricCutter cutter(lyricSets_[0], verse_);
    for (const CMidiTrack* track = Tracks().FirstTrack(); track != nullptr; track = track->nextTrack) {
        if (track->rap || track->etude) continue;
        for (const CMidiEvent* e = track->FirstEvent(); e != nullptr; e = e->next) cutter.Feed(SourceEvent(e));
    }
    cutter.Finish();
}

void CMidiStreamEx::TimeLines() {
    for (auto& set : lyricSets_) TimeLyricLines(set);
}

// The offset is the first line's start less four beats at the tempo in force there. A start of
// 5000 ms at 120 BPM gives 5000 - 2000 = 3000; a start of 1000 ms gives -1000. Without lines the
// offset keeps its earlier value.
void CMidiStreamEx::ComputeTimeOffset() {
    const LyricLineSet& set = lyricSets_[0];
    if (set.Empty()) return;
    const int32_t t0 = set.records[0]->startTime;
    uint32_t tempo = kDefaultTempo;
    if (const MidiEventPtrList* meta = PrimaryList("META")) {
        for (const CMidiEvent* e : *meta) {
            // The list is in time order, so the search can stop at the first event after the
            // line's start. A tempo exactly at the start still counts.
            if (SamplesToMs(e->time) > t0) break;
            const auto* event = e->AsMeta();
            // Values of 0 or less are passed over, since the tempo is a divisor below.
            if (event == nullptr || event->metaType != 0x51 || !MetaDataComplete(0x51, event->data.size()) ||
                event->Value() <= 0)
                continue;
            tempo = static_cast<uint32_t>(event->Value());
        }
    }
    // The tempo is rounded to whole BPM before the beats are measured: 700000 gives 85.7, so 86,
    // and four beats take 2790 ms instead of 2800.
    const int32_t bpm = static_cast<int32_t>(60000000.0 / tempo + 0.5);
    if (bpm <= 0) return;
    timeOffset_ = t0 - static_cast<int32_t>(std::trunc(60000.0 / bpm * 4));
}

LyricLineInfo** CMidiStreamEx::LyricLines(int set, int* count) {
    if (set < 0 || set >= kLyricSetCount || lyricSets_[set].lines.empty()) {
        if (count) *count = 0;
        return nullptr;
    }
    // The count includes the null entries of lines without text. The array belongs to the set, so
    // the pointer holds only until the set changes.
    if (count) *count = static_cast<int>(lyricSets_[set].lines.size());
    return lyricSets_[set].lines.data();
}

const int32_t* CMidiStreamEx::Channels(const char* name, int* count) const {
    // Unlike LyricLines, a null answer leaves count untouched.
    if (name == nullptr || mode_ < 1 || mode_ > kMaxMode) return nullptr;
    if (std::strcmp(name, "PIANO") == 0) {
        if (count) *count = kPianoTrackCount;
        // The array is shared by the whole process, so a later mode-2 load, even of another
        // stream, changes what this pointer shows.
        return g_pianoChannels;
    }
    if (std::strcmp(name, "MELODY") == 0) {
        if (count) *count = 1;
        return mode_ == 1 ? &kUnsetMelodyChannel : &g_melodyChannel;
    }
    return nullptr;
}
