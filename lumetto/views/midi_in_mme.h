// One MIDI input port: opens a device by name and hands every short message it sends to a
// callback, on the device's reader thread.
#ifndef LUMETTO_VIEWS_MIDI_IN_MME_H
#define LUMETTO_VIEWS_MIDI_IN_MME_H

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "midiin.h"

// message[0]: status | data1 << 8 | data2 << 16; message[1]: ms since the port started.
typedef void (*MidiInShortMsgCallback)(const uint32_t* message, void* user);
typedef void (*MidiInSysExCallback)(const uint8_t* data, uint32_t length, void* user);

class MidiInMme {
public:
    MidiInMme() = default;
    virtual ~MidiInMme();
    MidiInMme(const MidiInMme&) = delete;
    MidiInMme& operator=(const MidiInMme&) = delete;

    // Connects to the device named portName and starts it; errorText says why not.
    virtual bool open();
    virtual void close();
    virtual void setPortName(const char16_t* name);
    virtual void setPortName(const char* name);  // UTF-8

    void setCallback(MidiInShortMsgCallback shortMsg, MidiInSysExCallback sysEx, void* user);
    // Whether the port is open; false once the device went away.
    bool isOpened() const { return opened.load(); }
    // Releases the handle of a port whose device went away; nothing otherwise.
    void releaseIfLost();

    // The names of the devices, in device order; their number.
    static int getDeviceNames(std::vector<std::u16string>& names);

    std::u16string portName;
    std::u16string errorText;

private:
    static void midiInProc(HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2);
    static void logMmError(const char* context, uint32_t code);

    HMIDIIN handle_ = nullptr;
    std::atomic<bool> opened{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> lost_{false};
    MidiInShortMsgCallback shortMsg_ = nullptr;
    MidiInSysExCallback sysEx_ = nullptr;
    void* user_ = nullptr;
};

#endif
