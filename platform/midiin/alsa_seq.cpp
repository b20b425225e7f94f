/*
 * Lists the ports that other ALSA sequencer clients offer for reading, and receives MIDI from one
 * of them as packed short messages. A scan uses a client of its own that is closed before it
 * returns. A reader keeps its client: Open makes the port, the subscriptions and the decoder, then
 * Wait is called again and again to sleep in poll and decode what arrived. The caller's wake
 * descriptor shares that poll, which is how another thread ends the wait.
 */
#include "platform/midiin/alsa_seq.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <cerrno>
#include <unistd.h>

namespace midiin {

namespace {

constexpr int kBatchEvents = 256;

// alsa-lib prints to standard error when the device node is missing; ask first.
bool SequencerPresent() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

// Null when there is no sequencer or it cannot be opened; otherwise the caller closes the handle.
// Wait depends on the non-blocking mode: an empty input gives -EAGAIN instead of holding the
// thread.
snd_seq_t* OpenSequencer(int mode, const char* clientName) {
    if (!SequencerPresent()) return nullptr;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", mode, SND_SEQ_NONBLOCK) < 0) return nullptr;
    snd_seq_set_client_name(seq, clientName);
    return seq;
}

// The status goes in the lowest byte: 90 3C 40 becomes 0x403C90. The length must be at least 1,
// since the first byte is read unasked.
uint32_t Pack(const unsigned char* bytes, long length) {
    uint32_t packed = bytes[0];
    if (length > 1) packed |= uint32_t(bytes[1]) << 8;
    if (length > 2) packed |= uint32_t(bytes[2]) << 16;
    return packed;
}

}  // namespace

std::vector<AlsaPort> ScanAlsaPorts() {
    std::vector<AlsaPort> ports;
    snd_seq_t* seq = OpenSequencer(SND_SEQ_OPEN_INPUT, "Lumetto scan");
    if (seq == nullptr) return ports;
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    // Both records live on the stack of this function and need no free.
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query looks for the next number above the one stored, so -1 starts before the first
    // client; the port is set back in the same way for each client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        // Neither this scan's own client nor the system client is a MIDI source.
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            // Both bits are needed, reading and subscribing, because Open connects by
            // subscription. Ports marked as not for export are left out.
            if ((caps & readable) != readable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
            ports.push_back({id, snd_seq_port_info_get_port(port),
                             std::string(snd_seq_client_info_get_name(client)) + ":" +
                                 snd_seq_port_info_get_name(port)});
        }
    }
    snd_seq_close(seq);
    return ports;
}

struct AlsaReader::State {
    snd_seq_t* seq = nullptr;
    snd_midi_event_t* decoder = nullptr;
    int inPort = -1;
    AlsaPort source;
};

// Also cleans up after an Open that failed halfway, so each part is checked on its own.
AlsaReader::~AlsaReader() {
    if (state_ == nullptr) return;
    if (state_->decoder != nullptr) snd_midi_event_free(state_->decoder);
    if (state_->seq != nullptr) snd_seq_close(state_->seq);
    delete state_;
}

// Works once per reader: state_ stays set after a failure too, and a second call returns false.
bool AlsaReader::Open(const AlsaPort& source) {
    if (state_ != nullptr) return false;
    state_ = new State;
    state_->source = source;
    state_->seq = OpenSequencer(SND_SEQ_OPEN_INPUT, "Lumetto");
    if (state_->seq == nullptr) return false;
    // Writable from outside, because the source delivers its events into this port.
    state_->inPort = snd_seq_create_simple_port(state_->seq, "MIDI in",
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (state_->inPort < 0) return false;
    if (snd_seq_connect_from(state_->seq, state_->inPort, source.client, source.port) < 0) return false;
    // Announcements tell when the source goes away.
    snd_seq_connect_from(state_->seq, state_->inPort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    if (snd_midi_event_new(16, &state_->decoder) < 0) {
        state_->decoder = nullptr;
        return false;
    }
    // Turns running status off, so every decoded message begins with its status byte; the filter
    // in Wait and Pack read that byte first.
    snd_midi_event_no_status(state_->decoder, 1);
    return true;
}

void AlsaReader::Drop() {
    if (state_ != nullptr && state_->seq != nullptr) snd_seq_drop_input(state_->seq);
}

bool AlsaReader::Wait(int wakeFd, std::vector<uint32_t>* messages, bool* gone) {
    if (state_ == nullptr || state_->seq == nullptr) return false;
    const int count = snd_seq_poll_descriptors_count(state_->seq, POLLIN);
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    // Slot 0 is the wake descriptor, the sequencer's descriptors follow.
    fds[0] = {wakeFd, POLLIN, 0};
    snd_seq_poll_descriptors(state_->seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
    // An interrupted poll counts as a wait that brought no messages; other errors end the reader.
    if (poll(fds.data(), fds.size(), -1) < 0) return errno == EINTR;
    // The wake-up goes first: input that arrived along with it is not read.
    if (fds[0].revents != 0) return false;
    const AlsaPort& src = state_->source;
    // A bounded batch: a flooding device cannot keep the thread from checking the wake-up.
    for (int batch = 0; batch < kBatchEvents; ++batch) {
        snd_seq_event_t* ev = nullptr;
        const int result = snd_seq_event_input(state_->seq, &ev);
        if (result == -ENOSPC) continue;  // the input overflowed; what was lost is gone
        // -EAGAIN means the input is used up, the normal way out with the messages gathered so
        // far.
        if (result < 0) return result == -EAGAIN;
        if (ev == nullptr) continue;
        switch (ev->type) {
            case SND_SEQ_EVENT_CLIENT_EXIT:
                // When the whole client leaves, the port number does not matter.
                if (ev->data.addr.client == src.client) *gone = true;
                break;
            case SND_SEQ_EVENT_PORT_EXIT:
                if (ev->data.addr.client == src.client && ev->data.addr.port == src.port) *gone = true;
                break;
            case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
                // The destination is compared too, so another program that unsubscribes from the
                // same source does not end this reader.
                if (ev->data.connect.sender.client == src.client && ev->data.connect.sender.port == src.port &&
                    ev->data.connect.dest.client == snd_seq_client_id(state_->seq))
                    *gone = true;
                break;
            default: {
                // Other announcements from the system client carry no MIDI.
                if (ev->source.client == SND_SEQ_CLIENT_SYSTEM) break;
                unsigned char bytes[16];
                const long length = snd_midi_event_decode(state_->decoder, bytes, sizeof bytes, ev);
                // System exclusive is not delivered; every short message is.
                if (length > 0 && length <= 3 && bytes[0] >= 0x80 && bytes[0] != 0xF0 && bytes[0] != 0xF7)
                    messages->push_back(Pack(bytes, length));
                break;
            }
        }
    }
    return true;
}

}  // namespace midiin
