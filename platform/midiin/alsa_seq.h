// The ALSA sequencer side of the MIDI input: the readable ports of other clients, and a reader
// subscribed to one of them.
#ifndef PLATFORM_MIDIIN_ALSA_SEQ_H
#define PLATFORM_MIDIIN_ALSA_SEQ_H

#include <cstdint>
#include <string>
#include <vector>

namespace midiin {

struct AlsaPort {
    int client = -1;
    int port = -1;
    std::string name;  // "client name:port name", UTF-8
};

// Empty when the machine has no sequencer.
std::vector<AlsaPort> ScanAlsaPorts();

// A sequencer client of its own with one input port subscribed to the source port.
class AlsaReader {
public:
    AlsaReader() = default;
    ~AlsaReader();
    AlsaReader(const AlsaReader&) = delete;
    AlsaReader& operator=(const AlsaReader&) = delete;

    bool Open(const AlsaPort& source);
    // Waits for input or until wakeFd becomes readable. Appends the short messages that arrived
    // (packed status | d1 << 8 | d2 << 16); sets *gone when the source port went away. False
    // when wakeFd woke it or the sequencer failed.
    bool Wait(int wakeFd, std::vector<uint32_t>* messages, bool* gone);
    // Drops input that is waiting.
    void Drop();

private:
    struct State;
    State* state_ = nullptr;
};

}  // namespace midiin

#endif
