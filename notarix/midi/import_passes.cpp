// The import passes that read song-wide data from the meta events of a song.
#include <algorithm>
#include <limits>

#include "midi/midi_data.h"
#include "midi/midi_stream.h"

namespace {

// Builds a song's data from a MIDI stream in passes over its tracks: meta events first, then track
// data, then lyrics, and last the conventions drawn from what was found. The passes share state in
// CKMidiData, such as kmidiState and creditEvents, so their order matters. Ticks are summed in 64
// bits from the events' deltas and clamped when handed on.
constexpr uint8_t kMetaTypeTempo = 0x51;
constexpr uint8_t kMetaTypeTimeSignature = 0x58;
constexpr uint8_t kMetaTypeKeySignature = 0x59;
constexpr uint8_t kMetaTypeMarker = 0x06;
constexpr uint8_t kMetaTypeText = 0x01;
constexpr uint8_t kMetaTypeCopyright = 0x02;
constexpr uint8_t kMetaTypeTrackName = 0x03;

// Absolute ticks beyond the int32 range are held at its end.
int32_t ClampTick(uint64_t tick) {
    return static_cast<int32_t>(std::min<uint64_t>(tick, std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::unique_ptr<ScoreData> CKMidiData::BuildScoreDataFromStream(const CMidiStream* stream, int32_t mode) {
    // The problem is set before any check and cleared only at the end, so an early return without
    // a reason of its own reports no song.
    loadProblem = LoadProblem::Of(NX_LOAD_NO_SONG);
    if (stream == nullptr) return nullptr;
    if (stream->ReadProblem().Failed()) {
        loadProblem = stream->ReadProblem();
        return nullptr;
    }
    if (!IsTicksPerQuarterDivision(stream->Header().division)) {
        loadProblem = LoadProblem::Of(NX_LOAD_BAD_DIVISION);
        return nullptr;
    }
    std::unique_ptr<ScoreData> song = NewScoreData();
    song->buildMode = mode;
    song->trackCount = stream->Header().trackCount;
    song->ticksPerQuarter = stream->Header().division;
    // These belong to one song; left over from an earlier build, they would mix its credits and
    // lyric marks into this one.
    creditEvents.clear();
    lyricMarksFound = false;
    if (!ScanMetaEvents(stream, song.get())) return nullptr;
    // The later passes start the recognition afresh.
    const bool kmidiNamed = kmidiState >= kKmidiNamed;
    if (!ScanTracks(stream, song.get())) {
        loadProblem = LoadProblem::Of(NX_LOAD_TRACK_NAME_TOO_LONG);
        return nullptr;
    }
    if (!ScanLyricEvents(stream, song.get())) return nullptr;
    song->songConventions = FoundSongConventions(*song, kmidiNamed);
    // The velocity marks have their own test because practice tracks count for them but not for
    // the song's conventions.
    song->velocityMarks = FoundSongConventions(*song, kmidiNamed, HoldsPracticeTracks(stream));
    if (!song->songConventions) ApplyPlainFileTexts(FirstTrackNameIsTitle(stream), song.get());
    loadProblem = {};
    return song;
}

bool CKMidiData::ScanMetaEvents(const CMidiStream* stream, ScoreData* song) {
    // The scan is limited by both the header's count and the tracks held, and the list may still
    // end sooner.
    int32_t count = BeginTrackScan(song->trackCount, stream->Tracks().TrackCount());
    const CMidiTrack* track = stream->Tracks().FirstTrack();
    for (int32_t index = 0; index < count && track != nullptr; ++index, track = track->nextTrack) {
        uint64_t tick = 0;
        for (const CMidiEvent* e = track->FirstEvent(); e != nullptr; e = e->next) {
            // The delta is added before the filter, since a skipped event still moves the time of
            // those after it.
            tick += e->deltaTicks;
            const CMidiMetaEvent* meta = e->AsMeta();
            if (meta == nullptr || meta->data.empty()) continue;
            int32_t length = static_cast<int32_t>(std::min<size_t>(meta->data.size(), std::numeric_limits<int32_t>::max()));
            DispatchMetaEvent(ClampTick(tick), meta->metaType, meta->data.data(), length, index, song);
        }
    }
    return true;
}

// Finds the latest channel event among tracks that hold a note-on. A note at 480 and a controller
// at 1920 in one track give 1920; a track with controllers alone adds nothing, and a null stream
// or one without notes gives 0.
int32_t GreatestNoteTrackTick(const CMidiStream* stream) {
    if (stream == nullptr) return 0;
    uint64_t greatest = 0;
    for (const CMidiTrack* track = stream->Tracks().FirstTrack(); track != nullptr; track = track->nextTrack) {
        uint64_t tick = 0, lastChannelTick = 0;
        bool hasNoteOn = false;
        for (const CMidiEvent* e = track->FirstEvent(); e != nullptr; e = e->next) {
            tick += e->deltaTicks;
            if (e->AsMessage() == nullptr || e->status < 0x80) continue;
            lastChannelTick = std::max(lastChannelTick, tick);
            if ((e->status & 0xF0) == 0x90) hasNoteOn = true;
        }
        if (hasNoteOn) greatest = std::max(greatest, lastChannelTick);
    }
    return ClampTick(greatest);
}

// Restarts the recognition for a pass and returns how many tracks to scan. The state follows the
// header alone: a header of 5 with 2 tracks held watches but scans 2, while a header of 0 with 1
// held is off and scans 1.
int32_t CKMidiData::BeginTrackScan(int32_t headerTrackCount, int32_t tracksHeld) {
    int32_t count;
    if (headerTrackCount < 3) {
        kmidiState = kKmidiOff;
        count = std::max(headerTrackCount, 1);
    } else {
        kmidiState = kKmidiWatching;
        count = headerTrackCount;
    }
    return std::clamp(count, 0, std::max(tracksHeld, 0));
}

void CKMidiData::DispatchMetaEvent(int32_t tick, uint8_t type, const uint8_t* data, int32_t length,
                                   int32_t trackIndex, ScoreData* song) {
    // Incomplete data is dropped here, before any handler reads its bytes.
    if (data == nullptr || song == nullptr || length <= 0 || !MetaDataComplete(type, static_cast<size_t>(length))) return;
    switch (type) {
    case kMetaTypeTempo:
        song->AddTempoEvent(tick, data, length);
        break;
    case kMetaTypeTimeSignature:
        song->AddTimeSignature(tick, data, length);
        break;
    case kMetaTypeKeySignature:
        song->AddKeySignature(tick, data, length);
        break;
    case kMetaTypeMarker:
        song->AddChordMarker(tick, data, length);
        break;
    case kMetaTypeText:
        DispatchText(data, length, trackIndex, song);
        break;
    case kMetaTypeCopyright:
        // The bytes are copied, so the credit does not depend on the stream's memory; the same
        // text also goes to the song as composer.
        creditEvents.push_back({true, std::vector<uint8_t>(data, data + length)});
        song->SetComposerFromText(data, length);
        break;
    case kMetaTypeTrackName:
        DispatchTrackName(data, length, trackIndex, song);
        break;
    default:
        break;
    }
}
