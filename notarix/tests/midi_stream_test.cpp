/*
 * Checks that a CMidiStream writes back what it read, and how the file and archive classes beneath
 * it behave at their edges. The round-trip tests load a built file, write it with WriteStream and
 * compare all bytes, so the stored lengths and the running status must both come out right. The
 * remaining tests build a song by hand, clear and reuse a stream, and open, read and write through
 * MidiFileStream and MidiArchive.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "midi/midi_stream.h"
#include "midi/text_encoding.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

using testsupport::Bytes;
using testsupport::LoadStream;
using testsupport::SmfBuilder;
using testsupport::WriteStream;

namespace {

// Covers what a writer could easily alter: running status, text bytes outside ASCII, a sysex, a
// track without an end event, which must not gain one, and a track that opens with data bytes. The
// last raw event has the two-byte delta 81 70, which is 240 ticks. Only the header length varies,
// so two results can be compared directly.
Bytes RoundTripSource(uint32_t headerLength) {
    SmfBuilder b;
    b.Format(1).Division(480).HeaderLength(headerLength);
    b.Track().Name("Conductor").Tempo(0, 500000).TimeSignature(0, 3, 2).EndOfTrack(1920);
    b.Track()
        .RunningStatus(true)
        .Program(0, 0, 1)
        .NoteOn(0, 0, 60, 100)
        .NoteOn(0, 0, 64, 100)
        .Lyric(0, "\xB0\xA1")
        .NoteOn(480, 0, 60, 0)
        .NoteOn(0, 0, 64, 0)
        .Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .NoEndOfTrack();
    b.Track().RawHex("00 3C 40 00 3E 40 00 90 3C 64 81 70 3C 00");  // starts with a data byte
    return b.Build();
}

TEST(MidiStreamRoundTrip, TrackBytesComeBackUnchanged) {
    Bytes source = RoundTripSource(6);
    CMidiStream s;
    ASSERT_EQ(LoadStream(source, &s), 0);
    ASSERT_EQ(s.Tracks().TrackCount(), 3);
    // The stored length must equal the bytes of the events, since it goes into the chunk ahead of
    // them.
    for (CMidiTrack* t = s.Tracks().FirstTrack(); t; t = t->nextTrack) EXPECT_EQ(t->lengthToWrite, t->EventBytes());
    EXPECT_EQ(WriteStream(&s), source);
}

// The four extra header bytes are read past and not kept, so the output equals the same song built
// with a six-byte header.
TEST(MidiStreamRoundTrip, HeaderLengthBecomesSix) {
    Bytes source = RoundTripSource(10);
    CMidiStream s;
    ASSERT_EQ(LoadStream(source, &s), 0);
    Bytes written = WriteStream(&s);
    Bytes expected = RoundTripSource(6);
    EXPECT_EQ(written, expected);
}

TEST(MidiStreamRoundTrip, ExplicitRepeatedStatusIsWrittenAsRunningStatus) {
    SmfBuilder b;
    b.Track().NoteOn(0, 0, 60, 1).NoteOn(0, 0, 62, 1).NoEndOfTrack();
    CMidiStream s;
    ASSERT_EQ(LoadStream(b.Build(), &s), 0);
    // Two full note-ons take 8 bytes; the second loses its repeated status byte, which leaves 7.
    EXPECT_EQ(s.Tracks().FirstTrack()->lengthToWrite, 7u);
    SmfBuilder running;
    running.Track().RunningStatus(true).NoteOn(0, 0, 60, 1).NoteOn(0, 0, 62, 1).NoEndOfTrack();
    EXPECT_EQ(WriteStream(&s), running.Build());
}

TEST(MidiStream, BuiltInMemoryAndWritten) {
    CMidiStream s;
    s.Header().format = 0;
    s.Header().trackCount = 1;
    s.Header().division = 96;
    // Set by hand because no load fills it in; a cleared stream holds 0 here.
    s.Header().lengthToWrite = 6;
    auto* track = new CMidiTrack(1, &s.Tracks().Tempos());
    // The chunk tag has to be set by hand as well. The track's length is not, yet the written
    // chunk must carry the right one.
    track->SetTag("MTrk");
    auto* note = new CMidiMessageEvent(0, 0x90);
    note->data1 = 60;
    note->data2 = 90;
    track->AppendEvent(note);
    s.Tracks().AppendTrack(track);
    SmfBuilder expected;
    expected.Format(0).Division(96).Track().NoteOn(0, 0, 60, 90).NoEndOfTrack();
    EXPECT_EQ(WriteStream(&s), expected.Build());
}

TEST(MidiStream, ClearKeepsNothing) {
    CMidiStream s;
    ASSERT_EQ(LoadStream(RoundTripSource(6), &s), 0);
    // Shows that the length was above zero before, so the 0 further down is the work of Clear.
    EXPECT_GT(s.SongLength(), 0u);
    s.Clear();
    EXPECT_EQ(s.Tracks().TrackCount(), 0);
    EXPECT_EQ(s.Tracks().FirstTrack(), nullptr);
    EXPECT_EQ(s.SongLength(), 0u);
    EXPECT_TRUE(s.Tracks().TimeSorted().empty());
    EXPECT_TRUE(s.Tracks().Ports().empty());
    EXPECT_EQ(s.Header().lengthToWrite, 0u);
    ASSERT_EQ(LoadStream(RoundTripSource(6), &s), 0);  // reusable
    EXPECT_EQ(s.Tracks().TrackCount(), 3);
}

TEST(MidiFileStream, OpensByUtf16Path) {
    std::string path = SmfBuilder().Division(96).Track().NoteOn(0, 0, 60, 1).File().WriteTempFile("open");
    std::u16string path16 = Utf8ToUtf16String(path.c_str());
    MidiFileStream file;
    // A mode of 4 is refused, and the same object can still open the file properly afterwards.
    EXPECT_FALSE(file.Open(path16.c_str(), 4));
    ASSERT_TRUE(file.Open(path16.c_str(), MidiFileStream::kBinaryRead));
    MidiArchive archive(&file, 1);
    CMidiStream s;
    EXPECT_EQ(s.Serialize(&archive, false), 0);
    EXPECT_EQ(s.Tracks().TrackCount(), 1);
    std::remove(path.c_str());

    std::string empty = testsupport::TempPath("empty");
    testsupport::WriteFile(empty, {});
    std::u16string empty16 = Utf8ToUtf16String(empty.c_str());
    // An existing file of zero bytes counts as a failed open. The object reports itself closed
    // afterwards, although it had opened another file before.
    EXPECT_FALSE(file.Open(empty16.c_str(), MidiFileStream::kBinaryRead));
    EXPECT_FALSE(file.IsOpen());
    std::remove(empty.c_str());
    EXPECT_FALSE(file.Open(u"/nonexistent/x.mid", MidiFileStream::kBinaryRead));
}

TEST(MidiFileStream, WritesAFileAndUnreadClamps) {
    std::string path = testsupport::TempPath("write") + ".mid";
    std::u16string path16 = Utf8ToUtf16String(path.c_str());
    {
        auto* file = new MidiFileStream;
        ASSERT_TRUE(file->Open(path16.c_str(), MidiFileStream::kBinaryWrite));
        // The block ends before the file is opened again, so the archive has been destroyed by
        // then and the four bytes can be read.
        MidiArchive archive(file, 0, true);
        archive.Write("MThd", 4);
    }
    MidiFileStream in;
    ASSERT_TRUE(in.Open(path16.c_str(), MidiFileStream::kBinaryRead));
    EXPECT_EQ(in.Size(), 4);
    // At the start there is nothing to step back over, so the position stays 0.
    in.Unread();
    EXPECT_EQ(in.Position(), 0);
    char buffer[8] = {};
    // Asking for more than is left gives the rest. The zeroed buffer supplies the terminator for
    // the string comparison.
    EXPECT_EQ(in.ReadBytes(buffer, 8), 4);
    EXPECT_EQ(std::string(buffer), "MThd");
    EXPECT_EQ(in.ReadBytes(buffer, 1), 0);
    // The read at the end moved nothing, so stepping back goes from 4 to 3.
    in.Unread();
    EXPECT_EQ(in.Position(), 3);
    std::remove(path.c_str());
}

TEST(MidiArchive, WithoutStream) {
    MidiArchive reader(nullptr, 1);
    char c;
    EXPECT_EQ(reader.Read(&c, 1), 0);
    CMidiStream s;
    // Without a stream no header can be read, which gives the same -1 as a broken file.
    EXPECT_EQ(s.Serialize(&reader, false), -1);
    MidiArchive writer(nullptr, 0);
    writer.Write("x", 1);
    EXPECT_EQ(s.Serialize(&writer, false), 0);  // nothing written, no error reported
}

}  // namespace
