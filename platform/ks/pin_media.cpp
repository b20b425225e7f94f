/*
 * Produces the audio that capture pins deliver and stores what render pins play. Two factories
 * choose a source or sink from the medium string, and the pin then calls it with whole frames.
 * Tone and WAV sources work on 32-bit samples and narrow them to the pin's container size as they
 * write. Memory sinks share one locked map, so their bytes outlive them, while WAV sinks share a
 * record of the files begun in this process. Sources and WAV sinks do not lock their own position,
 * so each needs one caller at a time.
 */
#include "platform/ks/pin_media.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win/debug_output.h"
#include "platform/win/state_root.h"

namespace winplat {
namespace {

constexpr size_t kMemorySinkLimit = size_t{64} << 20;  // a forgotten pin must not eat the machine

// Writes the top bytes of a 32-bit sample into a container of 8..32 bits.
void PutSample(uint8_t* out, int32_t value, uint32_t containerBits) {
    // Little-endian, lowest kept byte first: 0x12345678 in 16 bits is written as 34 12. The
    // container must be a whole number of bytes, at most four.
    uint32_t bytes = containerBits / 8;
    auto raw = static_cast<uint32_t>(value);
    for (uint32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(raw >> (32 - 8 * (bytes - i)));
}

// The reverse of PutSample: bytes 34 12 become 0x12340000. Samples sit at the top of the word, so
// full scale is the same for every width.
int32_t GetSample(const uint8_t* in, uint32_t containerBits) {
    uint32_t bytes = containerBits / 8;
    uint32_t raw = 0;
    for (uint32_t i = 0; i < bytes; ++i) raw |= uint32_t{in[i]} << (32 - 8 * (bytes - i));
    return static_cast<int32_t>(raw);
}

// A frequency of 0 makes the sine constantly zero, which is how silence is produced.
class ToneSource : public KsSource {
public:
    ToneSource(double frequency, const KsSampleFormat& format) : format_(format), frequency_(frequency) {}
    void Fill(uint8_t* data, size_t frames) override {
        uint32_t bytes = format_.containerBits / 8;
        for (size_t f = 0; f < frames; ++f, ++frame_) {
            // The frame number wraps every 1000 seconds to keep the phase small and precise. The
            // wave joins up there when 1000 times the frequency is a whole number.
            double phase = 2.0 * M_PI * frequency_ * static_cast<double>(frame_ % (uint64_t{format_.rate} * 1000)) /
                           format_.rate;
            // The factor is half of 32-bit full scale; a 16-bit container peaks at 16383.
            auto value = static_cast<int32_t>(std::lround(std::sin(phase) * 1073741823.0));
            for (uint32_t c = 0; c < format_.channels; ++c, data += bytes) PutSample(data, value, format_.containerBits);
        }
    }

private:
    KsSampleFormat format_;
    double frequency_;
    uint64_t frame_ = 0;
};

class PatternSource : public KsSource {
public:
    explicit PatternSource(const KsSampleFormat& format) : format_(format) {}
    void Fill(uint8_t* data, size_t frames) override {
        size_t bytes = frames * format_.blockAlign();
        // The counter carries on between calls, so the stream is the same however it is split into
        // packets. Byte 250 is 250 and byte 251 is 0 again.
        for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(next_++ % 251);
    }

private:
    KsSampleFormat format_;
    uint64_t next_ = 0;
};

// Reads a little-endian number of up to four bytes; the caller makes sure they exist.
uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// Samples of a PCM WAV file as 32-bit values, frame after frame; empty when unreadable.
std::vector<int32_t> ReadWav(const std::string& path, uint32_t& channels) {
    // A file that cannot be opened reads as no bytes and fails the size test below.
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int32_t> samples;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return samples;
    }
    uint32_t bits = 0;
    channels = 0;
    // Chunks follow the 12-byte RIFF header, each with a 4-byte name and a 4-byte size.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = Le(bytes.data() + at + 4, 4);
        size_t body = at + 8;
        // A size larger than the file is cut to what is there, so a truncated recording still
        // yields its samples.
        size_t available = std::min<size_t>(size, bytes.size() - body);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && available >= 16) {
            channels = Le(bytes.data() + body + 2, 2);
            // A data chunk is used only after a format chunk has given channels and a supported
            // width; otherwise it is skipped like an unknown chunk.
            bits = Le(bytes.data() + body + 14, 2);
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && channels != 0 &&
                   (bits == 16 || bits == 24 || bits == 32)) {
            size_t frameBytes = size_t{channels} * bits / 8;
            // Whole frames only; leftover bytes at the end are dropped.
            for (size_t f = 0; f + frameBytes <= available; f += frameBytes) {
                for (uint32_t c = 0; c < channels; ++c) samples.push_back(GetSample(bytes.data() + body + f + c * bits / 8, bits));
            }
            return samples;
        }
        // Chunks are padded to an even length: a body at 100 with size 5 puts the next chunk at
        // 106.
        at = body + size + (size & 1);
        // Ends the walk if the sum wrapped around, which could otherwise loop forever.
        if (at < body) break;
    }
    return samples;
}

// Frames are handed out one for one at the pin's rate; the file's own rate is not read.
class WavSource : public KsSource {
public:
    WavSource(const std::string& path, const KsSampleFormat& format) : format_(format) {
        samples_ = ReadWav(path, fileChannels_);
        if (samples_.empty()) ReportDebugLine("ks source: cannot read " + path + "; capturing silence");
    }
    void Fill(uint8_t* data, size_t frames) override {
        uint32_t bytes = format_.containerBits / 8;
        // Zero means silence, and the tests on it keep the remainders below from dividing by zero.
        size_t fileFrames = fileChannels_ == 0 ? 0 : samples_.size() / fileChannels_;
        for (size_t f = 0; f < frames; ++f) {
            for (uint32_t c = 0; c < format_.channels; ++c, data += bytes) {
                // A pin with more channels than the file repeats them, so mono feeds every
                // channel; surplus file channels are not used.
                int32_t value = fileFrames == 0 ? 0 : samples_[position_ * fileChannels_ + c % fileChannels_];
                PutSample(data, value, format_.containerBits);
            }
            if (fileFrames != 0) position_ = (position_ + 1) % fileFrames;
        }
    }

private:
    KsSampleFormat format_;
    std::vector<int32_t> samples_;
    uint32_t fileChannels_ = 0;
    size_t position_ = 0;
};

// Hold this for every use of the map and of the strings in it.
std::mutex memoryLock;
std::map<std::string, std::string>& MemorySinks() {
    static std::map<std::string, std::string> sinks;
    return sinks;
}

class MemorySink : public KsSink {
public:
    MemorySink(const KsSampleFormat& format, std::string key) : format_(format), key_(std::move(key)) {
        std::lock_guard<std::mutex> hold(memoryLock);
        // Starting a sink clears its key, but destroying one does not, so a closed pin's output
        // can still be read.
        MemorySinks()[key_].clear();
    }
    void Take(const uint8_t* data, size_t frames) override {
        std::lock_guard<std::mutex> hold(memoryLock);
        std::string& bytes = MemorySinks()[key_];
        // Takes what fits and drops the rest: with 64 bytes of room, a 400-byte call stores 64.
        // The inner minimum keeps the unsigned subtraction from going below zero.
        size_t size = std::min(frames * format_.blockAlign(), kMemorySinkLimit - std::min(kMemorySinkLimit, bytes.size()));
        bytes.append(reinterpret_cast<const char*>(data), size);
    }

private:
    KsSampleFormat format_;
    std::string key_;
};

void PutLe(std::FILE* file, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(value >> (8 * i) & 0xFF), file);
}

// Files a sink began in this process, with their rate and block alignment.
std::map<std::string, uint64_t>& ContinuedFiles() {
    // The value is rate times 1000 plus block alignment, so 48000 Hz with 4-byte frames gives
    // 48000004. A different value makes the file start over.
    static std::map<std::string, uint64_t> files;
    return files;
}

class WavSink : public KsSink {
public:
    WavSink(const std::string& path, const KsSampleFormat& format) : format_(format) {
        // A directory that cannot be made shows up when the file fails to open, so this error is
        // not looked at.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        static std::mutex filesLock;
        std::lock_guard<std::mutex> hold(filesLock);
        // A pin made again in the same process (a stream restart) goes on with the file it began.
        if (ContinuedFiles().count(path) != 0 && ContinuedFiles()[path] == format.rate * 1000 + format.blockAlign()) {
            // This mode keeps the existing contents, where "wb" would empty the file.
            file_ = std::fopen(path.c_str(), "r+b");
            uint8_t size[4] = {};
            // Offset 40 holds the data size in the 44-byte header that WriteHeader lays out.
            if (file_ != nullptr && std::fseek(file_, 40, SEEK_SET) == 0 && std::fread(size, 1, 4, file_) == 4) {
                dataBytes_ = uint32_t{size[0]} | uint32_t{size[1]} << 8 | uint32_t{size[2]} << 16 | uint32_t{size[3]} << 24;
                std::fseek(file_, 0, SEEK_END);
                long end = std::ftell(file_);
                // The header is only believed as far as the file goes.
                if (end < 44) dataBytes_ = 0;
                else if (dataBytes_ > static_cast<uint64_t>(end - 44)) dataBytes_ = static_cast<uint32_t>(end - 44);
                // Leaves the file at the end of the recorded audio, where the next Take writes.
                std::fseek(file_, 44 + static_cast<long>(dataBytes_), SEEK_SET);
                return;
            }
            if (file_ != nullptr) std::fclose(file_);
        }
        ContinuedFiles()[path] = format.rate * 1000 + format.blockAlign();
        file_ = std::fopen(path.c_str(), "wb");
        // A null file_ turns Take and the destructor into no-ops, so the pin runs on without a
        // recording.
        if (file_ == nullptr) {
            ReportDebugLine("ks sink: cannot write " + path);
            return;
        }
        // Makes an empty but valid file and leaves the position at byte 44, where the audio
        // begins.
        WriteHeader();
    }
    ~WavSink() override {
        if (file_ == nullptr) return;
        WriteHeader();
        std::fclose(file_);
    }
    void Take(const uint8_t* data, size_t frames) override {
        if (file_ == nullptr) return;
        size_t bytes = frames * format_.blockAlign();
        // A call that would pass the limit is dropped whole, so the 32-bit sizes in the header
        // cannot overflow.
        if (dataBytes_ + bytes > 0xFFFFFF00u - 36) return;  // a RIFF file ends at 4 GiB
        std::fwrite(data, 1, bytes, file_);
        dataBytes_ += static_cast<uint32_t>(bytes);
        // Keep the header true so that a file read while the pin runs is whole.
        WriteHeader();
        // WriteHeader stops just past the header; without this seek the next call would overwrite
        // the start of the audio.
        std::fseek(file_, 0, SEEK_END);
    }

private:
    // Leaves the position at byte 44, so a caller that goes on writing audio must seek first.
    void WriteHeader() {
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite("RIFF", 1, 4, file_);
        // The RIFF size leaves out its own first 8 bytes: 1000 bytes of audio give 1036.
        PutLe(file_, 36 + dataBytes_, 4);
        std::fwrite("WAVEfmt ", 1, 8, file_);
        PutLe(file_, 16, 4);
        PutLe(file_, 1, 2);
        PutLe(file_, format_.channels, 2);
        PutLe(file_, format_.rate, 4);
        PutLe(file_, format_.rate * format_.blockAlign(), 4);
        PutLe(file_, format_.blockAlign(), 2);
        PutLe(file_, format_.containerBits, 2);
        std::fwrite("data", 1, 4, file_);
        PutLe(file_, dataBytes_, 4);
        std::fflush(file_);
    }

    KsSampleFormat format_;
    std::FILE* file_ = nullptr;
    uint32_t dataBytes_ = 0;
};

std::string MediaPath(const std::string& name) {
    std::filesystem::path path(name);
    if (path.is_absolute()) return name;
    return (std::filesystem::path(StateRoot()) / "ks" / path).string();
}

}  // namespace

std::unique_ptr<KsSource> MakeKsSource(const std::string& medium, const KsSampleFormat& format) {
    if (medium.rfind("tone:", 0) == 0) {
        double frequency = std::atof(medium.c_str() + 5);
        // Written as a negation so that NaN also ends as silence. At 48000 Hz, 24000 and above are
        // silent too, as half the rate is the limit.
        if (!(frequency > 0 && frequency < format.rate / 2.0)) frequency = 0;
        return std::make_unique<ToneSource>(frequency, format);
    }
    if (medium == "pattern") return std::make_unique<PatternSource>(format);
    if (medium.rfind("wav:", 0) == 0) return std::make_unique<WavSource>(MediaPath(medium.substr(4)), format);
    // An unrecognised medium captures silence rather than failing.
    return std::make_unique<ToneSource>(0, format);
}

std::unique_ptr<KsSink> MakeKsSink(const std::string& medium, const KsSampleFormat& format, const std::string& key) {
    if (medium.rfind("wav:", 0) == 0) return std::make_unique<WavSink>(MediaPath(medium.substr(4)), format);
    // Every medium without the "wav:" prefix is kept in memory.
    return std::make_unique<MemorySink>(format, key);
}

std::string KsMemorySinkBytes(const std::string& key) {
    std::lock_guard<std::mutex> hold(memoryLock);
    auto found = MemorySinks().find(key);
    // Returns a copy made under the lock, so the caller can read it while a sink goes on
    // appending. An unknown key gives an empty string.
    return found == MemorySinks().end() ? std::string() : found->second;
}

}  // namespace winplat
