// MIDI layer: events of a MIDI track and the list head of a track's linked event list.
#include "midi/midi_event.h"

#include <algorithm>
#include <cstdio>

#include "midi/midi_archive.h"
#include "midi/var_len.h"

namespace {

// Reads, writes and measures the events of a MIDI track and links them into a list. An event is
// constructed with its delta and status, so Read takes only what follows the status byte, while
// Write emits delta, status and body. ToData fills the common fields of a CMidiData record and
// leaves the rest to the FillData of the class; FromData goes the other way. Two tables supply
// data byte counts, names and meta kinds. The links affect output too: a channel message looks at
// prev to decide whether its status byte is written.
struct ChannelMessageRowInfo {
    int dataCount;
    const char* name;
};

// Indexed by bits 4 to 6 of the status byte: row 0 is 0x80 to 0x8F, row 6 is 0xE0 to 0xEF, and row
// 7 takes 0xF0 and above, which carry no channel data.
constexpr ChannelMessageRowInfo kChannelMessages[8] = {
    {2, "Note off       "}, {2, "Note on        "}, {2, "Poly aftertouch"}, {2, "Control change "},
    {1, "Program change "}, {1, "Aftertouch     "}, {2, "Pitch bend     "}, {0, "(error)        "},
};

struct MetaTypeInfo {
    uint8_t type;
    int32_t kind;
    const char* name;
};

constexpr MetaTypeInfo kMetaTypes[] = {
    {0x00, kMetaNone, "Sequence number"},
    {0x01, kMetaText, "Text event"},
    {0x02, kMetaText, "Copyright notice"},
    {0x03, kMetaTrackName, "Sequence or track name"},
    {0x04, kMetaText, "Instrument name"},
    {0x05, kMetaText, "Lyric text"},
    {0x06, kMetaMarker, "Marker text"},
    {0x07, kMetaText, "Cue point"},
    {0x08, kMetaText, "Program Name"},
    {0x09, kMetaText, "Device (Port) Name"},
    {0x20, kMetaNone, "MIDI channel prefix assignment"},
    {0x21, kMetaPort, "MIDI port number"},
    {0x2F, kMetaNone, "End of track"},
    {0x51, kMetaTempo, "Tempo setting"},
    {0x54, kMetaNone, "SMPTE offset"},
    {0x58, kMetaTimeSignature, "Time signature"},
    {0x59, kMetaKeySignature, "Key signature"},
    {0x7F, kMetaNone, "Sequencer specific event"},
};

const MetaTypeInfo* FindMetaType(uint8_t type) {
    for (const MetaTypeInfo& info : kMetaTypes)
        if (info.type == type) return &info;
    return nullptr;
}

constexpr uint32_t kMaxMetaText = 255;
constexpr size_t kReadChunk = 64 * 1024;

// Reads length data bytes. A length beyond the bytes left fails without allocating;
// where the size is unknown the buffer grows only with what arrives.
bool ReadEventData(MidiArchive* archive, uint32_t length, std::vector<uint8_t>* out, uint32_t* consumed) {
    out->clear();
    int64_t remaining = archive->Remaining();
    if (remaining >= 0 && length > remaining) return false;
    while (out->size() < length) {
        size_t offset = out->size();
        size_t want = std::min<size_t>(length - offset, kReadChunk);
        out->resize(offset + want);
        int32_t got = archive->Read(out->data() + offset, static_cast<int32_t>(want));
        *consumed += static_cast<uint32_t>(std::max(got, 0));
        // A short read discards the partial data, yet consumed already includes the bytes that
        // arrived, so the caller's count still matches what was taken from the archive.
        if (got != static_cast<int32_t>(want)) {
            out->clear();
            out->shrink_to_fit();
            return false;
        }
    }
    return true;
}

// Reads a variable-length data length and the data that follow it.
bool ReadLengthAndData(MidiArchive* archive, std::vector<uint8_t>* data, uint32_t* consumed) {
    // The bytes of the length itself are counted even when it is incomplete. A length of 0 is a
    // valid event with empty data.
    uint32_t length = 0;
    bool complete = false;
    *consumed += static_cast<uint32_t>(ReadVarLen(archive, &length, &complete));
    if (!complete) return false;
    if (length == 0) {
        data->clear();
        return true;
    }
    return ReadEventData(archive, length, data, consumed);
}

uint8_t ByteOr0(const std::vector<uint8_t>& data, size_t i) { return i < data.size() ? data[i] : 0; }

}  // namespace

// For example 0x93 gives 9 & 7 = 1, the note-on row.
int ChannelMessageRow(uint8_t status) { return status < 0x80 ? 0 : (status >> 4) & 7; }
int ChannelMessageDataCount(uint8_t status) { return kChannelMessages[ChannelMessageRow(status)].dataCount; }
const char* ChannelMessageName(uint8_t status) { return kChannelMessages[ChannelMessageRow(status)].name; }

const char* MetaTypeName(uint8_t type) {
    const MetaTypeInfo* info = FindMetaType(type);
    return info ? info->name : "Unknown";
}

int32_t MetaTypeKind(uint8_t type) {
    const MetaTypeInfo* info = FindMetaType(type);
    return info ? info->kind : kMetaNone;
}

bool MetaDataComplete(uint8_t type, size_t length) {
    switch (type) {
        case 0x51: return length >= 3;
        case 0x58: return length >= 4;
        case 0x59: return length >= 2;
        default: return true;
    }
}

// Clearing first keeps data bytes or a meta type of an earlier event out of a reused record.
void CMidiEvent::ToData(CMidiData* data) const {
    if (data == nullptr) return;
    data->Clear();
    data->delta = deltaTicks;
    data->status = status;
    data->time = time;
    FillData(data);
}

// No delta is adjusted at the new place, so the events that follow come later by this event's
// delta. Unlink does compensate, at the place the event leaves.
void CMidiEvent::LinkAfter(CMidiEvent* position) {
    if (position == nullptr || position == this) return;
    // Must come before position->next is read: an event already standing right after position
    // would otherwise become its own next.
    if (linked) Unlink();
    prev = position;
    next = position->next;
    position->next = this;
    if (next != nullptr) next->prev = this;
    linked = true;
}

void CMidiEvent::Unlink() {
    if (!linked) return;
    if (prev != nullptr) prev->next = next;
    if (next != nullptr) {
        // With deltas 10, 20 and 30, removing the second leaves 10 and 50, and the last event
        // stays at tick 60. At the end of the list there is no event to take the delta.
        next->deltaTicks += deltaTicks;
        next->prev = prev;
    }
    prev = nullptr;
    next = nullptr;
    linked = false;
}

// The status byte fixes how many data bytes Read, Write and Size handle: 1 for 0xC5, 2 for 0x95.
CMidiMessageEvent::CMidiMessageEvent(uint32_t delta, uint8_t status)
    : CMidiEvent(Class::kMessage, delta, status), dataCount(ChannelMessageDataCount(status)) {}

bool CMidiMessageEvent::UsesRunningStatus() const {
    // Only the direct neighbour counts. A meta event with status 0xFF between two 0x90 messages
    // makes the second write its status again, and an unlinked event writes it too.
    if (prev == nullptr || prev->status != status) return false;
    return status < 0x80 || dataCount == 0 || data1 < 0x80;
}

// On failure consumed still gets the number of bytes that did arrive, 0 or 1.
bool CMidiMessageEvent::Read(MidiArchive* archive, uint32_t* consumed) {
    uint32_t count = 0;
    bool ok = archive != nullptr && archive->IsReading();
    uint8_t* targets[2] = {&data1, &data2};
    for (int i = 0; ok && i < dataCount; ++i) {
        ok = archive->ReadByte(targets[i]);
        if (ok) ++count;
    }
    if (consumed != nullptr) *consumed = count;
    return ok;
}

bool CMidiMessageEvent::Write(MidiArchive* archive) {
    if (archive == nullptr || !archive->IsWriting()) return false;
    WriteVarLen(archive, deltaTicks);
    if (!UsesRunningStatus()) archive->WriteByte(status);
    if (dataCount >= 1) archive->WriteByte(data1);
    if (dataCount >= 2) archive->WriteByte(data2);
    return true;
}

void CMidiMessageEvent::FromData(const CMidiData* data) {
    if (data == nullptr) return;
    deltaTicks = data->delta;
    status = data->status;
    time = data->time;
    data1 = data->data1;
    data2 = data->data2;
}

std::string CMidiMessageEvent::TypeName() const { return ChannelMessageName(status); }

// Asks the same running-status question as Write, so the result can change when the event or its
// neighbour is relinked. A note-on with delta 0 takes 4 bytes, or 3 under running status.
uint32_t CMidiMessageEvent::Size() const {
    return static_cast<uint32_t>(VarLenSize(deltaTicks) + (UsesRunningStatus() ? 0 : 1) + dataCount);
}

void CMidiMessageEvent::FillData(CMidiData* data) const {
    data->kind = CMidiData::kMessage;
    data->data1 = data1;
    data->data2 = data2;
}

// The count covers the type byte, the length bytes and the data: a tempo event gives 1 + 1 + 3 =
// 5.
bool CMidiMetaEvent::Read(MidiArchive* archive, uint32_t* consumed) {
    uint32_t count = 0;
    bool ok = false;
    if (archive != nullptr && archive->IsReading() && archive->ReadByte(&metaType)) {
        count = 1;
        ok = ReadLengthAndData(archive, &data, &count);
    }
    if (consumed != nullptr) *consumed = count;
    return ok;
}

bool CMidiMetaEvent::Write(MidiArchive* archive) {
    if (archive == nullptr || !archive->IsWriting()) return false;
    WriteVarLen(archive, deltaTicks);
    archive->WriteByte(status);
    archive->WriteByte(metaType);
    WriteVarLen(archive, Length());
    if (!data.empty()) archive->Write(data.data(), static_cast<int32_t>(data.size()));
    return true;
}

void CMidiMetaEvent::FromData(const CMidiData* record) {
    if (record == nullptr) return;
    metaType = record->metaType;
    if (record->data.empty()) return;
    deltaTicks = record->delta;
    status = record->status;
    time = record->time;
    // A record length below the data size takes only the first bytes; a larger one is held to the
    // bytes present, so the range stays inside the vector.
    data.assign(record->data.begin(), record->data.begin() + std::min<size_t>(record->length, record->data.size()));
}

std::string CMidiMetaEvent::TypeName() const { return MetaTypeName(metaType); }

// Types with a numeric value are shown in hexadecimal, a tempo of 500000 as 0x7A120. A value of -1
// selects the text path, which ends at the first zero byte or after 255 bytes and turns line
// breaks into spaces.
std::string CMidiMetaEvent::Text() const {
    int32_t value = Value();
    if (value != -1) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(value));
        return buffer;
    }
    std::string text;
    for (size_t i = 0; i < data.size() && i < kMaxMetaText && data[i] != 0; ++i) {
        char c = static_cast<char>(data[i]);
        text += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return text;
}

// Missing trailing bytes count as 0, so short data still gives a value; -1 is left for empty data
// and for types without a number.
int32_t CMidiMetaEvent::Value() const {
    if (data.empty()) return -1;
    switch (metaType) {
        case 0x21:
            return data[0];
        case 0x51:
            // The bytes 07 A1 20 give 500000 microseconds per quarter note.
            return (ByteOr0(data, 0) << 16) | (ByteOr0(data, 1) << 8) | ByteOr0(data, 2);
        case 0x58: {
            uint8_t power = ByteOr0(data, 1);
            // The file holds the denominator as a power of two. For 6/8, the bytes 06 03 18 08
            // give 0x08180806, with 3 turned into 8; a power of 8 or more would not fit the byte
            // and gives 0.
            uint32_t denominator = power < 8 ? (1u << power) & 0xFF : 0;
            return static_cast<int32_t>(data[0] | (denominator << 8) | (uint32_t{ByteOr0(data, 2)} << 16) |
                                        (uint32_t{ByteOr0(data, 3)} << 24));
        }
        case 0x59:
            // The sharps or flats byte is not sign-extended: two flats in minor, FE 01, give
            // 0xFE01.
            return (data[0] << 8) | ByteOr0(data, 1);
        default:
            return -1;
    }
}

int32_t CMidiMetaEvent::Kind() const { return MetaTypeKind(metaType); }

// The 2 stands for the status and type bytes; a tempo event with delta 0 takes 1 + 2 + 1 + 3 = 7.
uint32_t CMidiMetaEvent::Size() const {
    return static_cast<uint32_t>(VarLenSize(deltaTicks) + 2 + VarLenSize(Length())) + Length();
}

void CMidiMetaEvent::FillData(CMidiData* record) const {
    record->kind = CMidiData::kMeta;
    record->metaType = metaType;
    record->length = Length();
    record->data = data;
}

// Unlike a meta event there is no type byte, so the count starts with the length bytes.
bool CMidiSysexEvent::Read(MidiArchive* archive, uint32_t* consumed) {
    uint32_t count = 0;
    bool ok = archive != nullptr && archive->IsReading() && ReadLengthAndData(archive, &data, &count);
    if (consumed != nullptr) *consumed = count;
    return ok;
}

bool CMidiSysexEvent::Write(MidiArchive* archive) {
    if (archive == nullptr || !archive->IsWriting()) return false;
    WriteVarLen(archive, deltaTicks);
    archive->WriteByte(status);
    WriteVarLen(archive, Length());
    if (!data.empty()) archive->Write(data.data(), static_cast<int32_t>(data.size()));
    return true;
}

void CMidiSysexEvent::FromData(const CMidiData* record) {
    if (record == nullptr || record->data.empty()) return;
    deltaTicks = record->delta;
    status = record->status;
    time = record->time;
    data.assign(record->data.begin(), record->data.begin() + std::min<size_t>(record->length, record->data.size()));
}

std::string CMidiSysexEvent::TypeName() const { return "SysEx"; }

uint32_t CMidiSysexEvent::Size() const {
    return static_cast<uint32_t>(VarLenSize(deltaTicks) + 1 + VarLenSize(Length())) + Length();
}

void CMidiSysexEvent::FillData(CMidiData* record) const {
    record->kind = CMidiData::kSysex;
    record->length = Length();
    record->data = data;
}

// The head has no bytes in a file, so reading it fails and reports nothing consumed.
bool CMidiEventList::Read(MidiArchive*, uint32_t* consumed) {
    if (consumed != nullptr) *consumed = 0;
    return false;
}

void CMidiEventList::FromData(const CMidiData* record) {
    if (record == nullptr) return;
    deltaTicks = record->delta;
    status = record->status;
    time = record->time;
}
