// Score layer: the import pipe that reads a loaded song's tracks into score tracks and assigns their roles.
#include "score/in_smf_midi_pipe.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "midi/debug_trace.h"
#include "midi/midi_stream.h"
#include "midi/text_encoding.h"
#include "score/performed_timing.h"
#include "score/score_track.h"

namespace {

// Turns the tracks of a loaded song into score tracks and settles which of them is the melody, the
// upper voice and the lower voice. ReadSongTracks copies the channel masks into the loader, then
// runs the pipe over a track stream or a pair of event lists. Events pass through a TrackReader,
// and FinishTrack drops the track or moves it into the shared list. Roles come last, because they
// compare the tracks with one another. UpdateSongLength has to run before EndMeasuresAtWrittenEnd,
// which measures against the songEndTick it sets.
constexpr uint8_t kTypeSequenceNumber = 0x00;
constexpr uint8_t kTypeText = 0x01;
constexpr uint8_t kTypeTrackName = 0x03;
constexpr uint8_t kTypeLyric = 0x05;
constexpr uint8_t kTypeEndOfTrack = 0x2F;

constexpr int kBankSelect = 0;
constexpr int kLyricMarkController = 50;
constexpr int kLyricMarkValue = 2;

constexpr std::string_view kExtensionNames[] = {"EX TRACK1", "EX TRACK2"};
constexpr std::string_view kRapNames[] = {"RAP1", "RAP2", "RAP3", "RAP4", "RAP5"};
constexpr int kSpecialPort = 2;
// Lies above the channels 0 to 15, so it can start a search for the lowest channel and also stand
// for "none found".
constexpr int kNoChannel = 100;

// Loader mask tables the pipe reads: 3 (first voice table) and 7 (second).
constexpr int kFirstVoiceTable = 2;
// ReadTracks fills loader slots 2, 3, 6 and 7, but FinishTrack looks up just 2 and 6.
constexpr int kSecondVoiceTable = 6;

// The three starting voices differ in the bits 0x200, 0x100 and 0x400. AssignRoles keeps those
// bits and replaces the class and low role bits around them.
constexpr uint32_t kVoiceOrdinary = 0x10220;
constexpr uint32_t kVoiceFirstTable = 0x10120;
constexpr uint32_t kVoiceSecondTable = 0x10420;

int32_t ClampTick(uint64_t tick) { return static_cast<int32_t>(std::min<uint64_t>(tick, INT32_MAX)); }

std::string Utf8Of(const std::vector<uint8_t>& data) {
    if (data.empty()) return {};
    const char* raw = reinterpret_cast<const char*>(data.data());
    // The bytes need not end in a zero: strnlen stops at the first zero or at the end of the data,
    // so padding after the text is cut off.
    return ToUtf8ByCharset(std::string(raw, strnlen(raw, data.size())), "euc-kr");
}

// Bit n of a port's mask stands for channel n, so channel 9 is 0x200. A port or channel out of
// range counts as unmarked.
bool ChannelMarked(const ChannelMaskTable& table, int port, int channel) {
    if (port < 0 || port >= static_cast<int>(table.size()) || channel < 0 || channel > 15) return false;
    return (table[port] >> channel) & 1;
}

// A voice role bit replaces the role bits below it, so that a voice that was on the melody's
// channel stops counting as the melody shown with it.
void SetRole(CKScoreTrack* track, uint32_t role) { track->voice = (track->voice & ~(role - 1)) | role; }

}  // namespace

// Running state for one track while its events are read. Meta and Message fill it, and FinishTrack
// reads the final values to decide whether the track is kept.
struct CKInSmfMidiPipe::TrackReader {
    std::unique_ptr<CKScoreTrack> track;
    const TrackInfo* info = nullptr;
    // A file that follows none of the song-file conventions.
    bool plainFile = false;
    // Turned off for the host lists, whose text events then leave no marks.
    bool textMarks = true;
    bool extension = false;
    // Set by the end-of-track event. The reading loops test it before the next event, so whatever
    // follows is ignored.
    bool ended = false;
    int channel = 0;
    // Stays -1 until a note-on or note-off arrives; other messages change channel but not this.
    int noteChannel = -1;
    // Program and bank are stamped on the notes that follow a change, so notes already added keep
    // their old values.
    int program = 0;
    int bank = 0;
    int noteOns = 0;
    int lyricEvents = 0;
    int lyricMarks = 0;
    std::optional<std::string> name;

    void Meta(int32_t tick, uint8_t type, const std::vector<uint8_t>& bytes) {
        switch (type) {
            case kTypeText:
                // Text becomes a mark just on the rhythm track; on other tracks it is passed over.
                if (textMarks && track->IsRhythmTrack()) track->AddTextMark(tick, Utf8Of(bytes).c_str());
                break;
            case kTypeTrackName: {
                std::string text = Utf8Of(bytes);
                if (text.empty()) {
                    name.reset();
                    break;
                }
                // The name keeps its own spelling, while the uppercase copy serves for the
                // comparison. With several names in a track, the last one that isn't empty decides
                // extension.
                name = text;
                ToUpperString(text);
                extension = text == kExtensionNames[0] || text == kExtensionNames[1];
                break;
            }
            // The lyric text isn't stored here. The count tells FinishTrack that the track has
            // lyrics.
            case kTypeLyric: ++lyricEvents; break;
            case kTypeSequenceNumber:
                if (bytes.size() == 2) DebugTrace("(Sequence Number %02x %02x)", bytes[0], bytes[1]);
                else DebugTrace("(Sequence Number len=%d)", static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX)));
                break;
            case kTypeEndOfTrack: ended = true; break;
            default: break;
        }
    }

    void Message(int32_t tick, uint8_t status, int data1, int data2) {
        const int c = status & 0x0F;
        const int d1 = data1 & 0x7F;
        const int d2 = data2 & 0x7F;
        // Statuses from 0xF0 up carry no channel in their low bits, so they must leave before
        // channel is set.
        if (status >= 0xF0) {
            DebugTrace("*** Can't happen: status 0x%02X channel 0x%02X", status, c);
            return;
        }
        channel = c;
        if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) noteChannel = c;
        switch (status & 0xF0) {
            case 0x80: track->AddEvent(tick, CKScoreEvent::kNoteOff, d1, d2, program, bank, c); break;
            case 0x90:
                // Counts velocity 0 as well, although such a message is stored as a note-off, as
                // MIDI defines it.
                ++noteOns;
                if (d2 > 0) track->AddEvent(tick, CKScoreEvent::kNoteOn, d1, d2, program, bank, c);
                else track->AddEvent(tick, CKScoreEvent::kNoteOff, d1, 0, program, bank, c);
                break;
            case 0xA0: track->AddMarkupEvent(tick, d1, 2, d2); break;
            case 0xB0:
                if (d1 == kBankSelect) bank = d2;
                // This controller value is counted as a sign of lyrics and is still added as
                // markup below.
                if (d1 == kLyricMarkController && d2 == kLyricMarkValue) ++lyricMarks;
                track->AddMarkupEvent(tick, d1, 3, d2);
                break;
            // Adds no event of its own: the new program shows up on later notes and, at the end,
            // in eventTag1.
            case 0xC0: program = d1; break;
            default: break;
        }
    }
};

// A dropped track lets the loop go on, but kFailed stops it. With keepGoing set, the tracks built
// so far stay and still get their roles.
bool CKInSmfMidiPipe::Run(const CMidiStream* stream) {
    if (data == nullptr || stream == nullptr || !data->scoreData) return false;
    bool ok = true;
    for (const CMidiTrack* t = stream->Tracks().FirstTrack(); t != nullptr; t = t->nextTrack) {
        // Track numbers in the stream start at 1, while TrackInfo indexes start at 0.
        const int result = BuildTrack(t, t->number - 1);
        if (result == kFailed) {
            if (!data->keepGoing) ok = false;
            break;
        }
    }
    if (ok) AssignRoles();
    return ok;
}

// The caller must pass an array of at least two lists, since both are read without a count.
bool CKInSmfMidiPipe::Run(const MidiEventPtrList* lists) {
    if (data == nullptr || lists == nullptr || !data->scoreData) return false;
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        if (BuildTrackFromList(lists[i], i) == kFailed) {
            if (!data->keepGoing) ok = false;
            break;
        }
    }
    if (ok) AssignRoles();
    return ok;
}

int CKInSmfMidiPipe::BuildTrack(const CMidiTrack* midiTrack, int index) {
    if (midiTrack == nullptr) return kFailed;
    TrackReader reader;
    reader.track = newTrack();
    reader.plainFile = !data->scoreData->songConventions;
    for (const auto& info : data->scoreData->trackInfos)
        if (info->index == index) reader.info = info.get();
    // A track without a TrackInfo has no port, so it is reported as failed rather than dropped.
    if (reader.info == nullptr) return kFailed;
    // Delta times are summed in 64 bits and clamped at use, so a very long track stops at
    // INT32_MAX instead of wrapping to a negative tick.
    uint64_t tick = 0;
    for (const CMidiEvent* e = midiTrack->FirstEvent(); e != nullptr && !reader.ended; e = e->next) {
        tick += e->deltaTicks;
        if (const CMidiMetaEvent* meta = e->AsMeta()) reader.Meta(ClampTick(tick), meta->metaType, meta->data);
        else if (const CMidiMessageEvent* m = e->AsMessage()) reader.Message(ClampTick(tick), m->status, m->data1, m->data2);
    }
    return FinishTrack(reader, index);
}

int CKInSmfMidiPipe::BuildTrackFromList(const MidiEventPtrList& list, int index) {
    TrackReader reader;
    reader.track = newTrack();
    reader.plainFile = !data->scoreData->songConventions;
    reader.textMarks = false;
    for (const auto& info : data->scoreData->trackInfos)
        if (info->index == index) reader.info = info.get();
    if (reader.info == nullptr) return kFailed;
    for (const CMidiEvent* e : list) {
        // A null pointer ends the list early, just as an end-of-track event does.
        if (e == nullptr || reader.ended) break;
        // List events already hold absolute ticks, so nothing is summed here.
        const int32_t tick = ClampTick(e->absTick);
        if (const CMidiMetaEvent* meta = e->AsMeta()) reader.Meta(tick, meta->metaType, meta->data);
        else if (const CMidiMessageEvent* m = e->AsMessage()) reader.Message(tick, m->status, m->data1, m->data2);
    }
    return FinishTrack(reader, index);
}

int CKInSmfMidiPipe::FinishTrack(TrackReader& reader, int) {
    ScoreData* song = data->scoreData.get();
    CKScoreTrack* track = reader.track.get();
    const bool hasLyrics = reader.lyricEvents > 0 || reader.lyricMarks > 0;
    // Tested first, so an extension track is dropped even when it has notes, and it takes no lyric
    // number.
    if (reader.extension) return kExtensionDropped;
    if ((track->events.empty() || reader.noteOns == 0) && track->marks.empty()) {
        // A dropped track with lyric events still uses up a number, because lyricIndex points into
        // the song's lyric groups. If the first track has lyrics but no notes or marks, the next
        // track with lyrics gets index 1.
        if (reader.lyricEvents > 0) ++song->lyricTrackCount;
        return kEmptyDropped;
    }
    // A plain file's track plays on the channel of its notes, whatever its last controller says.
    const int channel = reader.plainFile && reader.noteChannel >= 0 ? reader.noteChannel : reader.channel;
    track->channel = channel;
    // Both start equal. AssignRoles may later give the track another channel, while sourceChannel
    // keeps the one it was read with.
    track->sourceChannel = channel;
    track->port = reader.info->port;
    track->UpdateEventRange(-1);
    track->name = reader.name;
    track->printLyrics = hasLyrics ? 1 : 0;
    track->lyricIndex = hasLyrics ? song->lyricTrackCount++ : -1;
    // The first table wins when a channel is marked in both.
    if (ChannelMarked(data->channelMasks[kFirstVoiceTable], track->port, track->channel))
        track->voice = kVoiceFirstTable;
    else if (ChannelMarked(data->channelMasks[kSecondVoiceTable], track->port, track->channel))
        track->voice = kVoiceSecondTable;
    else
        track->voice = kVoiceOrdinary;
    track->eventTag1 = reader.program;
    track->eventTag2 = reader.bank;
    // Ownership moves to the list here, which leaves reader.track empty.
    tracks->push_back(std::move(reader.track));
    return kKept;
}

// Compares the track with the whole list, so it gives a final answer only once all tracks have
// been added.
uint32_t CKInSmfMidiPipe::ClassifyTrack(const CKScoreTrack* track) const {
    const ScoreData* song = data->scoreData.get();
    if (song->songKind == 1 && track->name) {
        std::string upper = *track->name;
        ToUpperString(upper);
        // The bit moves up with the number: RAP1 gets 0x80000, the upper class, and RAP2 gets
        // 0x100000, the lower. RAP3 to RAP5 get higher bits, which AssignRoles counts as neither.
        for (int i = 0; i < 5; ++i)
            if (upper == kRapNames[i]) return kUpperVoiceClass << i;
    }
    if (song->songKind == 2 && track->port == kSpecialPort) {
        if (track->sourceChannel == 14) return kUpperVoiceClass;
        if (track->sourceChannel == 15) return kLowerVoiceClass;
    }
    int lowest = kNoChannel;
    for (const auto& t : *tracks) lowest = std::min(lowest, static_cast<int>(t->sourceChannel));
    if (lowest == kNoChannel) return !tracks->empty() && tracks->front().get() == track ? kMelodyClass : kOtherClass;
    // Tracks that share the lowest channel all get the melody class; AssignRoles then picks one.
    return track->sourceChannel == lowest ? kMelodyClass : kOtherClass;
}

// Works in stages: classes, then the melody and its candidate partner, then lyrics, then role
// bits, and finally the song's track indexes, which are read back from those bits.
void CKInSmfMidiPipe::AssignRoles() {
    ScoreData* song = data->scoreData.get();
    auto& tracks = *this->tracks;
    const int n = static_cast<int>(tracks.size());
    std::vector<uint32_t> classes(n);
    for (int i = 0; i < n; ++i) classes[i] = ClassifyTrack(tracks[i].get());

    // True for a track that is in neither the upper nor the lower class.
    auto voiceClass = [&](int i) { return (classes[i] & (kUpperVoiceClass | kLowerVoiceClass)) == 0; };
    int lowest = -1;
    for (int i = 0; i < n; ++i)
        if (voiceClass(i) && tracks[i]->sourceChannel < kNoChannel &&
            (lowest < 0 || tracks[i]->sourceChannel < tracks[lowest]->sourceChannel))
            lowest = i;
    // May share the channel of lowest: with channels 0, 0 and 3, lowest is track 0 and second is
    // track 1.
    int second = -1;
    for (int i = 0; i < n; ++i)
        if (i != lowest && voiceClass(i) && tracks[i]->sourceChannel < kNoChannel &&
            (second < 0 || tracks[i]->sourceChannel < tracks[second]->sourceChannel))
            second = i;

    int upper = -1, lower = -1, melody = -1, candidate = -1;
    int lastMelodyChannel = 0;
    for (int i = 0; i < n; ++i) {
        CKScoreTrack* t = tracks[i].get();
        // Swaps the class and resets the low role bits but keeps the table bit: 0x10220 on a
        // melody track becomes 0x20220.
        t->voice = classes[i] | (t->voice & 0xFFD0) | kRoleOther;
        if ((classes[i] & kUpperVoiceClass) && upper < 0) upper = i;
        if ((classes[i] & kLowerVoiceClass) && lower < 0) lower = i;
        if (classes[i] & kMelodyClass) {
            melody = (lowest < 0 || t->channel < tracks[lowest]->channel) ? i : lowest;
            lastMelodyChannel = t->sourceChannel;
        }
        // Stays -1 while the tracks seen so far share the melody's channel. The first that differs
        // settles it, though second is preferred over that track itself.
        if (candidate < 0 && t->sourceChannel != lastMelodyChannel) candidate = second < 0 ? i : second;
    }

    bool groupOneTaken = false;
    for (auto& t : tracks) {
        if (t->lyricIndex < 0 || !song->lyrics) continue;
        const auto& groups = song->lyrics->groups;
        if (t->lyricIndex < static_cast<int>(groups.size())) t->lyricVerse = groups[t->lyricIndex]->groupId;
        if (t->lyricVerse == 1) groupOneTaken = true;
    }

    if (n == 0) {
        // Leaves early because the code below uses tracks[0] without a check.
        song->melodyTrack = song->upperVoiceTrack = song->lowerVoiceTrack = song->fourthVoiceTrack = -1;
        return;
    }
    // Happens when the lowest channel belongs to upper or lower class tracks alone. Track 0 then
    // becomes the melody and gives up such a role, so that it doesn't fill two.
    if (melody < 0) {
        melody = 0;
        tracks[0]->voice = (tracks[0]->voice & 0xFFFF) | kMelodyClass;
        if (upper == 0) upper = -1;
        if (lower == 0) lower = -1;
    }

    CKScoreTrack* m = tracks[melody].get();
    auto clearLyrics = [](CKScoreTrack* t) {
        t->lyricVerse = 0;
        t->lyricIndex = -1;
        t->printLyrics = 0;
    };
    if (!groupOneTaken) {
        // A melody keeps its own lyrics when the song has no first group to give it.
        if (m->lyricIndex < 0) clearLyrics(m);
        if (song->lyrics) {
            const auto& groups = song->lyrics->groups;
            for (size_t g = 0; g < groups.size(); ++g) {
                if (groups[g]->groupId != 1) continue;
                // The melody takes the first group with id 1, replacing any lyric index of its
                // own.
                m->lyricIndex = static_cast<int32_t>(g);
                m->printLyrics = 1;
                m->lyricVerse = 1;
                break;
            }
        }
    } else if (m->lyricIndex < 0) {
        clearLyrics(m);
    }

    // Makes one track play as another does: channel, port, program and bank are copied,
    // sourceChannel is not. An index of -1 on either side does nothing.
    auto takeChannel = [&](int to, int from) {
        if (to < 0 || from < 0) return;
        tracks[to]->channel = tracks[from]->channel;
        tracks[to]->port = tracks[from]->port;
        tracks[to]->eventTag1 = tracks[from]->eventTag1;
        tracks[to]->eventTag2 = tracks[from]->eventTag2;
    };
    auto firstWithout = [&](uint32_t bits) {
        for (int i = 0; i < n; ++i)
            if ((tracks[i]->voice & bits) == 0) return i;
        return -1;
    };
    if (upper >= 0 && lower >= 0) {
        const int melodyChannel = m->channel;
        // Marks the melody and the tracks on its channel as shown with it. SetRole then clears
        // that mark from the two voice tracks.
        for (auto& t : tracks)
            if (t->channel == melodyChannel) t->voice = (t->voice & ~0x0Bu) | kRoleMelodyShown;
        takeChannel(upper, melody);
        SetRole(tracks[upper].get(), kRoleUpper);
        takeChannel(lower, candidate);
        SetRole(tracks[lower].get(), kRoleLower);
    } else if (upper >= 0) {
        m->voice |= kRoleMelodyShown;
        takeChannel(upper, melody);
        SetRole(tracks[upper].get(), kRoleUpper);
        // With no lower class track, the first track in list order that is neither shown with the
        // melody nor the upper voice becomes the lower one.
        const int i = firstWithout(kRoleMelodyShown | kRoleUpper);
        if (i >= 0) SetRole(tracks[i].get(), kRoleLower);
    } else if (lower >= 0) {
        if (candidate >= 0) {
            const int candidateChannel = tracks[candidate]->channel;
            for (int i = 0; i < n; ++i)
                if (i != melody && tracks[i]->channel == candidateChannel) tracks[i]->voice |= kRoleMelodyShown;
        }
        // Without an upper class track, the melody itself fills the upper role.
        SetRole(m, kRoleUpper);
        takeChannel(lower, candidate);
        SetRole(tracks[lower].get(), kRoleLower);
    } else {
        SetRole(m, kRoleUpper);
        // With three tracks and the melody at index 1, track 0 becomes the lower voice. A single
        // track leaves the song without one.
        const int i = firstWithout(kRoleUpper);
        if (i >= 0) SetRole(tracks[i].get(), kRoleLower);
    }
    // SetRole doesn't clear kRoleOther, so that bit is also set on tracks with a role and can't by
    // itself tell them apart.
    for (auto& t : tracks)
        if ((t->voice & (kRoleMelodyShown | kRoleUpper | kRoleLower)) == 0) t->voice = (t->voice & ~0x0Fu) | kRoleOther;

    song->melodyTrack = static_cast<int16_t>(melody);
    song->upperVoiceTrack = song->lowerVoiceTrack = -1;
    for (int i = 0; i < n; ++i) {
        if (tracks[i]->voice & kRoleUpper) song->upperVoiceTrack = static_cast<int16_t>(i);
        if (tracks[i]->voice & kRoleLower) song->lowerVoiceTrack = static_cast<int16_t>(i);
    }
    song->fourthVoiceTrack = -1;
}

namespace {

// Both reads: the pipe over either source, once the song's channel masks are copied in.
template <typename Source>
bool ReadTracks(CKMidiData* loader, const Source* source, CKInSmfMidiPipe::TrackList* tracks,
                const CKInSmfMidiPipe::TrackMaker& newTrack) {
    ScoreData* song = loader->scoreData.get();
    if (song == nullptr || source == nullptr) return false;
    loader->hasSubtitle = song->subTitle ? 1 : 0;
    // Must come before Run, since FinishTrack picks the starting voice from these masks.
    loader->channelMasks[2] = song->channelMasks[0];
    loader->channelMasks[3] = song->channelMasks[1];
    loader->channelMasks[6] = song->channelMasks[2];
    loader->channelMasks[7] = song->channelMasks[3];
    // Lyric numbers are handed out from this count, so it must be zero before the first track.
    song->lyricTrackCount = 0;
    CKInSmfMidiPipe pipe(loader, tracks, newTrack);
    // Tracks added before a failure stay in the caller's list, and tracksRead isn't set.
    if (!pipe.Run(source)) return false;
    song->tracksRead = 1;
    return true;
}

// Where a track's music ends on the page: at its last event, or on a track performed by a
// person at its last strike, so that keys let go late after it add no bar. A strike within half
// a 16th of a bar line is written on that bar line, in the bar after it.
int32_t WrittenEnd(const CKScoreTrack& track, int32_t ticksPerQuarter) {
    const int32_t end = track.eventRange[1];
    if (ticksPerQuarter < 4) return end;
    std::vector<int32_t> starts;
    for (const CKScoreEvent* e : track.events)
        if (e != nullptr && e->kind == CKScoreEvent::kNoteOn) starts.push_back(e->tick);
    if (starts.empty() || !IsScatteredPerformedTiming(starts, ticksPerQuarter)) return end;
    const int64_t lastStrike = *std::max_element(starts.begin(), starts.end());
    // With 480 ticks per quarter this adds 61. A strike at 1860, half a 16th before the bar line
    // at 1920, gives 1921 and reaches the next bar, while one at 1859 gives 1920 and stays.
    return static_cast<int32_t>(std::min<int64_t>(lastStrike + ticksPerQuarter / 8 + 1, INT32_MAX));
}

}  // namespace

bool ReadSongTracks(CKMidiData* loader, const CMidiStream* stream, CKInSmfMidiPipe::TrackList* tracks,
                    const CKInSmfMidiPipe::TrackMaker& newTrack) {
    return ReadTracks(loader, stream, tracks, newTrack);
}

bool ReadSongTracks(CKMidiData* loader, const MidiEventPtrList* lists, CKInSmfMidiPipe::TrackList* tracks,
                    const CKInSmfMidiPipe::TrackMaker& newTrack) {
    return ReadTracks(loader, lists, tracks, newTrack);
}

int UpdateSongLength(ScoreData* song, const CKInSmfMidiPipe::TrackList& tracks) {
    if (song == nullptr || tracks.empty()) return 0;
    song->songEndTick = 0;
    song->maxLastEventTick = 0;
    song->minLastEventTick = 100000;
    for (const auto& t : tracks) {
        song->songEndTick = std::max(song->songEndTick, t->eventRange[1]);
        song->maxLastEventTick = std::max(song->maxLastEventTick, t->eventRange[3]);
        song->minLastEventTick = std::min(song->minLastEventTick, t->eventRange[3]);
    }
    // Needs the final songEndTick, so it comes after the loop.
    song->songEndTime = song->TickToTime(song->songEndTick);
    return 1;
}

int EndMeasuresAtWrittenEnd(ScoreData* song, const CKInSmfMidiPipe::TrackList& tracks) {
    if (song == nullptr || !song->meterMap || song->meterMap->entries.empty() || tracks.empty()) return 0;
    int64_t written = 0;
    for (const auto& t : tracks) written = std::max<int64_t>(written, WrittenEnd(*t, song->ticksPerQuarter));
    // The latest end over all tracks counts, so one track that really lasts to the song's end
    // leaves the measures alone.
    if (written >= song->songEndTick) return 0;
    MeterEntry& last = *song->meterMap->entries.back();
    const int64_t length = written - last.startTick;
    const int64_t perMeasure = std::max(last.ticksPerMeasure, 1);
    // Rounds up to whole measures, at least one: a length of 3900 with 1920 per measure gives 3.
    const int64_t count = std::max<int64_t>((length + perMeasure - 1) / perMeasure, 1);
    // Notes sounding on a whole bar or more after it are written there, not let go late.
    const int64_t lastBarLine = last.startTick + count * perMeasure;
    // With 3 measures the last bar line is at 5760. A sound ending at 7000 runs 1240 past it, so a
    // fourth measure is dropped; one ending at 7680 runs a full bar past, so it stays.
    if (count >= last.measureCount || song->songEndTick - lastBarLine >= perMeasure) return 0;
    last.measureCount = static_cast<int32_t>(count);
    // The length is negative when the music ends before this last meter entry begins, and is then
    // stored as 0.
    last.lengthTicks = static_cast<int32_t>(std::max<int64_t>(length, 0));
    song->meterMap->ComputeTimes();
    return 1;
}
