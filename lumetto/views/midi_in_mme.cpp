/*
 * Finds a MIDI input by its exact name, opens it through the MME calls and passes its short
 * messages to a callback. midiInProc runs on the device's side and only sets flags when the device
 * goes away; the owner frees the handle later through releaseIfLost. The closing flag tells the
 * port's own close from such a loss.
 */
#include "views/midi_in_mme.h"

#include <QString>

#include <cstdio>
#include <cstring>

#include "platform/core/debug_sink.h"

MidiInMme::~MidiInMme() { close(); }

void MidiInMme::setPortName(const char16_t* name) { portName = name != nullptr ? name : u""; }

void MidiInMme::setPortName(const char* name) {
    const QString text = QString::fromUtf8(name != nullptr ? name : "");
    portName.assign(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// The callback reads these fields without a lock, so set them before open().
void MidiInMme::setCallback(MidiInShortMsgCallback shortMsg, MidiInSysExCallback sysEx, void* user) {
    shortMsg_ = shortMsg;
    sysEx_ = sysEx;
    user_ = user;
}

int MidiInMme::getDeviceNames(std::vector<std::u16string>& names) {
    names.clear();
    const uint32_t count = midiInGetNumDevs();
    for (uint32_t id = 0; id < count; ++id) {
        MIDIINCAPS caps{};
        // A device that cannot be queried is skipped, so a position in names may differ from the
        // device id. If id 1 of three fails, id 2 lands at position 1; open() therefore searches
        // by name.
        if (midiInGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR) names.emplace_back(caps.szPname);
    }
    return static_cast<int>(names.size());
}

bool MidiInMme::open() {
    // Frees an earlier connection first, or its handle would be overwritten and lost.
    close();
    const uint32_t count = midiInGetNumDevs();
    // count stands for "not found". The search stops at the first match, so of two devices with
    // equal names the lower id wins.
    uint32_t found = count;
    for (uint32_t id = 0; id < count && found == count; ++id) {
        MIDIINCAPS caps{};
        if (midiInGetDevCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        if (portName == caps.szPname) found = id;
    }
    if (found == count) {
        errorText = u"MIDI port connect failed";
        return false;
    }
    // The callback gets this object's address, so the object must outlive the open port.
    if (midiInOpen(&handle_, found, &MidiInMme::midiInProc, reinterpret_cast<uintptr_t>(this), CALLBACK_FUNCTION) !=
        MMSYSERR_NOERROR) {
        // With a null handle, close() only clears the opened flag and makes no device call.
        handle_ = nullptr;
        close();
        errorText = u"MIDI port connect failed. midiInOpen error";
        return false;
    }
    lost_ = false;
    opened = true;
    closing = false;
    if (midiInStart(handle_) != MMSYSERR_NOERROR) {
        close();
        errorText = u"MIDI port connect failed, midiInStart failed.";
        return false;
    }
    return true;
}

void MidiInMme::close() {
    if (handle_ == nullptr) {
        opened = false;
        return;
    }
    // Must be set before midiInClose, whose MIM_CLOSE message would otherwise be taken for a lost
    // device.
    closing = true;
    // A lost device is not stopped or reset, only closed to give the handle back.
    if (!lost_) {
        if (const uint32_t e = midiInStop(handle_)) logMmError(" midiInStop", e);
        if (const uint32_t e = midiInReset(handle_)) logMmError(" midiInReset", e);
    }
    if (const uint32_t e = midiInClose(handle_)) logMmError(" midiInClose", e);
    opened = false;
    closing = false;
    lost_ = false;
    handle_ = nullptr;
}

void MidiInMme::releaseIfLost() {
    if (lost_) close();
}

void MidiInMme::midiInProc(HMIDIIN, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2) {
    auto* port = reinterpret_cast<MidiInMme*>(instance);
    if (message == MIM_DATA) {
        if (port->shortMsg_ == nullptr) return;
        const uint32_t values[2] = {static_cast<uint32_t>(param1), static_cast<uint32_t>(param2)};
        port->shortMsg_(values, port->user_);
    } else if (message == MIM_CLOSE && !port->closing) {
        // The device went away. No layer call from here: the owner releases the handle later.
        port->lost_ = true;
        port->opened = false;
    }
}

void MidiInMme::logMmError(const char* context, uint32_t code) {
    char text[256];
    midiInGetErrorText(code, text, sizeof text);
    char line[400];
    const int length = std::snprintf(line, sizeof line, "%s MM error %u : %s\n", context, code, text);
    // snprintf returns the length the full text would need, so it is capped at the 399 characters
    // the buffer can hold.
    if (length > 0) platform::WriteDebugText(line, std::min(static_cast<size_t>(length), sizeof line - 1));
}
