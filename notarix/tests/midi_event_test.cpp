/*
 * Checks MIDI events one at a time and inside a track's linked list: reading bodies, turning meta
 * data into values and text, writing with running status, unlinking, and copying through the
 * CMidiData record. Bytes pass through a memory stream wrapped in an archive, and a read reports
 * both success and the bytes it used. Events made with new are handed to a track, whose order
 * decides which statuses are written and which deltas change.
 */
#include <gtest/gtest.h>

#include <memory>

#include "midi/midi_archive.h"
#include "midi/midi_event.h"
#include "midi/midi_track.h"
#include "midi/midi_stream.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"

using testsupport::HexToBytes;
using testsupport::SmfBuilder;

namespace {

// Reads an event body of the given class from hex bytes.
template <typename Event>
std::unique_ptr<Event> ReadBody(uint8_t status, const std::string& hex, bool* ok, uint32_t* consumed = nullptr) {
    std::vector<uint8_t> bytes = HexToBytes(hex);
    MidiFileStream stream;
    stream.OpenMemory(bytes.data(), bytes.size());
    // Mode 1 reads and 0 writes. The hex holds the body alone, since delta and status are given to
    // the event's constructor.
    MidiArchive archive(&stream, 1);
    auto event = std::make_unique<Event>(0, status);
    uint32_t used = 0;
    *ok = event->Read(&archive, &used);
    if (consumed) *consumed = used;
    // The event comes back even after a failed read, so a test can look at the state it was left
    // in.
    return event;
}

std::unique_ptr<CMidiMetaEvent> Meta(uint8_t type, const std::vector<uint8_t>& data) {
    auto meta = std::make_unique<CMidiMetaEvent>(0);
    meta->metaType = type;
    meta->data = data;
    return meta;
}

struct MetaCase {
    uint8_t type;
    const char* data;
    int32_t value;
    const char* text;
};

class MetaValueAndText : public ::testing::TestWithParam<MetaCase> {};

TEST_P(MetaValueAndText, Table) {
    const MetaCase& c = GetParam();
    auto meta = Meta(c.type, HexToBytes(c.data));
    EXPECT_EQ(meta->Value(), c.value);
    EXPECT_EQ(meta->Text(), c.text);
}

// A time signature packs its bytes from the low end, with the denominator worked out from its
// power of two: 06 03 gives 6 and 2^3 = 8, hence the low half 0x0806. Tempo is read high byte
// first, so 07 A1 20 is 500000. Numeric events show their value as hex text, and -1 stands for no
// number. In text, line end bytes become spaces and a zero byte ends it.
INSTANTIATE_TEST_SUITE_P(
    Table, MetaValueAndText,
    ::testing::Values(MetaCase{0x58, "06 03 18 08", 0x08180806, "0x8180806"},
                      MetaCase{0x58, "03 09 18 08", 0x08180003, "0x8180003"},  // 2^9 truncated to 8 bits
                      MetaCase{0x51, "07 A1 20", 500000, "0x7A120"}, MetaCase{0x51, "", -1, ""},
                      MetaCase{0x59, "FD 01", 0xFD01, "0xFD01"}, MetaCase{0x21, "02", 2, "0x2"},
                      MetaCase{0x01, "41 0D 0A 42", -1, "A  B"}, MetaCase{0x05, "41 00 42", -1, "A"},
                      MetaCase{0x03, "", -1, ""}));

TEST(MetaEvent, TextStopsAt255Bytes) {
    auto meta = Meta(0x01, std::vector<uint8_t>(300, 'x'));
    EXPECT_EQ(meta->Text(), std::string(255, 'x'));
}

TEST(MetaEvent, KindsAndNames) {
    EXPECT_EQ(Meta(0x03, {})->Kind(), kMetaTrackName);
    EXPECT_EQ(Meta(0x06, {})->Kind(), kMetaMarker);
    EXPECT_EQ(Meta(0x51, {})->TypeName(), "Tempo setting");
    EXPECT_EQ(Meta(0x30, {})->TypeName(), "Unknown");
    EXPECT_EQ(Meta(0x30, {})->Kind(), kMetaNone);
}

struct MessageCase {
    uint8_t status;
    int dataCount;
    const char* name;
};

class MessageTable : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTable, DataCountAndName) {
    const MessageCase& c = GetParam();
    CMidiMessageEvent event(0, c.status);
    EXPECT_EQ(event.dataCount, c.dataCount);
    EXPECT_EQ(event.TypeName(), c.name);
}

// The high half of the status picks the kind, so 0x9F is a note-on like 0x90. Values without bit
// 7, such as 0x45, count as note-off with two data bytes. Names are padded to 15 characters.
INSTANTIATE_TEST_SUITE_P(Table, MessageTable,
                         ::testing::Values(MessageCase{0x80, 2, "Note off       "},
                                           MessageCase{0x9F, 2, "Note on        "},
                                           MessageCase{0xB3, 2, "Control change "},
                                           MessageCase{0xC0, 1, "Program change "},
                                           MessageCase{0xD1, 1, "Aftertouch     "},
                                           MessageCase{0xE0, 2, "Pitch bend     "},
                                           MessageCase{0xF8, 0, "(error)        "},
                                           MessageCase{0x00, 2, "Note off       "},
                                           MessageCase{0x45, 2, "Note off       "}));

TEST(EventRead, BodiesAndFailures) {
    bool ok = false;
    uint32_t used = 0;
    auto program = ReadBody<CMidiMessageEvent>(0xC0, "05", &ok, &used);
    EXPECT_TRUE(ok);
    EXPECT_EQ(program->data1, 5);
    EXPECT_EQ(used, 1u);

    // One of the two data bytes is present; the count still reports the byte that was read.
    ReadBody<CMidiMessageEvent>(0x90, "3C", &ok, &used);
    EXPECT_FALSE(ok);
    EXPECT_EQ(used, 1u);

    auto text = ReadBody<CMidiMetaEvent>(0xFF, "01 03 61 62 63", &ok, &used);
    EXPECT_TRUE(ok);
    // The count covers the type, the length byte and three bytes of text.
    EXPECT_EQ(used, 5u);
    EXPECT_EQ(text->Text(), "abc");

    auto empty = ReadBody<CMidiMetaEvent>(0xFF, "2F 00", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(empty->data.empty());

    auto sysex = ReadBody<CMidiSysexEvent>(0xF0, "03 7E 7F F7", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(sysex->Length(), 3u);
    EXPECT_EQ(sysex->TypeName(), "SysEx");
}

TEST(EventRead, LengthBeyondTheDataFailsWithoutAllocating) {
    bool ok = true;
    // 0x0FFFFFFF bytes claimed, three present.
    auto meta = ReadBody<CMidiMetaEvent>(0xFF, "01 FF FF FF 7F 61 62 63", &ok);
    EXPECT_FALSE(ok);
    // Zero capacity shows that the claimed length was checked against the bytes left before room
    // was made for it.
    EXPECT_EQ(meta->data.capacity(), 0u);
    auto sysex = ReadBody<CMidiSysexEvent>(0xF0, "05 01 02", &ok);
    EXPECT_FALSE(ok);
    ReadBody<CMidiMetaEvent>(0xFF, "01 81 80 80 80 00", &ok);  // five-byte length
    EXPECT_FALSE(ok);
}

TEST(EventRead, MetaLengthOf65535IsOrdinary) {
    // 83 FF 7F is 3 * 16384 + 127 * 128 + 127 = 65535. The type and these three bytes are the 4 in
    // the count below.
    std::string hex = "01 83 FF 7F";
    std::vector<uint8_t> bytes = HexToBytes(hex);
    bytes.resize(bytes.size() + 65535, 'a');
    MidiFileStream stream;
    stream.OpenMemory(bytes.data(), bytes.size());
    MidiArchive archive(&stream, 1);
    CMidiMetaEvent meta(0);
    uint32_t used = 0;
    EXPECT_TRUE(meta.Read(&archive, &used));
    EXPECT_EQ(meta.Length(), 65535u);
    EXPECT_EQ(used, 4u + 65535u);
}

TEST(EventWrite, RunningStatusLeavesOutTheRepeatedStatus) {
    TempoList tempos;
    CMidiTrack track(1, &tempos);
    auto* first = new CMidiMessageEvent(0, 0x90);
    auto* second = new CMidiMessageEvent(10, 0x90);
    auto* other = new CMidiMessageEvent(10, 0x80);
    for (auto* e : {first, second, other}) {
        e->data1 = 60;
        e->data2 = 100;
        track.AppendEvent(e);
    }
    // A size depends on the event before it, so it is read after linking: delta, status and two
    // data bytes make 4, and a repeated 0x90 is left out to make 3.
    EXPECT_EQ(first->Size(), 4u);
    EXPECT_EQ(second->Size(), 3u);
    EXPECT_EQ(other->Size(), 4u);

    MidiFileStream stream;
    stream.OpenMemoryWrite();
    MidiArchive archive(&stream, 0);
    for (CMidiEvent* e = track.FirstEvent(); e; e = e->next) EXPECT_TRUE(e->Write(&archive));
    EXPECT_EQ(stream.Buffer(), HexToBytes("00 90 3C 64  0A 3C 64  0A 80 3C 64"));
}

TEST(EventWrite, RunningStatusNeverHidesAStatusLikeDataByte) {
    SmfBuilder b;
    // The second note-off's first data byte has bit 7 set: without its status it would read as a meta event.
    b.Track().RawHex("00 80 3C 00  00 80 FF 05").NoEndOfTrack();
    CMidiStream s;
    ASSERT_EQ(testsupport::LoadStream(b.Build(), &s), 0);
    std::vector<CMidiEvent*> events = testsupport::TrackEvents(s.Tracks().FirstTrack());
    ASSERT_EQ(events.size(), 2u);
    // The status repeats that of the event before, yet it is counted and written because the data
    // byte 0xFF follows it.
    EXPECT_EQ(events[1]->Size(), 4u);
    EXPECT_EQ(testsupport::WriteStream(&s), b.Build());
}

TEST(EventWrite, MetaAndSysexAlwaysCarryTheirStatus) {
    TempoList tempos;
    CMidiTrack track(1, &tempos);
    auto* a = new CMidiMetaEvent(0);
    a->metaType = 0x01;
    a->data = {'x'};
    auto* b = new CMidiMetaEvent(200);
    b->metaType = 0x2F;
    auto* c = new CMidiSysexEvent(0, 0xF0);
    c->data = {0x7E, 0xF7};
    // The element type is spelled out because the three pointers have different classes.
    for (CMidiEvent* e : std::initializer_list<CMidiEvent*>{a, b, c}) track.AppendEvent(e);
    MidiFileStream stream;
    stream.OpenMemoryWrite();
    MidiArchive archive(&stream, 0);
    for (CMidiEvent* e = track.FirstEvent(); e; e = e->next) e->Write(&archive);
    // The delta 200 is written as 81 48, since 1 * 128 + 72 = 200. The sysex length 02 counts the
    // closing F7 but not the F0.
    EXPECT_EQ(stream.Buffer(), HexToBytes("00 FF 01 01 78  81 48 FF 2F 00  00 F0 02 7E F7"));
    EXPECT_EQ(track.EventBytes(), stream.Buffer().size());
    MidiArchive reader(&stream, 1);
    EXPECT_FALSE(a->Write(&reader));
}

TEST(EventList, UnlinkKeepsLaterTicks) {
    TempoList tempos;
    CMidiTrack track(1, &tempos);
    auto* a = new CMidiMessageEvent(10, 0x90);
    auto* b = new CMidiMessageEvent(20, 0x90);
    auto* c = new CMidiMessageEvent(30, 0x90);
    for (auto* e : {a, b, c}) track.AppendEvent(e);
    b->Unlink();
    // Once unlinked, b is out of the track's reach, so the test owns it until it goes back into
    // the list.
    std::unique_ptr<CMidiEvent> removed(b);
    EXPECT_EQ(track.FirstEvent(), a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    EXPECT_EQ(a->deltaTicks, 10u);
    // The 20 ticks of b are added to the 30 of c, so c stays at tick 60.
    EXPECT_EQ(c->deltaTicks, 50u);
    EXPECT_FALSE(b->linked);
    EXPECT_EQ(b->next, nullptr);

    b->LinkAfter(a);  // relinking adds no delta
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    // The list holds b again; without the release it would be deleted twice.
    removed.release();
}

TEST(EventData, RoundTripThroughTheRecord) {
    auto meta = Meta(0x05, {0xB0, 0xA1});
    meta->deltaTicks = 7;
    meta->time = 99;
    CMidiData record;
    meta->ToData(&record);
    EXPECT_EQ(record.kind, CMidiData::kMeta);
    EXPECT_EQ(record.length, 2u);
    CMidiMetaEvent copy(0);
    copy.FromData(&record);
    EXPECT_EQ(copy.metaType, 0x05);
    EXPECT_EQ(copy.data, meta->data);
    EXPECT_EQ(copy.deltaTicks, 7u);
    EXPECT_EQ(copy.time, 99u);

    CMidiMessageEvent note(3, 0x91);
    note.data1 = 64;
    note.data2 = 1;
    // The same record is filled a second time, so empty data shows that the meta event's bytes
    // were cleared.
    note.ToData(&record);
    EXPECT_EQ(record.kind, CMidiData::kMessage);
    EXPECT_TRUE(record.data.empty());
    CMidiMessageEvent program(0, 0xC0);
    program.FromData(&record);
    EXPECT_EQ(program.status, 0x91);
    EXPECT_EQ(program.data1, 64);
    EXPECT_EQ(program.dataCount, 1);  // fixed at construction

    CMidiEventList head;
    head.ToData(&record);
    EXPECT_EQ(record.kind, CMidiData::kListHead);
}

}  // namespace
