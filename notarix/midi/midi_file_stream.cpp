// MIDI layer: one open MIDI file, or a block of memory, read or written byte by byte.
#include "midi/midi_file_stream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/core/file_path.h"

namespace {
// Serves bytes from a file or a block of memory through one set of calls. A binary read loads the
// whole input into buffer_ when it is opened, and ReadBytes, Unread and Remaining then work on
// position_ and size_; the other file modes go through the C file. Writing to memory appends to
// buffer_, which Close keeps so that the result can still be used. The mode number is the index
// into this table.
constexpr const char* kModeTexts[] = {"r", "w", "rb", "wb"};
}

MidiFileStream::~MidiFileStream() { Close(); }

bool MidiFileStream::Open(const char16_t* path, int mode) {
    if (mode < 0 || mode >= 4) return false;
    if (IsOpen()) Close();
    // A folder opens for reading on some systems; it is no file to read.
    std::error_code error;
    if (path != nullptr && std::filesystem::is_directory(std::filesystem::u8path(platform::PathFromUtf16(path)), error)) {
        openError_ = EISDIR;
        return false;
    }
    // Cleared so that a value left by an earlier call is not taken as the reason for this failure;
    // ENOENT stands in when none is set.
    errno = 0;
    file_ = platform::OpenFileUtf16(path, kModeTexts[mode]);
    openError_ = file_ == nullptr ? (errno != 0 ? errno : ENOENT) : 0;
    if (file_ == nullptr) return false;
    mode_ = mode;
    if (mode != kBinaryRead) return true;

    long end = -1;
    if (std::fseek(file_, 0, SEEK_END) == 0) end = std::ftell(file_);
    // Empty files are refused, as are those too large for the 32-bit size_ and position_.
    // openError_ stays 0 here, since the file did open.
    if (end <= 0 || end > INT32_MAX || std::fseek(file_, 0, SEEK_SET) != 0) {
        Close();
        return false;
    }
    buffer_.assign(static_cast<size_t>(end), 0);
    size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    // A file that shrank since the seek keeps only what was read.
    buffer_.resize(got);
    size_ = static_cast<int32_t>(got);
    position_ = 0;
    return true;
}

// The bytes are copied, so the caller's block need not outlive the call.
bool MidiFileStream::OpenMemory(const uint8_t* data, size_t size) {
    if (IsOpen()) Close();
    if (data == nullptr || size == 0 || size > INT32_MAX) return false;
    buffer_.assign(data, data + size);
    size_ = static_cast<int32_t>(size);
    position_ = 0;
    mode_ = kBinaryRead;
    inMemory_ = true;
    return true;
}

bool MidiFileStream::OpenMemoryWrite() {
    if (IsOpen()) Close();
    mode_ = kBinaryWrite;
    inMemory_ = true;
    return true;
}

void MidiFileStream::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    // Tests inMemory_ and mode_, so both may be reset only after this line.
    if (!(inMemory_ && mode_ == kBinaryWrite)) buffer_.clear();
    buffer_.shrink_to_fit();
    inMemory_ = false;
    mode_ = kBinaryRead;
    size_ = 0;
    position_ = 0;
}

void MidiFileStream::Delete(MidiFileStream* stream) {
    if (stream == nullptr) return;
    stream->Close();
    delete stream;
}

int32_t MidiFileStream::ReadBytes(void* dest, int32_t n) {
    if (dest == nullptr || !IsOpen() || n <= 0 || !IsReading()) return 0;
    if (mode_ == kBinaryRead) {
        // With 10 bytes left, a request for 16 returns 10 and the next one 0.
        int32_t count = std::min(n, size_ - position_);
        if (count <= 0) return 0;
        std::memcpy(dest, buffer_.data() + position_, static_cast<size_t>(count));
        position_ += count;
        return count;
    }
    return static_cast<int32_t>(std::fread(dest, 1, static_cast<size_t>(n), file_));
}

void MidiFileStream::Unread() {
    if (!IsOpen()) return;
    if (mode_ == kBinaryRead) {
        // At the start of the data the position stays at 0.
        position_ = std::clamp(position_ - 1, 0, size_);
        return;
    }
    std::fseek(file_, -1, SEEK_CUR);
}

// A result of -1 means the amount is not known, which differs from 0 at the end of the data.
int64_t MidiFileStream::Remaining() const {
    if (!IsOpen() || mode_ != kBinaryRead) return -1;
    return size_ - position_;
}

void MidiFileStream::WriteBytes(const void* src, int32_t n) {
    if (src == nullptr || n <= 0 || !IsOpen() || IsReading()) return;
    if (inMemory_) {
        const uint8_t* bytes = static_cast<const uint8_t*>(src);
        buffer_.insert(buffer_.end(), bytes, bytes + n);
        size_ = static_cast<int32_t>(std::min<size_t>(buffer_.size(), INT32_MAX));
        return;
    }
    std::fwrite(src, 1, static_cast<size_t>(n), file_);
}
