/*
 * Keeps the keyboard's settings in one shared object and carries them to and from JSON. The
 * instrument and volume setters also pass their value on to the engine, whereas readJson changes
 * only the fields, so loaded values are heard only after going through the setters.
 */
#include "audio/piano_setting.h"

#include <algorithm>
#include <utility>

#include "audio/sound_lib.h"
#include "sonteq.h"

namespace {

// The keyboard's channel and the right-hand part's, both on the keyboard port.
constexpr int kProgramChannels[] = {14, 0};

}  // namespace

PianoSetting* PianoSetting::instance()
{
    static PianoSetting* s_instance = new PianoSetting;
    return s_instance;
}

void PianoSetting::setInstrumentNo(int p_no)
{
    // Stored before the lookup, so a number without a record is still kept and saved; the engine
    // then stays on its current program.
    mInstrumentNo = p_no;
    if (p_no == 0) {
        for (int channel : kProgramChannels) SQ_SetChannelProgram(0, 0, 1, channel, SQ_KEYBOARD_PORT);
        return;
    }
    // Numbers are one higher than the library's index, as 0 is taken by the default piano: 5 reads
    // record 4.
    const SoundLibInstrument* record = p_no > 0 ? soundLibInstrument(p_no - 1) : nullptr;
    if (record == nullptr) return;
    for (int channel : kProgramChannels)
        SQ_SetChannelProgram(record->drumKit != 0 ? 1 : 0, record->bank, record->program, channel, SQ_KEYBOARD_PORT);
}

void PianoSetting::setVolume(int p_volume, bool p_noApply)
{
    // Dividing by 20.0 keeps the fraction: 30 gives a gain of 1.5, where integer division would
    // give 1.
    if (!p_noApply) SQ_SetRealtimeVolume(static_cast<float>(p_volume / 20.0));
    mVolume = p_volume;
}

void PianoSetting::writeJson(QJsonObject& parent) const
{
    QJsonObject piano;
    piano["NoteNameVisibility"] = mNoteNameVisible;
    piano["InstrumentNo"] = mInstrumentNo;
    piano["KeyboardVisibility"] = mKeyboardVisible;
    piano["Volume"] = mVolume;
    // Written as "#rrggbb" without alpha; the default right-hand colour becomes "#d89191".
    piano["RightHandColor"] = QColor(mRightHandColor).name();
    piano["LeftHandColor"] = QColor(mLeftHandColor).name();
    piano["HighlightMelody"] = mHighlightMelody;
    parent["piano"] = piano;
}

void PianoSetting::readJson(const QJsonObject& parent)
{
    const QJsonObject piano = parent.value("piano").toObject();
    mNoteNameVisible = piano.value("NoteNameVisibility").toBool();
    mInstrumentNo = piano.value("InstrumentNo").toInt();
    mKeyboardVisible = piano.value("KeyboardVisibility").toBool();
    const QJsonValue volume = piano.value("Volume");
    // A stored 250 becomes 100 and -5 becomes 0; a value that is not a number reads as 0.
    if (!volume.isUndefined() && !volume.isNull()) mVolume = std::clamp(volume.toInt(), 0, kMaxVolume);
    const std::pair<const char*, QRgb*> colours[] = {{"RightHandColor", &mRightHandColor},
                                                     {"LeftHandColor", &mLeftHandColor}};
    for (const auto& [key, colour] : colours) {
        // Starts out invalid, so a missing, non-string or unreadable colour leaves the field as it
        // was.
        QColor parsed;
        if (piano.value(key).isString()) parsed.setNamedColor(piano.value(key).toString());
        if (parsed.isValid()) *colour = parsed.rgb();
    }
    if (piano.value("HighlightMelody").isBool()) mHighlightMelody = piano.value("HighlightMelody").toBool();
}
