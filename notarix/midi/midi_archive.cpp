// MIDI layer: the read or write handle that every serialising operation of the MIDI model takes.
#include "midi/midi_archive.h"

// Passes reads and writes to a MidiFileStream only when the direction matches and a stream is
// present. After Close the stream is null, so reads give 0 and writes do nothing.
MidiArchive::MidiArchive(MidiFileStream* stream, int32_t direction, bool ownsStream)
    : direction_(direction), stream_(stream), ownsStream_(ownsStream) {}

MidiArchive::~MidiArchive() { Close(); }

int32_t MidiArchive::Read(void* dest, int32_t n) {
    if (!IsReading() || stream_ == nullptr) return 0;
    return stream_->ReadBytes(dest, n);
}

void MidiArchive::Unread() {
    if (IsReading() && stream_ != nullptr) stream_->Unread();
}

int64_t MidiArchive::Remaining() const {
    if (!IsReading() || stream_ == nullptr) return -1;
    return stream_->Remaining();
}

void MidiArchive::Write(const void* src, int32_t n) {
    if (!IsWriting() || stream_ == nullptr || !stream_->IsOpen()) return;
    stream_->WriteBytes(src, n);
}

void MidiArchive::WriteBigEndian(uint32_t value, int bytes) {
    uint8_t out[4];
    // The highest byte goes first: 0x1234 in two bytes gives 12 34. Higher bits that do not fit
    // are dropped.
    for (int i = 0; i < bytes && i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    Write(out, bytes < 4 ? bytes : 4);
}

void MidiArchive::Close() {
    if (ownsStream_ && stream_ != nullptr) MidiFileStream::Delete(stream_);
    // Clearing both members makes a second Close, such as the destructor's, do nothing.
    stream_ = nullptr;
    ownsStream_ = false;
}
