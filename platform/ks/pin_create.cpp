// KsCreatePin: the format a caller asks for is checked against the pin's accept rule and ranges.
#include <json/value.h>

#include <algorithm>
#include <bitset>
#include <cstring>

#include "platform/ks/device_set.h"
#include "platform/ks/pin_instance.h"
#include "platform/ks/pin_stream.h"
#include "platform/win/trace.h"

namespace win {

const GUID KSPROPSETID_PinPreparation = {0x4E73C07F, 0x23CC, 0x4955, {0xA7, 0xEA, 0x3D, 0xA5, 0x02, 0x49, 0x62, 0x90}};

namespace {

constexpr DWORD kNoMatch = 1169;  // ERROR_NO_MATCH
constexpr DWORD kDeviceRemoved = 1617;

bool Listed(const std::vector<uint32_t>& list, uint32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The tags accepted when a pin's accept rule lists none of its own.
const std::vector<uint32_t> kPlainTags{WAVE_FORMAT_PCM, WAVE_FORMAT_EXTENSIBLE};

// The caller's format flattened for Judge and the trace. sampleSize is only traced; it has no say
// in whether the pin opens.
struct Asked {
    WORD tag = 0;
    uint32_t channels = 0, container = 0, validBits = 0, mask = 0, rate = 0, sampleSize = 0, blockAlign = 0,
             bytesPerSecond = 0;
};

// The fields of the format behind the connection record; false when it is too short or unknown.
bool ReadFormat(const KSPIN_CONNECT* connect, Asked& asked) {
    // The format must lie directly behind the connection record. No buffer length is passed in, so
    // its own FormatSize is the only statement of how much is there.
    KSDATARANGE head;
    std::memcpy(&head, connect + 1, sizeof head);
    if (head.FormatSize < sizeof(KSDATARANGE) + sizeof(WAVEFORMATEX) || head.FormatSize > 4096) return false;
    WAVEFORMATEX wave;
    const auto* at = reinterpret_cast<const uint8_t*>(connect + 1) + sizeof(KSDATARANGE);
    std::memcpy(&wave, at, sizeof wave);
    asked.tag = wave.wFormatTag;
    asked.channels = wave.nChannels;
    asked.container = wave.wBitsPerSample;
    // A plain format has no separate valid-bit count, so it equals the container and the mask
    // stays 0. The extensible branch replaces both.
    asked.validBits = wave.wBitsPerSample;
    asked.rate = wave.nSamplesPerSec;
    asked.sampleSize = head.SampleSize;
    asked.blockAlign = wave.nBlockAlign;
    asked.bytesPerSecond = wave.nAvgBytesPerSec;
    if (wave.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // The extensible form needs all 104 bytes and at least 22 extra bytes after the base wave
        // record; both sizes must agree before the longer record is read.
        if (head.FormatSize < sizeof(KSDATAFORMAT_WAVEFORMATEXTENSIBLE) || wave.cbSize < 22) return false;
        WAVEFORMATEXTENSIBLE extensible;
        std::memcpy(&extensible, at, sizeof extensible);
        asked.validBits = extensible.wValidBitsPerSample;
        asked.mask = extensible.dwChannelMask;
    }
    return true;
}

// Returns the first objection found, so the order of the checks decides which error a caller sees:
// device state and free instances, then access and interface, then the format's own arithmetic,
// then the accept rule and ranges.
DWORD Judge(const winplat::KsDeviceSet& set, const winplat::KsInterface& interface, const winplat::KsPin& pin, const KSPIN_CONNECT& connect,
            DWORD access, const Asked& asked) {
    const winplat::KsAcceptRule& rule = pin.stream.accept;
    if (winplat::KsInterfaceRemoved(set, interface.path)) return kDeviceRemoved;
    if (rule.error != 0) return rule.error;
    // With possible 1 and current 0, the first open passes (0 >= 1 is false) and a second is
    // refused while the first is counted as open.
    if (pin.current + winplat::KsOpenInstances(interface.path, connect.PinId) >= pin.possible) {
        return ERROR_NO_SYSTEM_RESOURCES;
    }
    // Data flowing out of the pin is capture and needs read access; other pins need write access.
    DWORD wanted = pin.dataflow == KSPIN_DATAFLOW_OUT ? FILE_READ_DATA : FILE_WRITE_DATA;
    if ((access & wanted) == 0) return ERROR_ACCESS_DENIED;
    if (std::find(pin.interfaces.begin(), pin.interfaces.end(), connect.Interface.Id) == pin.interfaces.end()) {
        return kNoMatch;
    }
    // The derived fields must agree: stereo in 24-bit containers needs blockAlign 2 * 24 / 8 = 6
    // and, at 44100, 264600 bytes per second. Containers can be 8, 16, 24 or 32 bits.
    if (asked.channels == 0 || asked.container % 8 != 0 || asked.container == 0 || asked.container > 32 ||
        asked.blockAlign != asked.channels * asked.container / 8 || asked.bytesPerSecond != asked.rate * asked.blockAlign) {
        return ERROR_INVALID_PARAMETER;
    }
    if (std::find(pin.stream.refuseRates.begin(), pin.stream.refuseRates.end(), asked.rate) != pin.stream.refuseRates.end()) {
        return kNoMatch;
    }
    if (!Listed(rule.tags ? *rule.tags : kPlainTags, asked.tag)) return kNoMatch;
    if (rule.containers && !Listed(*rule.containers, asked.container)) return kNoMatch;
    if (rule.validBits && !Listed(*rule.validBits, asked.validBits)) return kNoMatch;
    if (rule.channels && !Listed(*rule.channels, asked.channels)) return kNoMatch;
    if (rule.rates && !Listed(*rule.rates, asked.rate)) return kNoMatch;
    // A listed mask must match exactly. Without a list, 0 passes, and any other mask needs one bit
    // per channel: 0x3 suits stereo but not mono.
    if (rule.masks ? !Listed(*rule.masks, asked.mask)
                   : asked.mask != 0 && std::bitset<32>(asked.mask).count() != asked.channels) {
        return kNoMatch;
    }
    if (asked.validBits > asked.container) return kNoMatch;
    // One PCM range must satisfy all three fields by itself; fitting the bits of one and the rate
    // of another is not enough. A field listed in the accept rule was settled above and overrides
    // the range's limits, yet a pin without any PCM range still matches nothing.
    for (const winplat::KsRange& range : pin.ranges) {
        bool channelsFit = rule.channels || range.channels == 0xFFFFFFFFu || asked.channels <= range.channels;
        bool bitsFit = rule.validBits || (asked.validBits >= range.minBits && asked.validBits <= range.maxBits);
        bool rateFits = rule.rates || (asked.rate >= range.minRate && asked.rate <= range.maxRate);
        if (range.pcm && channelsFit && bitsFit && rateFits) return ERROR_SUCCESS;
    }
    return kNoMatch;
}

}  // namespace

// Returns the error code itself, not a BOOL. The checks run in a fixed order: the filter handle,
// the pointers and format, the pin id, then Judge; an instance is opened only if all pass.
DWORD KsCreatePin(HANDLE filter, const KSPIN_CONNECT* connect, DWORD desiredAccess, HANDLE* pin) {
    Json::Value event;
    event["call"] = "KsCreatePin";
    // Set before any check so that a failed call leaves an invalid handle in the caller's
    // variable.
    if (pin != nullptr) *pin = INVALID_HANDLE_VALUE;
    std::shared_ptr<const winplat::KsDeviceSet> set;
    // `set` keeps the description alive for the rest of the call, even if the filter handle is
    // closed meanwhile.
    const winplat::KsInterface* interface = winplat::KsFilterInterface(filter, &set);
    DWORD result = ERROR_SUCCESS;
    Asked asked;
    if (interface == nullptr) {
        result = ERROR_INVALID_HANDLE;
    } else if (connect == nullptr || pin == nullptr || !ReadFormat(connect, asked)) {
        result = ERROR_INVALID_PARAMETER;
    } else if (connect->PinId >= interface->pins.size()) {
        result = ERROR_NOT_FOUND;
    } else {
        event["pin"] = connect->PinId;
        event["tag"] = asked.tag;
        event["channels"] = asked.channels;
        event["container"] = asked.container;
        event["validBits"] = asked.validBits;
        event["mask"] = asked.mask;
        event["rate"] = asked.rate;
        event["sampleSize"] = asked.sampleSize;
        event["interface"] = connect->Interface.Id;
        event["access"] = desiredAccess;
        const winplat::KsPin& described = interface->pins[connect->PinId];
        result = Judge(*set, *interface, described, *connect, desiredAccess, asked);
        if (result == ERROR_SUCCESS) {
            // The instance gets the container width, not the valid bits, since that determines the
            // bytes per sample. Interface id 1 is looped streaming, which the last argument passes
            // on.
            winplat::KsSampleFormat format{asked.rate, asked.channels, asked.container};
            *pin = winplat::OpenKsPinInstance(set, *interface, connect->PinId, format, connect->Interface.Id == 1);
        }
    }
    // Failures are traced as well, but the format fields appear only once the pin id has proved
    // valid.
    event["result"] = result;
    winplat::TraceEvent("ks", std::move(event));
    return result;
}

}  // namespace win
