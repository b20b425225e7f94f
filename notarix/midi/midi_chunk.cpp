// MIDI layer: chunk headers of a Standard MIDI File and the "MThd" header chunk.
#include "midi/midi_chunk.h"

#include <cstring>

#include "midi/midi_archive.h"

namespace {

// Reads and writes the tag and big-endian length that open a chunk, and the three 16-bit fields of
// the "MThd" body. CMidiHeader::Read calls ReadHeader, takes the fields, then lets SkipRest pass
// over what the length still covers; length and consumed carry that count between them. A false
// result with cut set means the data ended early, while an unknown tag fails with cut clear.
bool ReadBigEndian(MidiArchive* archive, int bytes, uint32_t* value) {
    uint8_t buffer[4];
    if (archive->Read(buffer, bytes) != bytes) return false;
    uint32_t result = 0;
    // Earlier bytes move up by eight bits, so 01 E0 gives 0x01E0, 480. The buffer limits bytes to
    // 4.
    for (int i = 0; i < bytes; ++i) result = (result << 8) | buffer[i];
    *value = result;
    return true;
}

}  // namespace

void CMidiChunk::SetTag(const char newTag[4]) { std::memcpy(tag, newTag, 4); }

bool CMidiChunk::ReadHeader(MidiArchive* archive) {
    if (archive == nullptr || !archive->IsReading()) return false;
    consumed = 0;
    length = 0;
    kind = kUnknown;
    cut = false;
    const int32_t tagBytes = archive->Read(tag, 4);
    if (tagBytes != 4) {
        // Stray bytes that begin no chunk (padding) are not a cut chunk.
        cut = tagBytes > 0 && (std::memcmp(tag, "MTrk", static_cast<size_t>(tagBytes)) == 0 ||
                               std::memcmp(tag, "MThd", static_cast<size_t>(tagBytes)) == 0);
        return false;
    }
    if (std::memcmp(tag, "MThd", 4) == 0) kind = kHeader;
    else if (std::memcmp(tag, "MTrk", 4) == 0) kind = kTrack;
    else return false;
    // Reached only for the two known tags; an unknown one fails above with its length field still
    // unread.
    cut = !ReadBigEndian(archive, 4, &length);
    return !cut;
}

bool CMidiChunk::WriteHeader(MidiArchive* archive) {
    if (archive == nullptr || !archive->IsWriting()) return false;
    archive->Write(tag, 4);
    archive->WriteBigEndian(lengthToWrite, 4);
    return true;
}

void CMidiChunk::SkipRest(MidiArchive* archive) {
    uint8_t scratch[4096];
    while (consumed < length) {
        uint32_t want = length - consumed;
        // A body of 10000 bytes goes in reads of 4096, 4096 and 1808.
        if (want > sizeof scratch) want = sizeof scratch;
        int32_t got = archive != nullptr ? archive->Read(scratch, static_cast<int32_t>(want)) : 0;
        if (got <= 0) return;
        consumed += static_cast<uint32_t>(got);
    }
}

bool CMidiHeader::Read(MidiArchive* archive) {
    if (archive == nullptr || !archive->IsReading()) return false;
    if (!ReadHeader(archive) || kind != kHeader) return false;
    uint32_t values[3];
    for (uint32_t& value : values)
        if (!ReadBigEndian(archive, 2, &value)) {
            cut = true;
            return false;
        }
    format = static_cast<uint16_t>(values[0]);
    trackCount = static_cast<uint16_t>(values[1]);
    division = static_cast<uint16_t>(values[2]);
    // With a length of 8, SkipRest drops 2 more bytes; with 6 or less its loop does not run.
    consumed += 6;
    lengthToWrite = 6;
    SkipRest(archive);
    return true;
}

bool CMidiHeader::Write(MidiArchive* archive) {
    if (archive == nullptr || !archive->IsWriting()) return false;
    bool ok = WriteHeader(archive);
    archive->WriteBigEndian(format, 2);
    archive->WriteBigEndian(trackCount, 2);
    archive->WriteBigEndian(division, 2);
    return ok;
}
