// One open MIDI file, or a block of memory, read or written byte by byte.
#ifndef NOTARIX_MIDI_MIDI_FILE_STREAM_H
#define NOTARIX_MIDI_MIDI_FILE_STREAM_H

#include <cstdint>
#include <cstdio>
#include <vector>

class MidiFileStream {
public:
    // Open modes: the C runtime's "r", "w", "rb" (held whole in memory) and "wb".
    enum Mode : int32_t { kTextRead = 0, kTextWrite = 1, kBinaryRead = 2, kBinaryWrite = 3 };

    MidiFileStream() = default;
    ~MidiFileStream();
    MidiFileStream(const MidiFileStream&) = delete;
    MidiFileStream& operator=(const MidiFileStream&) = delete;

    // Opens a file by its UTF-16 path. Mode 2 loads the whole file; an empty file fails, and a
    // folder fails with EISDIR.
    bool Open(const char16_t* path, int mode);
    // errno of the last Open that could not open the file; 0 after one that opened it, even
    // when it then failed on an empty or oversized file.
    int OpenError() const { return openError_; }
    // Mode 2 over a copy of the given bytes (no file); an empty block fails.
    bool OpenMemory(const uint8_t* data, size_t size);
    // Mode 3 into memory; the written bytes are in Buffer().
    bool OpenMemoryWrite();
    void Close();
    static void Delete(MidiFileStream* stream);

    bool IsOpen() const { return file_ != nullptr || inMemory_; }
    int32_t Mode() const { return mode_; }
    bool IsReading() const { return mode_ == kTextRead || mode_ == kBinaryRead; }

    // Bytes read into dest; fewer than n at the end of the data.
    int32_t ReadBytes(void* dest, int32_t n);
    // One byte; false at the end of the data. Mode 2 reads it straight from the buffer.
    bool ReadByte(uint8_t* byte) {
        if (mode_ != kBinaryRead || position_ >= size_ || !IsOpen()) return ReadBytes(byte, 1) == 1;
        *byte = buffer_[static_cast<size_t>(position_++)];
        return true;
    }
    // Steps back one byte.
    void Unread();
    // Bytes left to read in mode 2; -1 when not known.
    int64_t Remaining() const;
    // Writes n bytes in the write modes.
    void WriteBytes(const void* src, int32_t n);

    const std::vector<uint8_t>& Buffer() const { return buffer_; }
    int32_t Size() const { return size_; }
    int32_t Position() const { return position_; }

private:
    FILE* file_ = nullptr;
    bool inMemory_ = false;
    int32_t mode_ = kBinaryRead;
    std::vector<uint8_t> buffer_;
    int32_t size_ = 0;
    int32_t position_ = 0;
    int openError_ = 0;
};

#endif
