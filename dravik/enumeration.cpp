/*
 * Builds the tree of kernel-streaming audio devices, their interfaces and their pins inside the
 * node arena. EnumerateKsDevices empties the arena, then walks the setup API's device set and
 * descends one level at a time. At each level a node is allocated, examined, and then either
 * appended to its parent's list or given back by returning the arena to the mark taken before it.
 * One Walk is passed down through all levels and carries the device set and the flag that ends the
 * loops when the arena runs out. Defaults come first, quirks next and saved settings last.
 */
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dravik/device_tree.h"
#include "dravik/pin_properties.h"
#include "dravik/process_state.h"
#include "dravik/quirks.h"
#include "dravik/settings.h"
#include "platform/win/last_error.h"
#include "platform/win/sync_objects.h"
#include "platform/win/utf.h"

namespace dravik {
namespace {

// Answers larger than this are not read; no device list comes near it.
constexpr uint32_t kMaxAnswerBytes = 64 * 1024;
// Pin types examined per filter: as many as the open-pin list could ever hold.
constexpr uint32_t kMaxPinTypes = kMaxOpenPins;
constexpr size_t kFriendlyNameBytes = 264;

// Value-initialises the node in arena memory, so unset fields hold their defaults. No destructor
// is run when the arena is reset or given back, so a node type must not own anything that needs
// one.
template <typename Node>
Node* NewNode(NodeArena& arena, uint32_t level) {
    void* memory = arena.Allocate(sizeof(Node));
    if (memory == nullptr) return nullptr;
    Node* node = new (memory) Node{};
    node->level = level;
    return node;
}

// Links a node at the end of a sibling list. The head is usually the parent's child field, while
// the tail is a local of the calling loop. The node's next pointer is not written here, so it must
// already be null.
template <typename Node>
void Append(NodeHeader*& first, NodeHeader*& last, Node* node) {
    node->prev = last;
    if (last != nullptr) last->next = node;
    else first = node;
    last = node;
}

struct Walk {
    NodeArena& arena;
    win::HDEVINFO set;
    int quirkStartRow;
    bool realtimeAliases;
    // Set when an arena allocation fails and not cleared again during the walk. The loops stop on
    // it, but nodes already kept stay in the tree, so a full arena gives a shorter list and not an
    // empty one.
    bool full = false;
};

// A device text into the arena, cut to 259 characters.
char* ReadDeviceText(Walk& walk, win::SP_DEVINFO_DATA* info, win::DWORD property) {
    // The API is told the buffer is one byte smaller than it is. The last byte therefore stays
    // zero and ends the text even if the registry data has no terminator.
    std::vector<char> buffer(kNameBytes);
    win::DWORD required = 0;
    auto read = [&] {
        return win::SetupDiGetDeviceRegistryPropertyA(walk.set, info, property, nullptr,
                                                      reinterpret_cast<win::BYTE*>(buffer.data()),
                                                      static_cast<win::DWORD>(buffer.size() - 1), &required);
    };
    if (!read()) {
        // Only a buffer that was too small is worth a second try; other errors, or an answer above
        // the limit, count as no text.
        if (win::GetLastError() != win::ERROR_INSUFFICIENT_BUFFER || required > kMaxAnswerBytes) return nullptr;
        buffer.assign(required + 1, 0);
        if (!read()) return nullptr;
    }
    char* text = walk.arena.CopyText(buffer.data(), kNameBytes - 1);
    // A null result alone can also mean that the property is missing, so running out of memory is
    // recorded separately.
    if (text == nullptr) walk.full = true;
    return text;
}

// A variable-size answer: asked for its size first, then read; empty on failure.
std::vector<uint8_t> ReadAnswer(win::HANDLE filter, const void* request, uint32_t requestSize) {
    // Without a buffer PropertyRequest yields the size needed, and zero is treated as failure.
    uint32_t size = PropertyRequest(filter, request, requestSize, nullptr, 0);
    if (size == 0 || size > kMaxAnswerBytes) return {};
    std::vector<uint8_t> answer(size);
    // The second call may deliver fewer bytes than the first announced. Cutting the vector to that
    // count keeps the later bounds checks tied to data that was really received.
    answer.resize(PropertyRequest(filter, request, requestSize, answer.data(), size));
    return answer;
}

std::vector<uint8_t> ReadPinAnswer(win::HANDLE filter, uint32_t pinId, uint32_t propertyId) {
    win::KSP_PIN request{{win::KSPROPSETID_Pin, propertyId, win::KSPROPERTY_TYPE_GET}, pinId, 0};
    return ReadAnswer(filter, &request, sizeof request);
}

// The items of a list answer that its bytes really hold.
uint32_t ItemCount(const std::vector<uint8_t>& answer, size_t itemSize) {
    if (answer.size() < sizeof(win::KSMULTIPLE_ITEM)) return 0;
    win::KSMULTIPLE_ITEM header;
    std::memcpy(&header, answer.data(), sizeof header);
    // The count in the header is not taken at its word. With an 8-byte header and 24-byte
    // identifiers, a 60-byte answer holds (60 - 8) / 24 = 2 items, even if the header says 5.
    size_t fits = (answer.size() - sizeof header) / itemSize;
    return static_cast<uint32_t>(header.Count < fits ? header.Count : fits);
}

// Copies the item out because the byte vector promises no alignment for it. There is no bounds
// check, so the index must be below what ItemCount returned for the same item size.
template <typename Item>
Item ItemAt(const std::vector<uint8_t>& answer, uint32_t index) {
    Item item;
    std::memcpy(&item, answer.data() + sizeof(win::KSMULTIPLE_ITEM) + index * sizeof(Item), sizeof item);
    return item;
}

// With anyId set, one entry of the set is enough, whatever its Id. An empty or failed answer lists
// nothing and gives false.
bool ListsIdentifier(const std::vector<uint8_t>& answer, const win::GUID& set, uint32_t id, bool anyId) {
    uint32_t count = ItemCount(answer, sizeof(win::KSIDENTIFIER));
    for (uint32_t i = 0; i < count; ++i) {
        auto item = ItemAt<win::KSIDENTIFIER>(answer, i);
        if (item.Set == set && (anyId || item.Id == id)) return true;
    }
    return false;
}

// Combines the node types found into one bit mask. Zero covers both a failed request and a filter
// with none of these nodes; ExaminePins then looks at no pins, and the interface is dropped for
// having no children.
uint32_t ReadTopology(win::HANDLE filter) {
    static const win::GUID kOtherNodes[] = {
        {0xDFF21FE5, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}},
        {0xD1B9CC2A, 0xF519, 0x417F, {0x91, 0xC9, 0x55, 0xFA, 0x65, 0x48, 0x10, 0x01}},
    };
    win::KSPROPERTY request{win::KSPROPSETID_Topology, win::KSPROPERTY_TOPOLOGY_NODES, win::KSPROPERTY_TYPE_GET};
    std::vector<uint8_t> answer = ReadAnswer(filter, &request, sizeof request);
    uint32_t bits = 0;
    uint32_t count = ItemCount(answer, sizeof(win::GUID));
    for (uint32_t i = 0; i < count; ++i) {
        auto node = ItemAt<win::GUID>(answer, i);
        if (node == win::KSNODETYPE_ADC) bits |= kTopologyAdc;
        if (node == win::KSNODETYPE_DAC) bits |= kTopologyDac;
        if (node == kOtherNodes[0] || node == kOtherNodes[1]) bits |= kTopologyOther;
    }
    return bits;
}

void ReadPinName(Walk& walk, PinNode* pin, win::HANDLE filter) {
    std::vector<uint8_t> answer = ReadPinAnswer(filter, pin->pinId, win::KSPROPERTY_PIN_NAME);
    // Whole UTF-16 units only: an answer of 7 bytes gives 3 units and the odd byte is ignored.
    std::u16string units(answer.size() / 2, u'\0');
    if (!units.empty()) std::memcpy(&units[0], answer.data(), units.size() * 2);
    if (units.empty()) return;
    // The answer normally includes its terminator, so the text is cut at the first zero unit;
    // without one the whole answer is the name.
    size_t end = units.find(u'\0');
    units.resize(end == std::u16string::npos ? units.size() : end);
    std::string name = winplat::Utf8FromUtf16(units);
    pin->name = walk.arena.CopyText(name.c_str(), kNameBytes - 1);
    if (pin->name == nullptr) walk.full = true;
}

// The pin's widest range: first PCM ranges of at least 16 bits, then sub-format-less ones above 16.
void ReadRanges(PinNode* pin, win::HANDLE filter) {
    std::vector<uint8_t> answer = ReadPinAnswer(filter, pin->pinId, win::KSPROPERTY_PIN_DATARANGES);
    // Stays at the maximum until a range is accepted. A pin that matches no range also keeps zero
    // channels, and ExaminePin drops it for that.
    pin->lowRate = 0xFFFFFFFFu;
    if (answer.size() < sizeof(win::KSMULTIPLE_ITEM)) return;
    win::KSMULTIPLE_ITEM header;
    std::memcpy(&header, answer.data(), sizeof header);
    const win::GUID none{};
    // The best range of the first pass remains the one to beat in the second. After a PCM range of
    // 2 channels and 16 bits, a range without sub-format wins with 2 channels and 24 bits, but not
    // with 1 channel and 32 bits.
    for (int pass = 0; pass < 2; ++pass) {
        size_t offset = sizeof header;
        for (uint32_t i = 0; i < header.Count; ++i) {
            if (answer.size() - offset < sizeof(win::KSDATARANGE)) break;
            win::KSDATARANGE_AUDIO range{};
            std::memcpy(&range.DataRange, answer.data() + offset, sizeof(win::KSDATARANGE));
            // Entries start on 8-byte boundaries, so the step is the size rounded up: 84 bytes
            // advance the offset by 88.
            size_t step = (static_cast<size_t>(range.DataRange.FormatSize) + 7) & ~size_t{7};
            // An entry shorter than its fixed header, or one whose padded size passes the end,
            // ends the pass. This keeps the offset within the answer, so the unsigned subtractions
            // cannot wrap.
            if (range.DataRange.FormatSize < sizeof(win::KSDATARANGE) || step > answer.size() - offset) break;
            // Only the fields in front of Padding are used, so a range that stops there still
            // counts as audio.
            bool audio = range.DataRange.FormatSize >= offsetof(win::KSDATARANGE_AUDIO, Padding);
            if (audio) std::memcpy(&range, answer.data() + offset, offsetof(win::KSDATARANGE_AUDIO, Padding));
            // Advanced before the filters below, so that their continue statements move on to the
            // next entry.
            offset += step;
            if (!audio || range.DataRange.MajorFormat != win::KSDATAFORMAT_TYPE_AUDIO) continue;
            bool wanted = pass == 0 ? range.DataRange.SubFormat == win::KSDATAFORMAT_SUBTYPE_PCM &&
                                          range.DataRange.Specifier == win::KSDATAFORMAT_SPECIFIER_WAVEFORMATEX &&
                                          range.MaximumBitsPerSample >= 16
                                    : range.DataRange.SubFormat == none && range.MaximumBitsPerSample > 16;
            if (!wanted) continue;
            // All bits set means that the pin names no channel limit; it is counted as stereo, so
            // it does not beat every real channel count.
            uint32_t channels = range.MaximumChannels == 0xFFFFFFFFu ? 2 : range.MaximumChannels;
            uint32_t bits = range.MaximumBitsPerSample;
            // Channels decide first and bits only break a tie. The winner brings its own rates and
            // formats, replacing those of the earlier range.
            if (channels > pin->channels || (channels == pin->channels && bits > pin->bits)) {
                pin->channels = channels;
                pin->bits = bits;
                pin->lowRate = range.MinimumSampleFrequency;
                pin->highRate = range.MaximumSampleFrequency;
                pin->majorFormat = range.DataRange.MajorFormat;
                pin->subFormat = range.DataRange.SubFormat;
                pin->specifier = range.DataRange.Specifier;
            } else if (channels == pin->channels && bits == pin->bits) {
                // Equally wide ranges are merged into one span: 44100 to 48000 and 88200 to 96000
                // become 44100 to 96000. Gaps between them are not remembered.
                if (range.MinimumSampleFrequency < pin->lowRate) pin->lowRate = range.MinimumSampleFrequency;
                if (range.MaximumSampleFrequency > pin->highRate) pin->highRate = range.MaximumSampleFrequency;
            }
        }
    }
}

// True when the pin is kept.
bool ExaminePin(Walk& walk, PinNode* pin, InterfaceNode* interface) {
    win::HANDLE filter = interface->filter;
    win::DWORD communication = 0;
    // Bit 0 is set for sink (1) and for both (3), the pins a client can connect to. Source-only
    // and bridge pins fail, and so does an answer shorter than the value.
    if (PinProperty(filter, pin->pinId, win::KSPROPERTY_PIN_COMMUNICATION, &communication, sizeof communication) <
            sizeof communication ||
        (communication & 1) == 0) {
        return false;
    }
    ReadPinName(walk, pin, filter);
    if (ReadInstanceCounts(pin, interface) != 0) return false;

    std::vector<uint8_t> interfaces = ReadPinAnswer(filter, pin->pinId, win::KSPROPERTY_PIN_INTERFACES);
    bool standard = ListsIdentifier(interfaces, win::KSINTERFACESETID_Standard, win::KSINTERFACE_STANDARD_STREAMING, false);
    // Looped streaming is accepted in place of plain streaming only on an interface with the
    // real-time alias, so that flag must be set before the pins are examined.
    if ((interface->flags & kRealtime) != 0) {
        standard = standard ||
                   ListsIdentifier(interfaces, win::KSINTERFACESETID_Standard, win::KSINTERFACE_STANDARD_LOOPED_STREAMING, false);
    }
    if (!standard) return false;
    std::vector<uint8_t> mediums = ReadPinAnswer(filter, pin->pinId, win::KSPROPERTY_PIN_MEDIUMS);
    if (!ListsIdentifier(mediums, win::KSMEDIUMSETID_Standard, 0, true)) return false;

    win::DWORD dataFlow = 0;
    if (PinProperty(filter, pin->pinId, win::KSPROPERTY_PIN_DATAFLOW, &dataFlow, sizeof dataFlow) < sizeof dataFlow ||
        (dataFlow & 3) == 0) {
        return false;
    }
    pin->dataFlow = dataFlow;

    ReadRanges(pin, filter);
    // Dereferenced without a check: ReadDevice has to have stored the device's quirk before its
    // interfaces are examined.
    const QuirkEntry& quirk = *pin->device->quirk;
    // Applied after the widest range was chosen, so an 8-channel pin becomes a 2-channel one but
    // keeps the bits and rates of its 8-channel range.
    if ((quirk.flags & kQuirkTwoChannels) != 0 && pin->channels > 2) pin->channels = 2;
    if ((quirk.flags & kQuirkClampRates) != 0) {
        if (pin->lowRate < quirk.minRate) pin->lowRate = quirk.minRate;
        if (pin->highRate > quirk.maxRate) pin->highRate = quirk.maxRate;
    }
    if (pin->channels != 0 && (pin->flags & kInstanceAvailable) != 0) Test44100(pin, filter);
    // Tested only after Test44100, which is handed the pin itself, so the decision rests on the
    // final channel count.
    if (pin->channels == 0) return false;
    LoadNodeSettings(pin);
    return true;
}

void ExaminePins(Walk& walk, InterfaceNode* interface) {
    win::KSPROPERTY request{win::KSPROPSETID_Pin, win::KSPROPERTY_PIN_CTYPES, win::KSPROPERTY_TYPE_GET};
    win::DWORD types = 0;
    if (PropertyRequest(interface->filter, &request, sizeof request, &types, sizeof types) < sizeof types) types = 0;
    interface->pinTypes = types < kMaxPinTypes ? types : kMaxPinTypes;
    // The number of pin types is already stored at this point, but no pin is examined for a filter
    // without known topology nodes.
    if (interface->topology == 0) return;
    NodeHeader* last = nullptr;
    for (uint32_t id = 0; id < interface->pinTypes && !walk.full; ++id) {
        // The mark lies before the node, so giving back a rejected pin also frees the name that
        // was copied for it.
        size_t mark = walk.arena.Top();
        auto* pin = NewNode<PinNode>(walk.arena, kLevelPin);
        if (pin == nullptr) {
            walk.full = true;
            break;
        }
        pin->pinId = id;
        pin->device = interface->device;
        pin->interface = interface;
        pin->handle = win::INVALID_HANDLE_VALUE;
        // A pointer and not a copy: FinishDevice sets the device's value only after its pins
        // exist, and this way they see it.
        pin->bufferPosition = &interface->device->bufferPosition;
        pin->positionOffset = &interface->positionOffset;
        if (ExaminePin(walk, pin, interface)) Append(interface->child, last, pin);
        else walk.arena.GiveBack(mark);
    }
}

// Each call overwrites the interface's alias record, so after several lookups it reflects only the
// last one. The size field must be filled in before the API accepts the record.
bool HasAlias(Walk& walk, InterfaceNode* interface, const win::GUID& category) {
    interface->alias.cbSize = sizeof(win::SP_DEVICE_INTERFACE_DATA);
    return win::SetupDiGetDeviceInterfaceAlias(walk.set, &interface->data, &category, &interface->alias) != win::FALSE;
}

void ReadFriendlyName(Walk& walk, InterfaceNode* interface) {
    win::HKEY key = win::SetupDiOpenDeviceInterfaceRegKey(walk.set, &interface->data, 0, win::KEY_READ);
    // This call reports failure as INVALID_HANDLE_VALUE, not as null like many other handle
    // functions; both are treated as no key.
    if (key == reinterpret_cast<win::HKEY>(win::INVALID_HANDLE_VALUE) || key == nullptr) return;
    std::vector<char> buffer(kFriendlyNameBytes + 1);
    // One byte less than the buffer, which leaves a zero behind a value stored without its
    // terminator.
    win::DWORD size = kFriendlyNameBytes;
    win::DWORD type = 0;
    win::LONG result =
        win::RegQueryValueExA(key, "FriendlyName", nullptr, &type, reinterpret_cast<win::BYTE*>(buffer.data()), &size);
    // On this error size has been updated to the bytes needed, so it serves both for the new
    // buffer and as the limit of the second read.
    if (result == win::ERROR_MORE_DATA && size <= kMaxAnswerBytes) {
        buffer.assign(size + 1, 0);
        result = win::RegQueryValueExA(key, "FriendlyName", nullptr, &type, reinterpret_cast<win::BYTE*>(buffer.data()),
                                       &size);
    }
    // Other value types are ignored and the interface simply stays without a friendly name. There
    // is no early return, because the key still has to be closed.
    if (result == win::ERROR_SUCCESS && type == win::REG_SZ) {
        interface->friendlyName = walk.arena.CopyText(buffer.data(), kFriendlyNameBytes - 1);
        if (interface->friendlyName == nullptr) walk.full = true;
    }
    win::RegCloseKey(key);
}

// True when the interface is kept; its filter is closed again either way.
bool ExamineInterface(Walk& walk, InterfaceNode* interface) {
    if (interface->data.Flags == 0 || (interface->data.Flags & win::SPINT_REMOVED) != 0) return false;
    // The room for the path is fixed, so an interface with a longer path fails the detail call
    // below and is dropped.
    auto* detail = static_cast<win::SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(
        walk.arena.Allocate(offsetof(win::SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + kDetailPathBytes));
    if (detail == nullptr) {
        walk.full = true;
        return false;
    }
    // The API expects the size of the fixed structure here, not that of the whole allocation; the
    // latter goes in as a separate argument.
    detail->cbSize = win::kDetailDataSizeA;
    if (!win::SetupDiGetDeviceInterfaceDetailA(
            walk.set, &interface->data, detail,
            static_cast<win::DWORD>(offsetof(win::SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + kDetailPathBytes),
            nullptr, nullptr)) {
        return false;
    }
    interface->detail = detail;
    // An interface needs a render or a capture alias to be of use. Capture is looked up only if
    // render is missing.
    if (!HasAlias(walk, interface, win::KSCATEGORY_RENDER) && !HasAlias(walk, interface, win::KSCATEGORY_CAPTURE)) {
        return false;
    }
    if (walk.realtimeAliases && HasAlias(walk, interface, win::KSCATEGORY_REALTIME)) interface->flags |= kRealtime;

    // Opened without sharing, for the time of the examination only. A filter that cannot be opened
    // now is left out of the tree.
    interface->filter = win::CreateFileA(detail->DevicePath, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                                         win::OPEN_EXISTING, win::FILE_FLAG_OVERLAPPED, nullptr);
    if (interface->filter == win::INVALID_HANDLE_VALUE) return false;
    ReadFriendlyName(walk, interface);
    interface->topology = ReadTopology(interface->filter);
    ExaminePins(walk, interface);
    // Closed before the result is decided, so both outcomes release it. Resetting the field keeps
    // the stale handle from being used later.
    win::CloseHandle(interface->filter);
    interface->filter = win::INVALID_HANDLE_VALUE;
    if (interface->child == nullptr) return false;
    // Only a kept interface passes the real-time mark up to its device, where FinishDevice picks
    // the defaults by it.
    interface->device->flags |= interface->flags & kRealtime;
    LoadNodeSettings(interface);
    return true;
}

void ExamineInterfaces(Walk& walk, DeviceNode* device) {
    NodeHeader* last = nullptr;
    // The index counts the API's entries, not the kept ones, so it also advances past rejected
    // interfaces. The loop ends when the API has no further entry or the arena is full.
    for (win::DWORD index = 0; !walk.full; ++index) {
        size_t mark = walk.arena.Top();
        auto* interface = NewNode<InterfaceNode>(walk.arena, kLevelInterface);
        if (interface == nullptr) {
            walk.full = true;
            break;
        }
        interface->data.cbSize = sizeof(win::SP_DEVICE_INTERFACE_DATA);
        interface->filter = win::INVALID_HANDLE_VALUE;
        interface->device = device;
        if (!win::SetupDiEnumDeviceInterfaces(walk.set, &device->info, &win::KSCATEGORY_AUDIO, index,
                                              &interface->data)) {
            walk.arena.GiveBack(mark);
            break;
        }
        if (ExamineInterface(walk, interface)) Append(device->child, last, interface);
        else walk.arena.GiveBack(mark);
    }
}

// True when the device is kept.
bool FinishDevice(DeviceNode* device) {
    if (device->child == nullptr) return false;
    // Read before a quirk can replace the flags. It selects the defaults, such as a buffer
    // position of 4 for real-time devices and 10 for others.
    bool realtime = (device->flags & kRealtime) != 0;
    device->kernelBuffers = 2;
    device->bufferPosition = realtime ? 4 : 10;
    device->ltcyIn = realtime ? 0 : 32;
    device->ltcyOut = realtime ? 0 : 32;
    device->bufferSize = 512;
    const QuirkEntry& quirk = *device->quirk;
    if ((quirk.flags & kQuirkDropDevice) != 0) return false;
    // Replaces what was gathered, except for the real-time mark, which came from the interfaces
    // and must survive.
    if ((quirk.flags & kQuirkReplaceFlags) != 0) device->flags = quirk.defaultDeviceFlags | (device->flags & kRealtime);
    if ((quirk.flags & kQuirkKernelBuffers) != 0) device->kernelBuffers = quirk.kernelBuffers;
    // Keeps bits 17 to 19 and clears the rest before the saved settings are loaded.
    device->flags &= 0x000E0000u;
    LoadNodeSettings(device);
    return true;
}

void ReadDevice(Walk& walk, DeviceNode* device, const DeviceNode* first, const DeviceNode* before) {
    win::SP_DEVINFO_DATA* info = &device->info;
    device->name = ReadDeviceText(walk, info, win::SPDRP_FRIENDLYNAME);
    // The friendly name is optional, so the device description stands in for it.
    if (device->name == nullptr) device->name = ReadDeviceText(walk, info, win::SPDRP_DEVICEDESC);
    ShortenName(device->name);
    device->hardwareId = ReadDeviceText(walk, info, win::SPDRP_HARDWAREID);
    // Without a hardware ID the hash is 0. DeviceKey also receives the list of devices kept so
    // far, which does not yet contain this one.
    device->key = DeviceKey(device->hardwareId != nullptr ? KeyHash(device->hardwareId) : 0, first, before);
    win::SetupDiGetDeviceRegistryPropertyA(walk.set, info, win::SPDRP_ENUMERATOR_NAME, nullptr,
                                           reinterpret_cast<win::BYTE*>(device->enumerator), sizeof device->enumerator,
                                           nullptr);
    device->manufacturer = ReadDeviceText(walk, info, win::SPDRP_MFG);
    device->service = ReadDeviceText(walk, info, win::SPDRP_SERVICE);
    device->location = ReadDeviceText(walk, info, win::SPDRP_LOCATION_INFORMATION);
    // A location starting with a digit becomes an empty text, not a null pointer.
    if (device->location != nullptr && device->location[0] >= '0' && device->location[0] <= '9') device->location[0] = 0;
    // Needs the service and enumerator names, so it has to follow their reads.
    device->quirk = LookupQuirk(device->service, device->enumerator, walk.quirkStartRow);
}

// The first pass takes interfaces that have the other-node bit at all, the second only those that
// have nothing else.
bool MovesInPass(const InterfaceNode* interface, int pass) {
    return pass == 0 ? (interface->topology & kTopologyOther) != 0 : interface->topology == kTopologyOther;
}

// Moves leading interfaces that pass the test behind the others, each at most once per pass.
void OrderInterfaces(DeviceNode* device) {
    // Take A with only the other bit and B with that bit and ADC. The first pass moves both and
    // ends at A, B again; the second moves A alone and gives B, A.
    for (int pass = 0; pass < 2; ++pass) {
        const InterfaceNode* firstMoved = nullptr;
        for (;;) {
            InterfaceNode* first = device->FirstInterface();
            // Reaching the first moved interface again means that the whole list has gone round,
            // which would otherwise never end when all of them pass the test.
            if (first == nullptr || first->next == nullptr || first == firstMoved || !MovesInPass(first, pass)) break;
            if (firstMoved == nullptr) firstMoved = first;
            NodeHeader* last = first;
            while (last->next != nullptr) last = last->next;
            // The head must move on before first->next is cleared, or the rest of the list would
            // be lost.
            device->child = first->next;
            first->next->prev = nullptr;
            first->prev = last;
            first->next = nullptr;
            last->next = first;
        }
    }
}

}  // namespace

void EnumerateKsDevices() {
    NodeArena& arena = Arena();
    // Nodes of an earlier enumeration die here, so callers must not keep pointers to them. The
    // published head is cleared right after, for the same reason.
    arena.Reset();
    SetFirstDevice(nullptr);
    win::HDEVINFO set = win::SetupDiGetClassDevsA(&win::KSCATEGORY_AUDIO, nullptr, nullptr,
                                                  win::DIGCF_PRESENT | win::DIGCF_DEVICEINTERFACE);
    if (set == win::INVALID_HANDLE_VALUE) return;
    // Real-time aliases are looked for from Windows major version 6 on, or when MMCSS is loaded.
    // LoadMmcssFunctions therefore has to run first to have an effect on this walk.
    Walk walk{arena, set, QuirkStartRow(WindowsMajor(), WindowsMinor(), MmcssLoaded()),
              WindowsMajor() >= 6 || MmcssLoaded()};
    NodeHeader* first = nullptr;
    NodeHeader* last = nullptr;
    for (win::DWORD index = 0; !walk.full; ++index) {
        size_t mark = arena.Top();
        auto* device = NewNode<DeviceNode>(arena, kLevelDevice);
        if (device == nullptr) break;
        device->info.cbSize = sizeof(win::SP_DEVINFO_DATA);
        if (!win::SetupDiEnumDeviceInfo(set, index, &device->info)) {
            arena.GiveBack(mark);
            break;
        }
        ReadDevice(walk, device, static_cast<DeviceNode*>(first), static_cast<DeviceNode*>(last));
        ExamineInterfaces(walk, device);
        if (FinishDevice(device)) {
            Append(first, last, device);
            SetFirstDevice(static_cast<DeviceNode*>(first));
        } else {
            // Frees the device with its texts, interfaces and pins in one step, as all of them
            // were allocated after the mark.
            arena.GiveBack(mark);
        }
    }
    win::SetupDiDestroyDeviceInfoList(set);
    for (DeviceNode* device = static_cast<DeviceNode*>(first); device != nullptr; device = device->Next()) {
        OrderInterfaces(device);
    }
    SetFirstDevice(static_cast<DeviceNode*>(first));
}

}  // namespace dravik
