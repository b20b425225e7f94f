// Short MIDI messages to the sound engine, written to the MIDI log while it is on.
#ifndef LUMETTO_AUDIO_MIDI_SEND_H
#define LUMETTO_AUDIO_MIDI_SEND_H

// {0x90 | channel, note, velocity} on the given engine port.
void sendNoteOn(int channel, int note, int velocity, int port);
// {0x80 | channel, note, velocity} on the given engine port.
void sendNoteOff(int channel, int note, int velocity, int port);
// The three bytes unchanged, on the keyboard port 128.
void sendShortMessage(int status, int data1, int data2);

#endif
