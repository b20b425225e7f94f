/*
 * Asks kernel-streaming filters about their pins and stores the answers in the pin nodes. All
 * requests go through PropertyRequest, which PinProperty wraps for the simple pin properties,
 * while Test44100 sends it the larger record from MakeIntersectionRequest. Callers judge success
 * by the number of bytes returned. The filter handle must be open before any of these calls.
 */
#include "dravik/pin_properties.h"

#include "dravik/device_tree.h"
#include "platform/win/sync_objects.h"

namespace dravik {

uint32_t PropertyRequest(win::HANDLE handle, const void* request, uint32_t requestSize, void* output,
                         uint32_t outputSize) {
    win::OVERLAPPED overlapped{};
    // An unnamed auto-reset event that starts unsignalled, made for this request alone, so
    // requests from different threads cannot wake each other.
    overlapped.hEvent = win::CreateEventA(nullptr, win::FALSE, win::FALSE, nullptr);
    if (overlapped.hEvent == nullptr) return 0;
    win::DWORD returned = 0;
    win::BOOL ok = win::DeviceIoControl(handle, win::IOCTL_KS_PROPERTY, const_cast<void*>(request), requestSize,
                                        output, outputSize, &returned, &overlapped);
    // The request may complete later even when the call reports success.
    if (ok) win::WaitForSingleObject(overlapped.hEvent, win::INFINITE);
    win::CloseHandle(overlapped.hEvent);
    return ok ? returned : 0;
}

uint32_t PinProperty(win::HANDLE filter, uint32_t pinId, uint32_t propertyId, void* output, uint32_t size) {
    win::KSP_PIN request{{win::KSPROPSETID_Pin, propertyId, win::KSPROPERTY_TYPE_GET}, pinId, 0};
    return PropertyRequest(filter, &request, sizeof request, output, size);
}

// The global count is asked for first, and the second property only if that answer is too short.
// When both fall short, the node keeps its former counts and flag.
int ReadInstanceCounts(PinNode* pin, InterfaceNode* interface) {
    win::KSPIN_CINSTANCES counts{};
    if (PinProperty(interface->filter, pin->pinId, win::KSPROPERTY_PIN_GLOBALCINSTANCES, &counts, sizeof counts) <
            sizeof counts &&
        PinProperty(interface->filter, pin->pinId, win::KSPROPERTY_PIN_CINSTANCES, &counts, sizeof counts) <
            sizeof counts) {
        return 1;
    }
    pin->possibleInstances = counts.PossibleCount;
    pin->currentInstances = counts.CurrentCount;
    // With one possible instance the bit is set while none is in use and cleared once the count
    // reaches 1.
    if (counts.CurrentCount < counts.PossibleCount) pin->flags |= kInstanceAvailable;
    else pin->flags &= ~kInstanceAvailable;
    return 0;
}

// The record is one KSP_PIN (32 bytes), a list header (8) and a single audio range (88), which
// makes the 128 bytes the header file asserts.
IntersectionRequest MakeIntersectionRequest(const PinNode& pin, uint32_t rate) {
    IntersectionRequest request{};
    request.property = {{win::KSPROPSETID_Pin, win::KSPROPERTY_PIN_DATAINTERSECTION, win::KSPROPERTY_TYPE_GET},
                        pin.pinId, 0};
    // The list size counts its own header along with the range: 8 + 88 = 96.
    request.header = {sizeof(win::KSMULTIPLE_ITEM) + sizeof(win::KSDATARANGE_AUDIO), 1};
    win::KSDATARANGE& range = request.range.DataRange;
    range.FormatSize = sizeof(win::KSDATARANGE_AUDIO);
    range.MajorFormat = pin.majorFormat;
    range.SubFormat = pin.subFormat;
    range.Specifier = pin.specifier;
    request.range.MaximumChannels = pin.channels;
    request.range.MinimumBitsPerSample = 16;
    request.range.MaximumBitsPerSample = pin.bits;
    // Equal lower and upper limits make the filter answer for this one rate.
    request.range.MinimumSampleFrequency = rate;
    request.range.MaximumSampleFrequency = rate;
    return request;
}

void Test44100(PinNode* pin, win::HANDLE filter) {
    // Only a range that covers both rates is worth asking about. One of 44100-96000 is tested,
    // while one that starts at 48000 is left as it is.
    if (pin->highRate < 48000 || pin->lowRate > 44100) return;
    IntersectionRequest request = MakeIntersectionRequest(*pin, 44100);
    // No output buffer is passed because only the size of the answer matters; 0 means the filter
    // named no format.
    if (PropertyRequest(filter, &request, sizeof request, nullptr, 0) == 0) pin->lowRate = 48000;
}

}  // namespace dravik
