/*
 * Produces the wave formats to offer a pin and the channel mask that goes with them.
 * FormatAttempts lists combinations of record type and flags in the order to try them, and
 * BuildFormat turns one of these, with the pin's facts, into a complete format record. The flags
 * are the link between the two: a flag added to the list has an effect only if BuildFormat reads
 * it.
 */
#include "dravik/pin_formats.h"

#include <algorithm>

namespace dravik {

// For 24 bits with maskFirst the extensible attempts have flags 1, 0, 9, 8, 3, 2, followed by
// plain ones with 0, 8, 2. Pins of up to 16 bits skip the forced 16-bit entries, since their
// container is 16 already.
std::vector<FormatAttempt> FormatAttempts(uint32_t largestBits, bool maskFirst) {
    uint32_t m = maskFirst ? kAttemptMask : 0;
    uint32_t toggled = m ^ kAttemptMask;
    std::vector<FormatAttempt> attempts = {{true, m}, {true, toggled}, {true, m | kAttempt24BitContainer},
                                           {true, toggled | kAttempt24BitContainer}};
    if (largestBits > 16) {
        attempts.push_back({true, m | kAttemptForce16});
        attempts.push_back({true, toggled | kAttemptForce16});
    }
    attempts.push_back({false, 0});
    attempts.push_back({false, kAttempt24BitContainer});
    if (largestBits > 16) attempts.push_back({false, kAttemptForce16});
    return attempts;
}

// Shifting a 32-bit value by 32 or more is undefined, hence the separate case. Two channels give
// 3, six give 63.
uint32_t ChannelMask(uint32_t channels) { return channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1; }

win::KSDATAFORMAT_WAVEFORMATEXTENSIBLE BuildFormat(const FormatFacts& facts, const FormatAttempt& attempt,
                                                   uint32_t mask) {
    win::KSDATAFORMAT_WAVEFORMATEXTENSIBLE format{};
    // The 64-byte data format header is followed by 40 bytes of WAVEFORMATEXTENSIBLE or 18 of
    // WAVEFORMATEX.
    format.DataFormat.FormatSize = attempt.extensible ? 104 : 82;
    format.DataFormat.MajorFormat = win::KSDATAFORMAT_TYPE_AUDIO;
    format.DataFormat.SubFormat = facts.subFormat;
    format.DataFormat.Specifier = win::KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    uint32_t container = facts.largestBits > 16 && !facts.force16 && (attempt.flags & kAttemptForce16) == 0 ? 32 : 16;
    // The 24-bit flag only narrows a 32-bit container, so forcing 16 bits takes precedence over
    // it.
    if (container == 32 && (attempt.flags & kAttempt24BitContainer) != 0) container = 24;
    auto channels = static_cast<win::WORD>(std::min<uint32_t>(facts.channels, 0xFFFF));
    win::WAVEFORMATEXTENSIBLE& wave = format.WaveFormatExt;
    wave.Format.wFormatTag = attempt.extensible ? win::WAVE_FORMAT_EXTENSIBLE : win::WAVE_FORMAT_PCM;
    wave.Format.nChannels = channels;
    wave.Format.nSamplesPerSec = facts.rate;
    wave.Format.wBitsPerSample = static_cast<win::WORD>(container);
    // Stereo in 24-bit containers gives 3 * 2 = 6 bytes per frame, and 288000 bytes per second at
    // 48000 Hz.
    wave.Format.nBlockAlign = static_cast<win::WORD>(container / 8 * channels);
    wave.Format.nAvgBytesPerSec = facts.rate * wave.Format.nBlockAlign;
    if (attempt.extensible) {
        // The 22 bytes that the extensible record adds after WAVEFORMATEX. Plain formats keep the
        // 0 from the initialisation.
        wave.Format.cbSize = 22;
        // Valid bits may not exceed the container: a 32-bit pin in a 24-bit container reports 24.
        wave.wValidBitsPerSample = static_cast<win::WORD>(std::min(facts.largestBits, container));
        wave.dwChannelMask = (attempt.flags & kAttemptMask) != 0 ? mask : 0;
        wave.SubFormat = facts.subFormat;
    }
    return format;
}

}  // namespace dravik
