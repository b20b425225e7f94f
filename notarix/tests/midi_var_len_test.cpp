/*
 * Checks reading, writing and sizing of MIDI variable-length quantities, which hold seven bits per
 * byte with the high bit set on all bytes but the last. Tables feed parameterized tests that work
 * through an archive over a memory stream; the archive's second argument selects reading (1) or
 * writing (0). A read gives back the bytes taken, the value and a separate completion flag.
 */
#include <gtest/gtest.h>

#include "midi/midi_archive.h"
#include "midi/var_len.h"
#include "tests/support/smf_builder.h"

using testsupport::HexToBytes;

namespace {

struct ReadCase {
    const char* bytes;
    uint32_t value;
    int consumed;
    bool complete;
};

class VarLenRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(VarLenRead, ValueAndBytesConsumed) {
    const ReadCase& c = GetParam();
    std::vector<uint8_t> bytes = HexToBytes(c.bytes);
    bytes.push_back(0x42);  // whatever follows the quantity stays unread
    MidiFileStream stream;
    ASSERT_TRUE(stream.OpenMemory(bytes.data(), bytes.size()));
    MidiArchive archive(&stream, 1);
    uint32_t value = 0;
    bool complete = true;
    EXPECT_EQ(ReadVarLen(&archive, &value, &complete), c.consumed);
    EXPECT_EQ(complete, c.complete);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(stream.Position(), c.consumed);
}

// 83 FF 7F is 3 * 16384 + 127 * 128 + 127 = 65535. Four bytes, or 28 bits, are the limit: if the
// fourth still has its high bit set, the read fails without taking a fifth.
INSTANTIATE_TEST_SUITE_P(Table, VarLenRead,
                         ::testing::Values(ReadCase{"00", 0, 1, true}, ReadCase{"7F", 127, 1, true},
                                           ReadCase{"81 80 00", 16384, 3, true},
                                           ReadCase{"83 FF 7F", 65535, 3, true},
                                           ReadCase{"81 80 80 00", 2097152, 4, true},
                                           ReadCase{"FF FF FF 7F", 0x0FFFFFFF, 4, true},
                                           ReadCase{"81 80 80 80", kVarLenFailed, 4, false}));

TEST(VarLenRead, EndOfDataIsReportedApart) {
    for (const char* hex : {"", "81", "81 80 80"}) {
        std::vector<uint8_t> bytes = HexToBytes(hex);
        MidiFileStream stream;
        stream.OpenMemory(bytes.data(), bytes.size());
        // Empty input gets no stream at all, which has to count as end of data with 0 bytes taken.
        MidiArchive archive(bytes.empty() ? nullptr : &stream, 1);
        uint32_t value = 0;
        // Starts as true, so the read itself has to clear it.
        bool complete = true;
        EXPECT_EQ(ReadVarLen(&archive, &value, &complete), static_cast<int>(bytes.size())) << hex;
        EXPECT_FALSE(complete) << hex;
        EXPECT_EQ(value, kVarLenFailed) << hex;
    }
}

struct WriteCase {
    uint32_t value;
    const char* bytes;
};

class VarLenWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(VarLenWrite, BytesAndSize) {
    const WriteCase& c = GetParam();
    MidiFileStream stream;
    stream.OpenMemoryWrite();
    MidiArchive archive(&stream, 0);
    WriteVarLen(&archive, c.value);
    EXPECT_EQ(stream.Buffer(), HexToBytes(c.bytes));
    EXPECT_EQ(VarLenSize(c.value), static_cast<int>(HexToBytes(c.bytes).size()));
    EXPECT_EQ(testsupport::VarLen(c.value), HexToBytes(c.bytes));
}

// The last value needs bit 28, which four bytes cannot hold. Only its low 28 bits, all zero, are
// written, yet still as four bytes.
INSTANTIATE_TEST_SUITE_P(Table, VarLenWrite,
                         ::testing::Values(WriteCase{0, "00"}, WriteCase{0x7F, "7F"}, WriteCase{0x80, "81 00"},
                                           WriteCase{65535, "83 FF 7F"}, WriteCase{0x0FFFFFFF, "FF FF FF 7F"},
                                           WriteCase{0x10000000, "80 80 80 00"}));

TEST(VarLen, WritingArchiveReadsNothingAndReadingArchiveWritesNothing) {
    std::vector<uint8_t> bytes = HexToBytes("05");
    MidiFileStream in;
    in.OpenMemory(bytes.data(), bytes.size());
    MidiArchive writer(&in, 0);
    uint32_t value = 0;
    bool complete = true;
    // A byte is there to be read, but the archive is in writing mode, so nothing is taken and the
    // flag is cleared.
    EXPECT_EQ(ReadVarLen(&writer, &value, &complete), 0);
    EXPECT_FALSE(complete);

    MidiFileStream out;
    out.OpenMemoryWrite();
    MidiArchive reader(&out, 1);
    WriteVarLen(&reader, 5);
    EXPECT_TRUE(out.Buffer().empty());
}

}  // namespace
