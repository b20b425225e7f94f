// The MIDI input ports the user picks from: the device names of the last scan and which one is
// ticked, the ports opened so far (kept by name; closed, not dropped) and the list QML shows.
// Every port hands its messages to the on-screen keyboard's input.
#ifndef LUMETTO_VIEWS_MIDI_INPUTS_H
#define LUMETTO_VIEWS_MIDI_INPUTS_H

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

#include "views/midi_in_mme.h"
#include "views/midi_in_model.h"

class MidiInputs {
public:
    static constexpr int kMaxDevices = 128;

    MidiInputs() = default;
    MidiInputs(const MidiInputs&) = delete;
    MidiInputs& operator=(const MidiInputs&) = delete;

    // The callback of every port: the message's bytes to the keyboard input.
    static void onPortMessage(const uint32_t* message, void* user);

    MidiInModel& model() { return model_; }
    const MidiInModel& model() const { return model_; }
    const MidiInMme* port(const QString& name) const;

    // Scans the devices and shows them; a scan that finds nothing keeps the rows shown.
    void refreshList();
    // Unticks and closes every listed port, then opens and ticks the one at idx when on.
    // False, with nothing done, when idx is not a listed row.
    bool changeState(int idx, bool on);
    // Scans the devices and opens the first one, without ticking it.
    void openFirst();
    void closeAll();

private:
    void scan();
    // The port of the listed device at idx, made on first use.
    MidiInMme& portAt(int idx);

    QString names_[kMaxDevices];
    bool checked_[kMaxDevices] = {};
    int count_ = 0;
    std::map<QString, std::unique_ptr<MidiInMme>> ports_;
    MidiInModel model_;
};

#endif
