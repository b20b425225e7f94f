/*
 * Keeps the device list, its check marks and the opened ports in step. scan() refreshes the arrays
 * that the other methods index, so a row number is valid only against the last scan. Ports are
 * looked up by name and made on first use, then reused.
 */
#include "views/midi_inputs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "views/piano.h"

namespace {

QString fromUtf16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

}  // namespace

void MidiInputs::onPortMessage(const uint32_t* message, void*) {
    // Unpacks the bytes from the lowest up: 0x643C90 gives status 0x90, then 0x3C (60) and 0x64
    // (100).
    const uint32_t m = message[0];
    Piano::onMidiInMessage(static_cast<int>(m & 0xFF), static_cast<int>((m >> 8) & 0xFF),
                           static_cast<int>((m >> 16) & 0xFF));
}

void MidiInputs::closeAll() {
    for (auto& [name, port] : ports_) port->close();
    ports_.clear();
}

const MidiInMme* MidiInputs::port(const QString& name) const {
    auto it = ports_.find(name);
    return it != ports_.end() ? it->second.get() : nullptr;
}

void MidiInputs::scan() {
    // Ports whose device went away give their handles back before the next scan.
    for (auto& [name, port] : ports_) port->releaseIfLost();
    std::vector<std::u16string> names;
    MidiInMme::getDeviceNames(names);
    // Devices beyond the 128 the fixed arrays can hold are left out.
    count_ = std::min(static_cast<int>(names.size()), kMaxDevices);
    for (int i = 0; i < count_; ++i) {
        names_[i] = fromUtf16(names[static_cast<size_t>(i)]);
        const MidiInMme* open = port(names_[i]);
        checked_[i] = open != nullptr && open->isOpened();
    }
}

MidiInMme& MidiInputs::portAt(int idx) {
    // The map inserts an empty pointer for a new name, which the next test then fills.
    std::unique_ptr<MidiInMme>& port = ports_[names_[idx]];
    if (!port) {
        port = std::make_unique<MidiInMme>();
        port->setPortName(reinterpret_cast<const char16_t*>(names_[idx].utf16()));
        port->setCallback(&MidiInputs::onPortMessage, nullptr, nullptr);
    }
    return *port;
}

void MidiInputs::refreshList() {
    scan();
    if (count_ == 0) return;
    model_.setItems(names_, checked_, count_);
}

bool MidiInputs::changeState(int idx, bool on) {
    if (idx < 0 || idx >= count_) return false;
    // Only one port can be ticked, so all listed ones are closed first, including the port at idx
    // if it was open.
    for (int i = 0; i < count_; ++i) {
        checked_[i] = false;
        if (auto it = ports_.find(names_[i]); it != ports_.end()) it->second->close();
    }
    // A port that did not open stays unticked; its errorText says why.
    if (on) checked_[idx] = portAt(idx).open();
    model_.setItems(names_, checked_, count_);
    return true;
}

void MidiInputs::openFirst() {
    scan();
    if (count_ == 0) return;
    // open() closes the port first, so one that is already open is reconnected.
    portAt(0).open();
}
