/*
 * Packs each message into three bytes, hands it to the engine and then logs it. The note functions
 * also feed the log's note counts, while sendShortMessage leaves them alone whatever its status.
 */
#include "audio/midi_send.h"

#include <cstdint>

#include "audio/midi_log.h"
#include "sonteq.h"

namespace {

void send(int status, int data1, int data2, int port) {
    const uint8_t message[3] = {static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2)};
    SQ_MidiOutShortMsg(message, port);
}

}  // namespace

void sendNoteOn(int channel, int note, int velocity, int port) {
    send(0x90 | (channel & 15), note, velocity, port);
    // Masked like the bytes sent, so the log shows what went out: velocity 300 is logged as 44.
    logNoteOn(note & 0xFF, velocity & 0xFF);
}

void sendNoteOff(int channel, int note, int velocity, int port) {
    send(0x80 | (channel & 15), note, velocity, port);
    logNoteOff(note & 0xFF, velocity & 0xFF);
}

void sendShortMessage(int status, int data1, int data2) {
    send(status, data1, data2, SQ_KEYBOARD_PORT);
    logShortMessage(status & 0xFF, data1 & 0xFF, data2 & 0xFF);
}
