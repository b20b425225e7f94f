// Opening and releasing the kernel-streaming pins of the selected devices, with the format and
// rate fallbacks, and the memory behind them.
#ifndef DRAVIK_PINS_H
#define DRAVIK_PINS_H

#include <cstdint>

#include "dravik/device_tree.h"
#include "dravik/packet_buffers.h"
#include "platform/ks/pin_stream.h"

namespace dravik {

// What an open pin streams with, beside its node.
struct PinStream {
    win::KSDATAFORMAT_WAVEFORMATEXTENSIBLE format{};
    uint32_t blockAlign = 0;
    uint32_t containerBits = 0;
    uint32_t rate = 0;
    uint32_t historyOffset = 0;  // in 32-bit words
    int32_t* history = nullptr;
    uint32_t packetOffset = 0;
    uint8_t* packets[kPacketsPerPin] = {};
    win::HANDLE packetEvents[kPacketsPerPin] = {};
    win::KSSTREAM_HEADER headers[kPacketsPerPin] = {};
    win::OVERLAPPED slots[kPacketsPerPin] = {};
    // Real-time pins.
    uint8_t* bufferStart = nullptr;
    uint8_t* bufferEnd = nullptr;
    const uint32_t* positionRegister = nullptr;
    uint32_t fifoBytes = 0, fifoFrames = 0, chipsetDelay = 0, codecDelay = 0;
};

// The streaming record of a pin node (made on first use; kept until ReleaseAllPins).
PinStream& StreamOf(const PinNode* pin);
// The record when the pin has one, else null.
const PinStream* FindStream(const PinNode* pin);

struct RateWindowFacts {
    uint32_t low;
    uint32_t high;
    bool resampling;
};

// The rate a pin is created at for the current rate.
uint32_t PinTargetRate(const PinNode& pin, uint32_t rate, bool fallback, const RateWindowFacts& window);

// Opens every selected pin (capture first, then render); the current rate may be lowered for one
// pin at a time and is restored. Nothing opens while audio is disabled.
void OpenSelectedPins(uint32_t& currentRate, RateWindowFacts& window, bool audioDisabled);
// Closes all pins and filters and frees the pin memory.
void ReleaseAllPins();

// Creates the pin again with its stored format (after ReleasePin); the system's error code.
win::DWORD RecreatePin(PinNode* pin);
// Stops and closes one pin.
void ReleasePin(PinNode* pin);
bool OpenFilter(InterfaceNode* interface);

// Stream state of one pin: 0 done (or already there), 1 failed.
int SetStreamState(PinNode* pin, uint32_t state);
// The set-up request every standard pin gets once created.
void PrepareStandardPin(PinNode* pin);
// A real-time pin's cyclic buffer, position register and delays; 0 success, 1 failure.
int SetUpCyclicBuffer(PinNode* pin, uint32_t bufferFrames);
// Byte offset of a real-time pin's play or record position.
uint32_t ReadPosition(PinNode* pin);

}  // namespace dravik

#endif
