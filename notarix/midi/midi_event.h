// Events of a MIDI track: channel messages, meta events, system-exclusive events, and the
// list head that anchors a track's doubly linked event list.
#ifndef NOTARIX_MIDI_MIDI_EVENT_H
#define NOTARIX_MIDI_MIDI_EVENT_H

#include <cstdint>
#include <string>
#include <vector>

class MidiArchive;

class CMidiObject {
public:
    virtual ~CMidiObject() = default;
};

// Kinds of meta events, as the track reader acts on them.
enum MetaKind : int32_t {
    kMetaNone = 0,
    kMetaText = 1,
    kMetaTrackName = 2,
    kMetaPort = 3,
    kMetaTempo = 4,
    kMetaTimeSignature = 5,
    kMetaKeySignature = 6,
    kMetaMarker = 7,
};

// One event carried in or out of the event classes; owns its data copy.
struct CMidiData {
    enum Kind : int32_t { kNone = 0, kMessage = 1, kMeta = 2, kSysex = 3, kListHead = 4 };
    int32_t kind = kNone;
    uint32_t delta = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t metaType = 0;
    uint32_t length = 0;
    std::vector<uint8_t> data;
    uint32_t time = 0;

    void Clear() { *this = CMidiData(); }
};

class CMidiMessageEvent;
class CMidiMetaEvent;
class CMidiSysexEvent;

class CMidiEvent : public CMidiObject {
public:
    // The class an event is made as; the As* casts read it instead of asking the type system.
    enum class Class : uint8_t { kMessage, kMeta, kSysex, kListHead };

    CMidiEvent(Class made, uint32_t delta, uint8_t status) : deltaTicks(delta), status(status), class_(made) {}
    CMidiEvent(const CMidiEvent&) = delete;
    CMidiEvent& operator=(const CMidiEvent&) = delete;

    // Reads the body after the status byte; *consumed gets the bytes read.
    virtual bool Read(MidiArchive* archive, uint32_t* consumed) = 0;
    // Writes the whole event with its delta.
    virtual bool Write(MidiArchive* archive) = 0;
    virtual void ToData(CMidiData* data) const;
    virtual void FromData(const CMidiData* data) = 0;
    virtual std::string TypeName() const = 0;
    // Meta texts are the file's bytes (EUC-KR); empty for other kinds.
    virtual std::string Text() const { return {}; }
    virtual int32_t Value() const { return 0; }
    virtual int32_t Kind() const { return kMetaNone; }
    // Bytes that Write produces.
    virtual uint32_t Size() const = 0;
    virtual uint8_t Status() const { return status; }
    virtual void FillData(CMidiData* data) const = 0;

    // The event as its class; null for the other classes.
    CMidiMessageEvent* AsMessage();
    const CMidiMessageEvent* AsMessage() const;
    CMidiMetaEvent* AsMeta();
    const CMidiMetaEvent* AsMeta() const;
    CMidiSysexEvent* AsSysex();
    const CMidiSysexEvent* AsSysex() const;

    // Links after position (unlinking first when linked elsewhere).
    void LinkAfter(CMidiEvent* position);
    // Leaves the list; the next event absorbs the delta so later ticks stay put.
    void Unlink();

    CMidiEvent* prev = nullptr;
    CMidiEvent* next = nullptr;
    bool linked = false;
    bool inTrackBlock = false;  // made in a track's blocks and freed with them, not by delete
    uint32_t deltaTicks = 0;
    uint8_t status = 0;
    uint32_t time = 0;     // samples, set by the time pass
    uint32_t absTick = 0;  // set by the time pass
    int32_t trackNumber = 0;
    uint8_t port = 0;

private:
    const Class class_;
};

class CMidiMessageEvent final : public CMidiEvent {
public:
    CMidiMessageEvent(uint32_t delta, uint8_t status);

    bool Read(MidiArchive* archive, uint32_t* consumed) override;
    bool Write(MidiArchive* archive) override;
    void FromData(const CMidiData* data) override;
    std::string TypeName() const override;
    uint32_t Size() const override;
    void FillData(CMidiData* data) const override;

    // Channel 0-15 of the status byte.
    int Channel() const { return status & 0x0F; }

    // True when Write leaves out the status byte: the previous event has the same one
    // (running status) and the first data byte cannot be taken for a status byte.
    bool UsesRunningStatus() const;

    uint8_t data1 = 0;
    uint8_t data2 = 0;
    int32_t dataCount = 0;
};

class CMidiMetaEvent final : public CMidiEvent {
public:
    explicit CMidiMetaEvent(uint32_t delta, uint8_t status = 0xFF) : CMidiEvent(Class::kMeta, delta, status) {}

    bool Read(MidiArchive* archive, uint32_t* consumed) override;
    bool Write(MidiArchive* archive) override;
    void FromData(const CMidiData* data) override;
    std::string TypeName() const override;
    std::string Text() const override;
    int32_t Value() const override;
    int32_t Kind() const override;
    uint32_t Size() const override;
    void FillData(CMidiData* data) const override;

    uint32_t Length() const { return static_cast<uint32_t>(data.size()); }
    void SetData(const std::vector<uint8_t>& bytes) { data = bytes; }

    uint8_t metaType = 0;
    std::vector<uint8_t> data;
};

class CMidiSysexEvent final : public CMidiEvent {
public:
    CMidiSysexEvent(uint32_t delta, uint8_t status) : CMidiEvent(Class::kSysex, delta, status) {}

    bool Read(MidiArchive* archive, uint32_t* consumed) override;
    bool Write(MidiArchive* archive) override;
    void FromData(const CMidiData* data) override;
    std::string TypeName() const override;
    uint32_t Size() const override;
    void FillData(CMidiData* data) const override;
    virtual uint32_t Length() const { return static_cast<uint32_t>(data.size()); }

    // The bytes after the length (for 0xF0 normally ending with 0xF7).
    std::vector<uint8_t> data;
};

// Head of a track's event list; its next event is the first of the track.
class CMidiEventList final : public CMidiEvent {
public:
    CMidiEventList() : CMidiEvent(Class::kListHead, 0, 0) {}

    bool Read(MidiArchive*, uint32_t* consumed) override;
    bool Write(MidiArchive*) override { return false; }
    void FromData(const CMidiData* data) override;
    std::string TypeName() const override { return ""; }
    uint32_t Size() const override { return 0; }
    void FillData(CMidiData* data) const override { data->kind = CMidiData::kListHead; }
};

inline CMidiMessageEvent* CMidiEvent::AsMessage() {
    return class_ == Class::kMessage ? static_cast<CMidiMessageEvent*>(this) : nullptr;
}
inline const CMidiMessageEvent* CMidiEvent::AsMessage() const {
    return class_ == Class::kMessage ? static_cast<const CMidiMessageEvent*>(this) : nullptr;
}
inline CMidiMetaEvent* CMidiEvent::AsMeta() { return class_ == Class::kMeta ? static_cast<CMidiMetaEvent*>(this) : nullptr; }
inline const CMidiMetaEvent* CMidiEvent::AsMeta() const {
    return class_ == Class::kMeta ? static_cast<const CMidiMetaEvent*>(this) : nullptr;
}
inline CMidiSysexEvent* CMidiEvent::AsSysex() {
    return class_ == Class::kSysex ? static_cast<CMidiSysexEvent*>(this) : nullptr;
}
inline const CMidiSysexEvent* CMidiEvent::AsSysex() const {
    return class_ == Class::kSysex ? static_cast<const CMidiSysexEvent*>(this) : nullptr;
}

// Row of the channel-message table for a status byte (below 0x80 gives row 0).
int ChannelMessageRow(uint8_t status);
int ChannelMessageDataCount(uint8_t status);
const char* ChannelMessageName(uint8_t status);
// Name and kind of a meta type; "Unknown" and kMetaNone when it is not in the table.
const char* MetaTypeName(uint8_t type);
int32_t MetaTypeKind(uint8_t type);
// False for a tempo (0x51) of fewer than 3 data bytes, a time signature (0x58) of fewer than 4
// and a key signature (0x59) of fewer than 2: readers ignore such events.
bool MetaDataComplete(uint8_t type, size_t length);

#endif
