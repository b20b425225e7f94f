// Property requests on kernel-streaming filters and the pin facts discovery asks them for.
#ifndef DRAVIK_PIN_PROPERTIES_H
#define DRAVIK_PIN_PROPERTIES_H

#include <cstdint>

#include "platform/ks/ks.h"

namespace dravik {

struct PinNode;
struct InterfaceNode;

// One property request, waited for on a fresh event; the bytes returned, 0 on failure.
// Without output it answers the size the answer needs.
uint32_t PropertyRequest(win::HANDLE handle, const void* request, uint32_t requestSize, void* output,
                         uint32_t outputSize);

// A get request of the pin property set for one pin id.
uint32_t PinProperty(win::HANDLE filter, uint32_t pinId, uint32_t propertyId, void* output, uint32_t size);

// Possible and current instances into the pin, and its instance-available bit; 0 success, 1 failure.
int ReadInstanceCounts(PinNode* pin, InterfaceNode* interface);

// The data-intersection request for the pin's format at `rate`: 128 bytes.
struct IntersectionRequest {
    win::KSP_PIN property;
    win::KSMULTIPLE_ITEM header;
    win::KSDATARANGE_AUDIO range;
};
static_assert(sizeof(IntersectionRequest) == 128, "intersection request");
IntersectionRequest MakeIntersectionRequest(const PinNode& pin, uint32_t rate);

// A pin spanning 44100 to at least 48000 that gives no format for 44100 Hz gets lowest rate 48000.
void Test44100(PinNode* pin, win::HANDLE filter);

}  // namespace dravik

#endif
