// The read or write handle that every serialising operation of the MIDI model takes.
#ifndef NOTARIX_MIDI_MIDI_ARCHIVE_H
#define NOTARIX_MIDI_MIDI_ARCHIVE_H

#include <cstdint>

#include "midi/midi_file_stream.h"

class MidiArchive {
public:
    // direction: 1 reading, 0 writing. A null stream reads nothing and writes nothing.
    MidiArchive(MidiFileStream* stream, int32_t direction, bool ownsStream = false);
    ~MidiArchive();
    MidiArchive(const MidiArchive&) = delete;
    MidiArchive& operator=(const MidiArchive&) = delete;

    bool IsReading() const { return direction_ == 1; }
    bool IsWriting() const { return direction_ == 0; }
    MidiFileStream* Stream() const { return stream_; }

    // Bytes read; 0 unless the archive is reading and has an open stream.
    int32_t Read(void* dest, int32_t n);
    bool ReadByte(uint8_t* byte) { return IsReading() && stream_ != nullptr && stream_->ReadByte(byte); }
    void Unread();
    // Bytes left to read; -1 when not known.
    int64_t Remaining() const;
    // Written only when writing with an open stream; never reports failure.
    void Write(const void* src, int32_t n);
    void WriteByte(uint8_t byte) { Write(&byte, 1); }
    void WriteBigEndian(uint32_t value, int bytes);
    // Closes and frees the stream when the archive owns it.
    void Close();

private:
    int32_t direction_;
    MidiFileStream* stream_;
    bool ownsStream_;
};

#endif
