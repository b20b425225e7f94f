// The import passes over a loaded stream or two host event lists: texts and track names,
// one TrackInfo per track, and the lyric syllables with their groups.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "midi/midi_data.h"
#include "midi/midi_stream.h"
#include "midi/text_encoding.h"

namespace {

// Turns a loaded MIDI stream, or two host event lists, into the texts, track records and lyric
// syllables of a ScoreData. The stream passes walk the tracks through ForScannedTracks, while the
// list passes treat list 0 and list 1 as two tracks. ScanTracks has to run before ScanLyricEvents,
// which finds the lyric group of a voice through the song kind and track records stored by the
// former. BuildScoreDataFromEventList runs the list passes in order: texts, track records, then
// lyrics. CKMidiData itself keeps the state that outlives a pass, such as kmidiState,
// lyricMarksFound and the extension start events.
constexpr std::string_view kSubTitlePrefix = "@T";
constexpr std::string_view kTempoTextPrefix = "[tempo signature]";
constexpr std::string_view kKmidiName = "@KMIDI";
constexpr std::string_view kExtensionNames[] = {"EX TRACK1", "EX TRACK2"};
constexpr std::string_view kExtensionMarker = "PMKF_EXTM";
constexpr std::string_view kRapNames[] = {"RAP1", "RAP2", "RAP3", "RAP4", "RAP5"};
constexpr int32_t kFirstRapGroup = 2;
// Port-2 channels of the special voices and their lyric groups.
constexpr int32_t kSpecialPort = 2;
constexpr int32_t kSpecialChannels[] = {14, 15};
constexpr int32_t kFirstLyricGroup = 1;
constexpr int32_t kFirstExtraGroup = 10;
constexpr uint32_t kExtensionDeltaStep = 100;
// Track names of this many bytes or more cannot be converted.
constexpr int32_t kMaxNameBytes = 1000;

constexpr uint8_t kMetaTypeText = 0x01;
constexpr uint8_t kMetaTypeTrackName = 0x03;
constexpr uint8_t kMetaTypeLyric = 0x05;
constexpr uint8_t kMarkController = 50;
constexpr uint32_t kImportedLyric = 0x02;
constexpr uint32_t kMarkColonFlags = 0x48;
constexpr uint32_t kMarkDotFlags = 0x08;
constexpr int32_t kMarkCounterStart = 7;

// Compares bytes exactly, case included, and checks the length first so that memcmp stays inside
// the event data.
bool StartsWith(const uint8_t* data, int32_t length, std::string_view prefix) {
    return data != nullptr && length >= static_cast<int32_t>(prefix.size()) &&
           std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

// Null and "" count alike, because SetCreditsFromText can store an empty part between two slashes.
bool IsEmpty(const std::optional<std::string>& field) { return !field || field->empty(); }

// The UTF-8, upper-cased text of a meta event; false for an empty one or 1000 bytes and more.
bool UpperText(const CMidiMetaEvent* meta, std::string* out) {
    // Cleared before any check, so a false return leaves an empty string. Callers that must tell a
    // too long text from an empty one look at meta->data as well.
    out->clear();
    if (meta->data.empty() || meta->data.size() >= static_cast<size_t>(kMaxNameBytes)) return false;
    const char* raw = reinterpret_cast<const char*>(meta->data.data());
    *out = ToUtf8ByCharset(std::string(raw, strnlen(raw, meta->data.size())), "euc-kr");
    ToUpperString(*out);
    return true;
}

int ExtensionIndex(const std::string& upperName) {
    for (int i = 0; i < 2; ++i)
        if (upperName == kExtensionNames[i]) return i;
    return -1;
}

// Needs an upper-cased name and a full match: "RAP1" to "RAP5" give groups 2 to 6. The answer 0
// can mean "no RAP name" because real groups start at 1.
int32_t RapGroupOfName(const std::string& upperName) {
    for (int i = 0; i < 5; ++i)
        if (upperName == kRapNames[i]) return kFirstRapGroup + i;
    return 0;
}

// Adds in 64 bits and clamps, so a sum past the int32_t range sticks at the maximum instead of
// turning negative: 2147483000 + 1000 gives 2147483647.
int32_t AddTicks(int32_t tick, uint32_t delta) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{tick} + delta, INT32_MAX));
}

// The tracks a stream pass walks, in file order.
template <typename Visit>
void ForScannedTracks(CKMidiData& loader, const CMidiStream* stream, const ScoreData* song, Visit visit) {
    const int32_t count = loader.BeginTrackScan(song->trackCount, stream->Tracks().TrackCount());
    // The index is the position in this walk, not track->number. The walk ends at the count or at
    // the last track, whichever comes first.
    int32_t index = 0;
    for (const CMidiTrack* track = stream->Tracks().FirstTrack(); track != nullptr && index < count;
         track = track->nextTrack, ++index)
        visit(track, index);
}

// Lyric groups handed out by the lyric passes.
struct LyricGroupCounter {
    bool firstGiven = false;
    int32_t extraCount = 0;
    int32_t nextExtra = kFirstExtraGroup;

    void StartTrack() { nextExtra = kFirstExtraGroup + extraCount; }
    // Numbers run through the whole pass, not per track: the first caller gets 1, later ones 10,
    // 11, 12 and so on. They stay clear of groups 2 to 6, which belong to the RAP voices.
    int32_t Next() {
        if (!firstGiven) {
            firstGiven = true;
            return kFirstLyricGroup;
        }
        ++extraCount;
        return nextExtra++;
    }
};

// Controller-50 lyric marks: ":" after a value 8 and up to six 7s, else ".".
struct LyricMarks {
    bool enabled = true;
    int32_t group = 0;
    int32_t counter = kMarkCounterStart;

    const char* TextFor(uint32_t* flags) {
        // A counter below 7 means a colon is due. Setting it back to 7 spends that colon, so the
        // next mark is "." unless a new 8 or 9 comes first.
        if (counter < kMarkCounterStart) {
            counter = kMarkCounterStart;
            *flags = kMarkColonFlags;
            return ":";
        }
        *flags = kMarkDotFlags;
        return ".";
    }
    void Count(int value) {
        // Value 8 sets 1 and five 7s raise it to 6, so the next mark is ":"; a sixth 7 reaches 7
        // and the mark is "." again. Value 9 starts from 0 and so leaves room for one 7 more.
        // Other values, the mark's own 2 among them, change nothing.
        if (value == 8) counter = 1;
        else if (value == 7) ++counter;
        else if (value == 9) counter = 0;
    }
};

// The TrackInfo of one track or host list: its last name and the channel of its first note,
// note-off or controller message.
class TrackInfoScan {
public:
    // A later name replaces an earlier one, but the extension flag, once set, stays for the track.
    void Name(const std::string& upperName, bool extension) {
        info_->name = upperName;
        if (extension) info_->flags = kTrackInfoExtension;
    }
    void Message(uint8_t status) {
        const uint8_t high = status & 0xF0;
        // The first fitting message settles the channel: 0x93 gives 3, and a later 0x95 is
        // ignored. Program changes and pitch bends do not count.
        if (channel_ < 0 && (high == 0x90 || high == 0x80 || high == 0xB0)) channel_ = status & 0x0F;
    }
    // Moves the record out, so it can be called only once per scan.
    std::unique_ptr<TrackInfo> Finish(uint16_t index, uint16_t port) {
        info_->index = index;
        info_->port = port;
        const bool isExtension = info_->flags == kTrackInfoExtension;
        info_->channel = static_cast<uint16_t>(channel_ < 0 ? 0 : channel_);
        // A track without a channel is stored with channel 0, and only this flag tells it from one
        // really on channel 0. An extension track keeps its extension flag alone.
        if (!isExtension) info_->flags = channel_ < 0 ? kTrackInfoNoChannel : kTrackInfoHasChannel;
        return std::move(info_);
    }

private:
    std::unique_ptr<TrackInfo> info_ = std::make_unique<TrackInfo>();
    int32_t channel_ = -1;
};

// Kind 2 for a special port-2 voice channel, else 1 for a RAP-named track, else 0.
void DecideSongKind(ScoreData* song) {
    // Needs the complete trackInfos. A voice channel on port 2 outranks RAP names, which are
    // looked at only when no such channel was found.
    song->songKind = 0;
    for (const auto& info : song->trackInfos) {
        if (info->port == kSpecialPort &&
            std::find(std::begin(kSpecialChannels), std::end(kSpecialChannels), info->channel) !=
                std::end(kSpecialChannels))
            song->songKind = 2;
    }
    if (song->songKind == 0) {
        for (const auto& info : song->trackInfos)
            if (info->name && RapGroupOfName(*info->name) != 0) song->songKind = 1;
    }
}

}  // namespace

void CKMidiData::DispatchText(const uint8_t* data, int32_t length, int32_t trackIndex, ScoreData* song) {
    // There is no return here, so a subtitle text on track 0 would go on to the credits below,
    // unlike a tempo text.
    if (kmidiState == kKmidiSubtitles && StartsWith(data, length, kSubTitlePrefix)) song->SetSubTitle(data, length);
    if (StartsWith(data, length, kTempoTextPrefix)) {
        song->SetTempoText(data, length);
        return;
    }
    if (trackIndex != 0) return;
    // The raw bytes are kept for every text that gets this far on track 0, even when all credit
    // fields are already filled. The length must not be negative.
    creditEvents.push_back({false, std::vector<uint8_t>(data, data + length)});
    // Three plain texts fill singer, composer and maker in turn, while a single "A/B/C" fills all
    // three at once. A text refused for its guard leaves the singer empty, so the next text is
    // tried as the full credits again.
    if (IsEmpty(song->singer)) song->SetCreditsFromText(data, length);
    else if (IsEmpty(song->composer)) song->SetComposerFromText(data, length);
    else if (IsEmpty(song->maker)) song->SetMakerFromText(data, length);
}

void CKMidiData::DispatchTrackName(const uint8_t* data, int32_t length, int32_t trackIndex, ScoreData* song) {
    if (trackIndex == 0 && IsEmpty(song->title)) song->SetTitle(data, length);
    // With the state off, as the list passes set it, a name can only become the title.
    if (kmidiState == kKmidiOff) return;
    if (IsEmpty(song->firstTrackName)) song->SetFirstTrackName(data, length);
    // The state moves in two steps: "@KMIDI" as a name of track 1, then any name on track 2. Only
    // after both does DispatchText accept "@T" subtitles, so names must arrive in track order.
    if (trackIndex == 1 && StartsWith(data, length, kKmidiName)) kmidiState = kKmidiNamed;
    else if (kmidiState == kKmidiNamed && trackIndex == 2) kmidiState = kKmidiSubtitles;
}

bool CKMidiData::CheckExtensionMarker(int which, const CMidiEvent* event) {
    const CMidiMetaEvent* meta = event ? event->AsMeta() : nullptr;
    // The caller passes the event right after the track name. It must be a text event whose delta
    // is a multiple of 100: 0 and 200 pass, 150 does not.
    if (meta == nullptr || meta->metaType != kMetaTypeText || event->deltaTicks % kExtensionDeltaStep != 0) return false;
    std::string text;
    if (!UpperText(meta, &text) || text != kExtensionMarker) return false;
    extensionFound = 1;
    // Points into the event chain just behind the marker, so it is null when the marker ends the
    // track and is valid only as long as those events live.
    if (which >= 0 && which < 2) extensionStart[which] = event->next;
    return true;
}

bool CKMidiData::ScanTracks(const CMidiStream* stream, ScoreData* song) {
    bool failed = false;
    // Lives outside the visitor on purpose: tracks after an extension track count as extension
    // too, until another "EX TRACK" name comes without its marker.
    bool extension = false;
    ForScannedTracks(*this, stream, song, [&](const CMidiTrack* track, int32_t) {
        // The walk cannot be stopped from inside the visitor, so after a failure the remaining
        // visits return at once.
        if (failed) return;
        TrackInfoScan scan;
        for (const CMidiEvent* e = track->FirstEvent(); e != nullptr; e = e->next) {
            const CMidiMetaEvent* meta = e->AsMeta();
            if (meta && meta->metaType == kMetaTypeTrackName) {
                std::string name;
                // UpperText also refuses empty data, which is harmless here; only a name of 1000
                // bytes or more fails the pass.
                if (!UpperText(meta, &name) && !meta->data.empty()) {
                    failed = true;
                    return;
                }
                // An empty name means no name.
                if (name.empty()) continue;
                const int which = ExtensionIndex(name);
                if (which >= 0) extension = CheckExtensionMarker(which, e->next);
                scan.Name(name, extension);
            } else if (e->AsMessage()) {
                scan.Message(e->status);
            }
        }
        // GetRapLyricGroup compares this index with the position in the walk, so the two agree
        // only if track numbers count up from 1 in walk order. A track without events gets a
        // record as well.
        song->trackInfos.push_back(scan.Finish(static_cast<uint16_t>(track->number - 1), track->port));
    });
    if (failed) {
        // Drops the records already pushed, so a failed pass leaves no partial list.
        song->ClearTrackInfos();
        return false;
    }
    DecideSongKind(song);
    return true;
}

bool CKMidiData::ScanListTracks(const MidiEventPtrList* lists, ScoreData* song) {
    if (lists == nullptr) return false;
    for (int32_t i = 0; i < 2; ++i) {
        TrackInfoScan scan;
        uint16_t port = 0;
        for (const CMidiEvent* e : lists[i]) {
            const CMidiMetaEvent* meta = e ? e->AsMeta() : nullptr;
            if (meta && meta->metaType == kMetaTypeTrackName) {
                std::string name;
                if (!UpperText(meta, &name) && !meta->data.empty()) {
                    song->ClearTrackInfos();
                    return false;
                }
                // Host lists never get the extension flag, whatever their name.
                if (!name.empty()) scan.Name(name, false);
            } else if (meta && meta->Kind() == kMetaPort) {
                const int32_t value = meta->Value();
                // Values outside 0 to 255 fall back to port 0. The last port event of the list
                // decides.
                port = static_cast<uint16_t>(value < 0 || value > 255 ? 0 : value);
            } else if (e && e->AsMessage()) {
                scan.Message(e->status);
            }
        }
        song->trackInfos.push_back(scan.Finish(static_cast<uint16_t>(i), port));
    }
    DecideSongKind(song);
    return true;
}

// On false, *group stays untouched; the lyric pass relies on this to see its group still at 0 and
// take a number from the counter. A null group just asks whether the track is a RAP voice.
bool CKMidiData::GetRapLyricGroup(const ScoreData* song, int32_t trackIndex, int32_t* group) {
    if (song == nullptr || song->songKind == 0 || song->trackInfos.empty()) return false;
    const auto found = std::find_if(song->trackInfos.begin(), song->trackInfos.end(),
                                    [trackIndex](const auto& info) { return info->index == trackIndex; });
    if (trackIndex < 0 || found == song->trackInfos.end()) return false;
    const TrackInfo& info = **found;
    int32_t answer = 0;
    // In kind 2 only port and channel count: port 2 with channel 14 gives group 2, with channel 15
    // group 3. A RAP name on another track is ignored then.
    if (song->songKind == 2) {
        if (info.port == kSpecialPort && info.channel == kSpecialChannels[0]) answer = kFirstRapGroup;
        else if (info.port == kSpecialPort && info.channel == kSpecialChannels[1]) answer = kFirstRapGroup + 1;
    } else if (song->songKind == 1 && info.name) {
        answer = RapGroupOfName(*info.name);
    }
    if (answer == 0) return false;
    if (group) *group = answer;
    return true;
}

bool CKMidiData::ScanLyricEvents(const CMidiStream* stream, ScoreData* song) {
    // Carries over from track to track like the extension flag in ScanTracks, so lyrics of the
    // tracks behind an extension track are skipped too.
    bool skipLyrics = false;
    LyricGroupCounter groups;
    LyricMarks marks;
    ForScannedTracks(*this, stream, song, [&](const CMidiTrack* track, int32_t index) {
        int32_t trackGroup = 0;
        groups.StartTrack();
        marks.counter = kMarkCounterStart;
        // Once a track has taken its group through a mark, controller marks of later tracks are
        // ignored.
        if (marks.group != 0) marks.enabled = false;
        // Gives out the group at the first lyric or mark, so tracks with neither use up no number,
        // and all syllables of a track share one group.
        auto assignGroup = [&] {
            if (trackGroup == 0 && !GetRapLyricGroup(song, index, &trackGroup)) trackGroup = groups.Next();
        };
        int32_t tick = 0;
        for (const CMidiEvent* e = track->FirstEvent(); e != nullptr; e = e->next) {
            // Runs before any filtering, because the deltas of ignored events count towards the
            // position too.
            tick = AddTicks(tick, e->deltaTicks);
            if (const CMidiMetaEvent* meta = e->AsMeta()) {
                if (meta->metaType == kMetaTypeTrackName) {
                    std::string name;
                    UpperText(meta, &name);
                    const int which = ExtensionIndex(name);
                    if (which >= 0) skipLyrics = CheckExtensionMarker(which, e->next);
                } else if (meta->metaType == kMetaTypeLyric) {
                    // Comes before the skipLyrics test, so a skipped track with lyrics still uses
                    // up its group number and shifts those of later tracks.
                    assignGroup();
                    if (!skipLyrics)
                        song->AddLyricEvent(tick, meta->data.data(), static_cast<int32_t>(meta->data.size()),
                                            trackGroup, kImportedLyric);
                }
                continue;
            }
            const CMidiMessageEvent* message = e->AsMessage();
            if (message == nullptr || !marks.enabled || (e->status & 0xF0) != 0xB0 ||
                message->data1 != kMarkController)
                continue;
            if (message->data2 == 2) {
                // Set even when skipLyrics keeps the mark itself out of the song.
                lyricMarksFound = true;
                uint32_t flags = 0;
                const char* text = marks.TextFor(&flags);
                if (trackGroup == 0) {
                    assignGroup();
                    marks.group = trackGroup;
                }
                if (!skipLyrics)
                    song->AddLyricEvent(tick, reinterpret_cast<const uint8_t*>(text), 1, marks.group, flags);
            }
            marks.Count(message->data2);
        }
    });
    return true;
}

bool CKMidiData::ScanListMetaEvents(const MidiEventPtrList* lists, ScoreData* song) {
    if (lists == nullptr) return false;
    // Turns off the "@KMIDI" handling, so DispatchText takes no subtitles and DispatchTrackName no
    // first track name. The list number stands in for the track index, which makes list 0 the
    // source of title and credits.
    kmidiState = kKmidiOff;
    for (int32_t i = 0; i < 2; ++i)
        for (const CMidiEvent* e : lists[i])
            if (const CMidiMetaEvent* meta = e ? e->AsMeta() : nullptr)
                DispatchMetaEvent(static_cast<int32_t>(e->absTick), meta->metaType, meta->data.data(),
                                  static_cast<int32_t>(meta->data.size()), i, song);
    return true;
}

bool CKMidiData::ScanListEvents(const MidiEventPtrList* lists, ScoreData* song) {
    if (lists == nullptr) return false;
    kmidiState = kKmidiOff;
    LyricGroupCounter groups;
    LyricMarks marks;
    std::string currentName;
    for (int32_t i = 0; i < 2; ++i) {
        int32_t listGroup = 0;
        groups.StartTrack();
        marks.counter = kMarkCounterStart;
        if (marks.group != 0) marks.enabled = false;
        auto assignGroup = [&] {
            if (listGroup != 0) return;
            // Uses the last name met so far, not the track records, so a RAP name has to come
            // before the first syllable to matter. "RAP3" gives group 4, and other names take the
            // next free number.
            listGroup = RapGroupOfName(currentName);
            if (listGroup == 0) listGroup = groups.Next();
        };
        for (const CMidiEvent* e : lists[i]) {
            if (e == nullptr) continue;
            // absTick is unsigned, so it is clamped before the cast: 3000000000 becomes 2147483647
            // rather than a negative tick.
            const int32_t tick = static_cast<int32_t>(std::min<uint32_t>(e->absTick, INT32_MAX));
            if (const CMidiMetaEvent* meta = e->AsMeta()) {
                if (meta->metaType == kMetaTypeTrackName) {
                    UpperText(meta, &currentName);
                } else if (meta->metaType == kMetaTypeLyric || (meta->metaType == kMetaTypeText && tick > 0)) {
                    // Text events after tick 0 count as syllables here as well, which the stream
                    // pass does not do.
                    assignGroup();
                    song->AddLyricEvent(tick, meta->data.data(), static_cast<int32_t>(meta->data.size()), listGroup,
                                        kImportedLyric);
                }
                continue;
            }
            const CMidiMessageEvent* message = e->AsMessage();
            if (message == nullptr || !marks.enabled || (e->status & 0xF0) != 0xB0 ||
                message->data1 != kMarkController)
                continue;
            if (message->data2 == 2) {
                lyricMarksFound = true;
                uint32_t flags = 0;
                const char* text = marks.TextFor(&flags);
                if (listGroup == 0) {
                    assignGroup();
                    marks.group = listGroup;
                }
                song->AddLyricEvent(tick, reinterpret_cast<const uint8_t*>(text), 1, marks.group, flags);
            }
            marks.Count(message->data2);
        }
    }
    return true;
}

std::unique_ptr<ScoreData> CKMidiData::BuildScoreDataFromEventList(const int32_t* division, int32_t mode,
                                                                   const MidiEventPtrList* lists) {
    // Set first, so that the early returns report a failure without setting it themselves.
    loadProblem = LoadProblem::Of(NX_LOAD_NO_SONG);
    if (lists == nullptr || division == nullptr) return nullptr;
    if (!IsTicksPerQuarterDivision(static_cast<uint32_t>(*division))) {
        loadProblem = LoadProblem::Of(NX_LOAD_BAD_DIVISION);
        return nullptr;
    }
    std::unique_ptr<ScoreData> song = NewScoreData();
    song->buildMode = mode;
    song->trackCount = 2;
    song->ticksPerQuarter = *division;
    // The passes only ever set this flag, so a value left from an earlier run has to be cleared
    // before they start.
    lyricMarksFound = false;
    if (!ScanListMetaEvents(lists, song.get())) return nullptr;
    if (!ScanListTracks(lists, song.get())) {
        // With lists already known to be non-null, a name of 1000 bytes or more is the one way the
        // track pass can fail.
        loadProblem = LoadProblem::Of(NX_LOAD_TRACK_NAME_TOO_LONG);
        return nullptr;
    }
    if (!ScanListEvents(lists, song.get())) return nullptr;
    // Host lists have no "@KMIDI" track; otherwise they are told apart as a file is.
    song->songConventions = FoundSongConventions(*song, false);
    song->velocityMarks = song->songConventions;
    // Cleared last, when no step can fail any more.
    loadProblem = {};
    return song;
}
