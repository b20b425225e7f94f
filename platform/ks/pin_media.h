// Where a simulated pin's audio comes from (capture) or goes to (render).
#ifndef PLATFORM_KS_PIN_MEDIA_H
#define PLATFORM_KS_PIN_MEDIA_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace winplat {

struct KsSampleFormat {
    uint32_t rate = 48000;
    uint32_t channels = 2;
    uint32_t containerBits = 16;
    uint32_t blockAlign() const { return channels * containerBits / 8; }
};

// Fills whole frames of capture data in the pin's format.
class KsSource {
public:
    virtual ~KsSource() = default;
    virtual void Fill(uint8_t* data, size_t frames) = 0;
};

// Takes whole frames of render data in the pin's format.
class KsSink {
public:
    virtual ~KsSink() = default;
    virtual void Take(const uint8_t* data, size_t frames) = 0;
};

// "tone:F" (a sine at half scale on every channel), "pattern" (byte k of the stream is k mod 251)
// or "wav:FILE" (looped; a file that cannot be read gives silence and a debug line).
std::unique_ptr<KsSource> MakeKsSource(const std::string& medium, const KsSampleFormat& format);
// "memory" (kept for KsRenderedBytes under `key`) or "wav:FILE"; relative files go under <root>/ks/.
std::unique_ptr<KsSink> MakeKsSink(const std::string& medium, const KsSampleFormat& format, const std::string& key);
// What the most recent memory sink under `key` received.
std::string KsMemorySinkBytes(const std::string& key);

}  // namespace winplat

#endif
