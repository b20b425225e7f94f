/*
 * Opens simulated audio filters by device path and answers property requests on them from the
 * described device set. CreateFileA finds the interface and stores a Filter behind a handle;
 * DeviceIoControl looks that Filter up, builds an Answer through PinAnswer or TopologyAnswer, then
 * applies the size rules and copies the bytes out. The Filter shares ownership of its device set,
 * so a handle keeps the description it was opened with even if the environment later selects
 * another. Calls on handles that are not filters are offered to the pin code first. Configured
 * faults are applied while the answer is built, before its size is measured.
 */
#include <json/value.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "platform/ks/call_trace.h"
#include "platform/ks/device_set.h"
#include "platform/ks/ks.h"
#include "platform/ks/pin_stream.h"
#include "platform/win/last_error.h"
#include "platform/win/sync_objects.h"
#include "platform/win/utf.h"

namespace win {
namespace {

// What a filter handle stands for. `interface` points into `*set`, so the shared pointer must live
// as long as the raw one; copying the pointer out without the set would leave it dangling once the
// handle is gone.
struct Filter {
    std::shared_ptr<const winplat::KsDeviceSet> set;
    const winplat::KsInterface* interface;
};

// Its address, not its value, is the type tag for handles. Lookups must pass the same address used
// at insertion, because the result is cast to Filter without a further check.
const char kFilterKind = 0;

using Bytes = std::vector<uint8_t>;

// Copies the object representation, padding included, so T must be a plain record whose memory
// layout is the layout the caller expects to receive.
template <typename T>
void Append(Bytes& bytes, const T& value) {
    const auto* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// A list answer: {size, count} and the items.
Bytes MultipleItem(const Bytes& items, size_t count) {
    Bytes bytes;
    // Size counts the 8-byte header too: two 88-byte audio ranges give 8 + 176 = 184 with Count 2.
    // An empty list is still a valid 8-byte answer with Count 0.
    Append(bytes, KSMULTIPLE_ITEM{static_cast<DWORD>(sizeof(KSMULTIPLE_ITEM) + items.size()), static_cast<DWORD>(count)});
    bytes.insert(bytes.end(), items.begin(), items.end());
    return bytes;
}

Bytes Dword(DWORD value) {
    Bytes bytes;
    Append(bytes, value);
    return bytes;
}

// Value-initialised, so the flags, sample size and padding reach the caller as zeros. The record
// is 88 bytes, already a multiple of 8, so ranges can be appended back to back without filler.
KSDATARANGE_AUDIO AudioRange(const winplat::KsRange& range) {
    KSDATARANGE_AUDIO audio{};
    audio.DataRange.FormatSize = sizeof(KSDATARANGE_AUDIO);
    audio.DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    // A non-PCM range is still listed to the caller, but Intersect passes over it.
    if (range.pcm) audio.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    audio.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    audio.MaximumChannels = range.channels;
    audio.MinimumBitsPerSample = range.minBits;
    audio.MaximumBitsPerSample = range.maxBits;
    audio.MinimumSampleFrequency = range.minRate;
    audio.MaximumSampleFrequency = range.maxRate;
    return audio;
}

// The format a pin offers for the asked range: the first PCM range that overlaps it.
bool Intersect(const winplat::KsPin& pin, const KSDATARANGE_AUDIO& asked, Bytes& answer) {
    if (!pin.stream.accept.intersects) return false;
    // Applies when both ends of the asked range are exactly 44100; a wider request that merely
    // contains 44100 goes on to the ranges.
    if (pin.refuses44100Test && asked.MinimumSampleFrequency == 44100 && asked.MaximumSampleFrequency == 44100) {
        return false;
    }
    for (const winplat::KsRange& range : pin.ranges) {
        // Bounds are inclusive, so touching at one value counts as overlap. Channels do not decide
        // the match; they are only limited below.
        if (!range.pcm || asked.MaximumSampleFrequency < range.minRate || asked.MinimumSampleFrequency > range.maxRate ||
            asked.MaximumBitsPerSample < range.minBits || asked.MinimumBitsPerSample > range.maxBits) {
            continue;
        }
        KSDATAFORMAT_WAVEFORMATEXTENSIBLE format{};
        format.DataFormat.FormatSize = sizeof(format);
        format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
        format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
        WAVEFORMATEXTENSIBLE& wave = format.WaveFormatExt;
        // A range without a channel limit offers at most stereo. The 0xFFFF bound in the next step
        // keeps the narrowing to WORD exact.
        uint32_t maxChannels = range.channels == 0xFFFFFFFFu ? 2 : range.channels;
        WORD channels = static_cast<WORD>(std::min<uint32_t>({asked.MaximumChannels, maxChannels, 0xFFFF}));
        WORD bits = static_cast<WORD>(std::min<uint32_t>(asked.MaximumBitsPerSample, range.maxBits));
        // Rounds up to whole bytes: 20 valid bits give 27 / 8 = 3 bytes, a 24-bit container.
        // wBitsPerSample carries the container and wValidBitsPerSample the 20.
        WORD container = static_cast<WORD>((bits + 7) / 8 * 8);
        wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        wave.Format.nChannels = channels;
        // Takes the highest rate both sides allow: asking up to 96000 of a 44100-48000 range
        // yields 48000. With stereo in 24-bit containers the block is 2 * 24 / 8 = 6 bytes, hence
        // 288000 bytes per second.
        wave.Format.nSamplesPerSec = std::clamp(asked.MaximumSampleFrequency, range.minRate, range.maxRate);
        wave.Format.nBlockAlign = static_cast<WORD>(channels * container / 8);
        wave.Format.nAvgBytesPerSec = wave.Format.nSamplesPerSec * wave.Format.nBlockAlign;
        wave.Format.wBitsPerSample = container;
        wave.Format.cbSize = 22;
        wave.wValidBitsPerSample = bits;
        wave.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        Append(answer, format);
        return true;
    }
    return false;
}

// A property result before the caller's buffer is considered. Bytes matter only when error is
// ERROR_SUCCESS; DeviceIoControl turns any other value into a failed call.
struct Answer {
    DWORD error = ERROR_SUCCESS;
    Bytes bytes;
    const char* name = "";  // the fault key
};

// Bent answers for tests of the caller's bounds: a list claiming another count, a cut answer.
void Bend(Answer& answer, const winplat::KsFaults& faults) {
    auto claimed = faults.count.find(answer.name);
    // The size check keeps the overwrite inside the buffer. Size and the items stay as they were,
    // so the header then disagrees with its contents.
    if (claimed != faults.count.end() && answer.bytes.size() >= sizeof(KSMULTIPLE_ITEM)) {
        std::memcpy(answer.bytes.data() + offsetof(KSMULTIPLE_ITEM, Count), &claimed->second, sizeof(DWORD));
    }
    // Cutting comes after the count is replaced and never lengthens an answer. DeviceIoControl
    // reports the shortened length as the full size, so the caller sees a short success rather
    // than ERROR_MORE_DATA.
    auto cut = faults.cut.find(answer.name);
    if (cut != faults.cut.end() && answer.bytes.size() > cut->second) answer.bytes.resize(cut->second);
}

// Answers one pin property. The request is checked in stages: the pin count needs no pin id, the
// other properties need a full KSP_PIN with a known id, and the intersection needs a range behind
// that.
Answer PinAnswer(const winplat::KsInterface& interface, DWORD id, const void* in, DWORD inSize) {
    Answer answer;
    // Belongs to the filter as a whole, so a bare 24-byte KSPROPERTY is enough and the check for a
    // pin id must come later.
    if (id == KSPROPERTY_PIN_CTYPES) {
        answer.name = "pinTypes";
        answer.bytes = Dword(static_cast<DWORD>(interface.pins.size()));
        auto claimed = interface.faults.count.find("pinTypes");
        // This answer is a lone DWORD, too short for Bend to patch, so the claimed count replaces
        // it here, taken from the interface's faults rather than a pin's.
        if (claimed != interface.faults.count.end()) answer.bytes = Dword(claimed->second);
        return answer;
    }
    if (inSize < sizeof(KSP_PIN)) {
        answer.error = ERROR_INVALID_PARAMETER;
        return answer;
    }
    KSP_PIN request;
    std::memcpy(&request, in, sizeof(request));
    // Valid ids run from 0 to the pin count minus one; the index below relies on this check.
    if (request.PinId >= interface.pins.size()) {
        answer.error = ERROR_NOT_FOUND;
        return answer;
    }
    const winplat::KsPin& pin = interface.pins[request.PinId];
    switch (id) {
        case KSPROPERTY_PIN_CINSTANCES:
        case KSPROPERTY_PIN_GLOBALCINSTANCES:
            answer.name = "instances";
            // Adds the instances opened through this simulation to the described number. Judge in
            // pin_create.cpp compares the same sum with `possible`, so the two must change
            // together.
            Append(answer.bytes, KSPIN_CINSTANCES{pin.possible, pin.current + winplat::KsOpenInstances(interface.path, request.PinId)});
            break;
        case KSPROPERTY_PIN_COMMUNICATION:
            answer.name = "communication";
            answer.bytes = Dword(pin.communication);
            break;
        case KSPROPERTY_PIN_DATAFLOW:
            answer.name = "dataflow";
            answer.bytes = Dword(pin.dataflow);
            break;
        case KSPROPERTY_PIN_NAME: {
            answer.name = "name";
            if (!pin.name) {
                answer.error = ERROR_NOT_FOUND;
                break;
            }
            std::u16string wide = winplat::Utf16FromUtf8(*pin.name);
            const auto* raw = reinterpret_cast<const uint8_t*>(wide.c_str());
            // The length includes the terminating zero: a four-letter name takes (4 + 1) * 2 = 10
            // bytes.
            answer.bytes.assign(raw, raw + (wide.size() + 1) * sizeof(char16_t));
            break;
        }
        case KSPROPERTY_PIN_INTERFACES: {
            answer.name = "interfaces";
            Bytes items;
            for (uint32_t interfaceId : pin.interfaces) Append(items, KSIDENTIFIER{KSINTERFACESETID_Standard, interfaceId, 0});
            answer.bytes = MultipleItem(items, pin.interfaces.size());
            break;
        }
        case KSPROPERTY_PIN_MEDIUMS: {
            answer.name = "mediums";
            Bytes items;
            for (const std::string& medium : pin.mediums) {
                // Any text other than "standard" is handed to ParseGuidText as the medium's set.
                GUID set{};
                if (medium == "standard") set = KSMEDIUMSETID_Standard;
                else winplat::ParseGuidText(medium, &set);
                Append(items, KSIDENTIFIER{set, 0, 0});
            }
            answer.bytes = MultipleItem(items, pin.mediums.size());
            break;
        }
        case KSPROPERTY_PIN_DATARANGES: {
            answer.name = "ranges";
            Bytes items;
            for (const winplat::KsRange& range : pin.ranges) Append(items, AudioRange(range));
            answer.bytes = MultipleItem(items, pin.ranges.size());
            break;
        }
        case KSPROPERTY_PIN_DATAINTERSECTION: {
            answer.name = "intersection";
            KSDATARANGE_AUDIO asked;
            // Needs 32 + 8 + 88 = 128 bytes: the pin request, a list header and one audio range.
            // The header's fields are not read, and only the first range behind it is considered.
            if (inSize < sizeof(KSP_PIN) + sizeof(KSMULTIPLE_ITEM) + sizeof(asked)) {
                answer.error = ERROR_INVALID_PARAMETER;
                break;
            }
            std::memcpy(&asked, static_cast<const uint8_t*>(in) + sizeof(KSP_PIN) + sizeof(KSMULTIPLE_ITEM), sizeof(asked));
            if (!Intersect(pin, asked, answer.bytes)) answer.error = ERROR_NO_MATCH;
            break;
        }
        default: answer.error = ERROR_NOT_FOUND;
    }
    Bend(answer, pin.faults);
    return answer;
}

// Node types belong to the interface, so its own faults bend this list. No input beyond the
// property header is needed.
Answer TopologyAnswer(const winplat::KsInterface& interface, DWORD id) {
    Answer answer;
    if (id != KSPROPERTY_TOPOLOGY_NODES) {
        answer.error = ERROR_NOT_FOUND;
        return answer;
    }
    answer.name = "nodes";
    Bytes items;
    for (const GUID& node : interface.topology) Append(items, node);
    answer.bytes = MultipleItem(items, interface.topology.size());
    Bend(answer, interface.faults);
    return answer;
}

// Short names for the trace. A name here does not mean the set is answered: on a filter
// DeviceIoControl serves only Pin and Topology. Null makes the caller trace the GUID text instead.
const char* SetName(const GUID& set) {
    if (set == KSPROPSETID_Pin) return "Pin";
    if (set == KSPROPSETID_Topology) return "Topology";
    if (set == KSPROPSETID_Connection) return "Connection";
    if (set == KSPROPSETID_Audio) return "Audio";
    if (set == KSPROPSETID_RtAudio) return "RtAudio";
    return nullptr;
}

}  // namespace

// Opens a filter on the set current at the moment of the call. The first interface with a matching
// path decides the outcome, even when it refuses to open. Each way out passes the event to KsFail
// or KsDone.
HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD disposition, DWORD flags, HANDLE) {
    Json::Value event = winplat::KsCall("CreateFileA");
    event["path"] = path != nullptr ? path : "";
    event["access"] = access;
    event["flags"] = flags;
    if (path == nullptr || disposition != OPEN_EXISTING) {
        winplat::KsFail(std::move(event), ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto set = winplat::CurrentKsDeviceSet();
    for (const winplat::KsDevice& device : set->devices) {
        for (const winplat::KsInterface& interface : device.interfaces) {
            // Paths are compared without regard to ASCII case, as Windows callers may vary it.
            if (strcasecmp(interface.path.c_str(), path) != 0) continue;
            if (interface.openFails || interface.removed) {
                winplat::KsFail(std::move(event), ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            // The Filter takes its own reference to the set before the local one goes away, which
            // keeps `&interface` valid for the handle's lifetime.
            auto filter = std::make_shared<Filter>(Filter{set, &interface});
            HANDLE handle = winplat::InsertObjectHandle(filter, &kFilterKind);
            event["handle"] = static_cast<Json::UInt64>(reinterpret_cast<uintptr_t>(handle));
            winplat::KsDone(std::move(event), TRUE);
            return handle;
        }
    }
    winplat::KsFail(std::move(event), ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     OVERLAPPED* overlapped) {
    Json::Value event = winplat::KsCall("DeviceIoControl");
    event["code"] = code;
    event["handle"] = static_cast<Json::UInt64>(reinterpret_cast<uintptr_t>(device));
    // Cleared first so that early failures report 0 bytes; only an answer that was actually built
    // sets it again.
    if (returned != nullptr) *returned = 0;
    auto filter = std::static_pointer_cast<Filter>(winplat::ObjectForHandle(device, &kFilterKind));
    BOOL pinResult = FALSE;
    // A handle that is no filter may be a pin. When the pin code accepts it, its result is final
    // and the event begun here is not passed on; otherwise the handle is invalid.
    if (!filter && winplat::KsPinIoControl(device, code, in, inSize, out, outSize, returned, overlapped, &pinResult)) {
        return pinResult;
    }
    if (!filter) return winplat::KsFail(std::move(event), ERROR_INVALID_HANDLE);
    if (code != IOCTL_KS_PROPERTY) return winplat::KsFail(std::move(event), ERROR_NOT_SUPPORTED);
    // A null output buffer is allowed only with size 0, the form that asks for the needed size.
    if (in == nullptr || inSize < sizeof(KSPROPERTY) || (out == nullptr && outSize != 0)) {
        return winplat::KsFail(std::move(event), ERROR_INVALID_PARAMETER);
    }
    KSPROPERTY property;
    std::memcpy(&property, in, sizeof(property));
    const char* setName = SetName(property.Set);
    event["set"] = setName != nullptr ? setName : winplat::GuidText(property.Set);
    event["id"] = property.Id;
    if (inSize >= sizeof(KSP_PIN) && property.Set == KSPROPSETID_Pin) {
        event["pin"] = static_cast<const KSP_PIN*>(in)->PinId;
    }
    Answer answer;
    // Flags must equal the GET value exactly; a SET, or GET combined with other bits, is refused.
    if (property.Flags != KSPROPERTY_TYPE_GET) answer.error = ERROR_NOT_FOUND;
    else if (property.Set == KSPROPSETID_Pin) answer = PinAnswer(*filter->interface, property.Id, in, inSize);
    else if (property.Set == KSPROPSETID_Topology) answer = TopologyAnswer(*filter->interface, property.Id);
    else answer.error = ERROR_SET_NOT_FOUND;
    if (answer.error != ERROR_SUCCESS) return winplat::KsFail(std::move(event), answer.error);
    DWORD size = static_cast<DWORD>(answer.bytes.size());
    // Set before the buffer check, so that ERROR_MORE_DATA still tells the size. For a 4-byte
    // answer, outSize 0 succeeds with 4, outSize 2 fails with 4, and outSize 4 copies.
    if (returned != nullptr) *returned = size;
    event["bytes"] = size;
    if (outSize != 0 && outSize < size) return winplat::KsFail(std::move(event), ERROR_MORE_DATA);
    if (outSize != 0) std::memcpy(out, answer.bytes.data(), size);
    if (overlapped != nullptr) {
        overlapped->Internal = 0;
        overlapped->InternalHigh = size;
        // Completed at once, yet signalled like a request that was pending.
        if (overlapped->hEvent != nullptr) SetEvent(overlapped->hEvent);
    }
    return winplat::KsDone(std::move(event), TRUE);
}

}  // namespace win

namespace winplat {

// Lets pin creation reach a filter's description. The result points into `*set`, so the caller
// must hold that reference while using it. For a handle that is not a filter it returns null and
// leaves `*set` untouched.
const KsInterface* KsFilterInterface(win::HANDLE filter, std::shared_ptr<const KsDeviceSet>* set) {
    auto found = std::static_pointer_cast<win::Filter>(ObjectForHandle(filter, &win::kFilterKind));
    if (!found) return nullptr;
    *set = found->set;
    return found->interface;
}

}  // namespace winplat
