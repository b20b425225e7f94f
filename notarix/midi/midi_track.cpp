// MIDI layer: one "MTrk" chunk: its linked events and the song-file name flags.
#include "midi/midi_track.h"

#include <cctype>

#include "midi/midi_archive.h"
#include "midi/tempo_value.h"
#include "midi/var_len.h"

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != 0; ++i) {
        if (i >= text.size()) return false;
        // The casts are needed because toupper is undefined for negative char values, which bytes
        // above 0x7F can be.
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

}  // namespace

bool IsPlayedTrackName(const std::string& name) { return StartsWithNoCase(name, "ETUDE"); }

CMidiTrack::CMidiTrack(int32_t trackNumber, TempoList* tempos) : number(trackNumber), tempoList(tempos) {
    if (tempoList != nullptr && tempoList->Empty()) AddTempo(0, kStandardTempo);
}

CMidiTrack::~CMidiTrack() {
    // Events linked in from elsewhere were made by new; the read ones go with their blocks.
    for (CMidiEvent* event = events.next; event != nullptr;) {
        CMidiEvent* following = event->next;
        if (!event->inTrackBlock) delete event;
        event = following;
    }
}

// A deque keeps its elements in place when it grows at the end, so the list links into these
// blocks stay valid. A vector would move the events and break them.
CMidiEvent* CMidiTrack::MakeEvent(uint32_t delta, uint8_t status) {
    CMidiEvent* event;
    if (status == 0xFF) event = &metas_.emplace_back(delta, status);
    else if (status >= 0xF0) event = &sysexes_.emplace_back(delta, status);
    else event = &messages_.emplace_back(delta, status);
    event->inTrackBlock = true;
    return event;
}

// Needs the same status that MakeEvent got, to find the right block, and must run before linking,
// or the list would point at a destroyed event.
void CMidiTrack::DropNewest(uint8_t status) {
    if (status == 0xFF) metas_.pop_back();
    else if (status >= 0xF0) sysexes_.pop_back();
    else messages_.pop_back();
}

void CMidiTrack::AddTempo(uint32_t tick, uint32_t usPerQuarter) {
    if (tempoList != nullptr) tempoList->Add(tick, usPerQuarter);
}

CMidiEvent* CMidiTrack::LastEvent() {
    // The walk starts at the list head itself, so an empty list yields the head and callers can
    // link after it without a special case.
    CMidiEvent* last = &events;
    while (last->next != nullptr) last = last->next;
    return last;
}

void CMidiTrack::AppendEvent(CMidiEvent* event) {
    if (event != nullptr) event->LinkAfter(LastEvent());
}

uint32_t CMidiTrack::EventBytes() const {
    uint32_t total = 0;
    for (const CMidiEvent* event = events.next; event != nullptr; event = event->next) total += event->Size();
    return total;
}

// Flags are only ever set here, so several names in one track add up. "RAP1" sets both rap and
// rap1, while ETUDE counts only when neither rap nor exTrack is set.
void CMidiTrack::ApplyTrackName(const std::string& name) {
    if (StartsWithNoCase(name, "RAP")) {
        rap = true;
        if (StartsWithNoCase(name, "RAP1")) rap1 = true;
    } else if (StartsWithNoCase(name, "EX TRACK")) {
        exTrack = true;
    }
    if (!rap && !exTrack && IsPlayedTrackName(name)) etude = true;
}

// True means the chunk was an "MTrk", not that it was read to its end: a damaged track and one
// stopped by noteRoom return true as well.
bool CMidiTrack::ReadEvents(MidiArchive* archive) {
    if (archive == nullptr || !archive->IsReading()) return false;
    rap = rap1 = exTrack = etude = false;
    bool result = ReadHeader(archive) && kind == kTrack;

    CMidiEvent* last = LastEvent();
    uint8_t previousStatus = 0;
    uint32_t tick = 0;
    uint8_t byte = 0;
    while (consumed < length) {
        uint32_t delta = 0;
        bool complete = false;
        uint32_t deltaBytes = static_cast<uint32_t>(ReadVarLen(archive, &delta, &complete));
        consumed += deltaBytes;
        // Cut inside the delta or before the status: the track ends with what it holds.
        if (!complete || !archive->ReadByte(&byte)) {
            damaged = true;
            break;
        }
        // Running status: a byte below 0x80 belongs to an event that reuses the last status. In 90
        // 3C 40 00 3E 40 the second event is again a 0x90.
        uint8_t status = previousStatus;
        if (byte & 0x80) {
            status = byte;
            consumed += 1;
        } else {
            // The byte was the event's first data byte, so it goes back for the event's own Read.
            archive->Unread();
        }
        previousStatus = status;
        tick += delta;

        CMidiEvent* event = MakeEvent(delta, status);
        uint32_t bodyBytes = 0;
        if (!event->Read(archive, &bodyBytes)) {
            DropNewest(status);
            damaged = true;
            break;
        }
        // The note-on that exceeds the room is dropped but still counted. With noteRoom 0 the
        // first one leaves noteOns at 1, which is how ReadTracks sees that the song is over its
        // limit.
        if (const CMidiMessageEvent* message = event->AsMessage();
            message != nullptr && (status & 0xF0) == 0x90 && message->data2 != 0 && ++noteOns > noteRoom) {
            DropNewest(status);
            break;
        }
        event->LinkAfter(last);
        last = event;
        // What the event takes when written again: running status applied, quantities
        // in their shortest form, meta and sysex events with their status byte.
        lengthToWrite += event->Size();

        CMidiMetaEvent* meta = status == 0xFF ? static_cast<CMidiMetaEvent*>(event) : nullptr;
        // An incomplete meta event stays in the list but is not interpreted, which keeps the
        // data[0] and data[1] reads below within bounds.
        if (meta != nullptr && MetaDataComplete(meta->metaType, meta->data.size())) {
            switch (meta->Kind()) {
                case kMetaTrackName:
                    ApplyTrackName(meta->Text());
                    break;
                case kMetaPort: {
                    uint32_t value = static_cast<uint32_t>(meta->Value());
                    meta->port = value > 255 ? 0 : static_cast<uint8_t>(value);
                    // The last port event wins for the whole track, because the time pass gives
                    // this port to every event it files.
                    port = meta->port;
                    break;
                }
                case kMetaTempo:
                    // The tick is absolute and in the file's own division; ScaleToWholeValues
                    // converts the tempo list later.
                    if (const auto usPerQuarter = SetTempoValue(meta->data.data(), meta->data.size()))
                        AddTempo(tick, *usPerQuarter);
                    break;
                case kMetaTimeSignature: {
                    timeSigNumerator = meta->data[0];
                    const uint8_t power = meta->data[1];
                    // The file stores the denominator as a power of two: 3 gives 8. From 8 up the
                    // result would not fit the byte, so it becomes 0.
                    timeSigDenominator = power < 8 ? static_cast<uint8_t>(1u << power) : 0;
                    break;
                }
                case kMetaKeySignature:
                    // The byte is signed: 0xFD is -3, three flats.
                    keySignature = static_cast<int8_t>(meta->data[0]);
                    break;
                default:
                    break;
            }
        }
        consumed += bodyBytes;
    }
    return result;
}
