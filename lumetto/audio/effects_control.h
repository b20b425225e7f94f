// The audio effects: the equaliser and reverb rows, their preset lists, the effect programs
// loaded at each engine start, and the Effects page's sliders, switches and presets.
#ifndef LUMETTO_AUDIO_EFFECTS_CONTROL_H
#define LUMETTO_AUDIO_EFFECTS_CONTROL_H

#include <functional>

#include "audio/fx_param_models.h"
#include "audio/preset_name_model.h"

class QQmlContext;

class EffectsControl {
public:
    // Effect programs and last-effect settings into the engine, after each engine start.
    void initFxPrograms();
    // Preset lists, once after the first engine start; master EQ and reverb on their first entry.
    void initFxPresetModels();
    // "eaEqualizerModel", "eaReverbModel", "eqPresetModel" and "rePresetModel".
    void exposeModels(QQmlContext* context);
    // Where the master-volume rows send their value (percent).
    void setMasterVolume(std::function<void(int)> setPercent) { masterVolume_ = std::move(setPercent); }
    AE_EqualizerModel& equalizerModel() { return equalizerModel_; }
    AE_ReverbModel& reverbModel() { return reverbModel_; }
    PresetNameModel& eqPresetModel() { return eqPresetModel_; }
    PresetNameModel& rePresetModel() { return rePresetModel_; }

    void eqSliderValueChanged(int idx, float value, float minVal, float maxVal);
    void reSliderValueChanged(int idx, float value, float minVal, float maxVal);
    // on: the effect works (not bypassed).
    void setEffectOn(int fxType, bool on);
    bool effectOn(int fxType) const;
    // The equaliser or reverb on the preset at the list index; nothing outside the list.
    void eqReset(int idx);
    void reverbReset(int idx);

private:
    AE_EqualizerModel equalizerModel_;
    AE_ReverbModel reverbModel_;
    PresetNameModel eqPresetModel_;
    PresetNameModel rePresetModel_;
    std::function<void(int)> masterVolume_;
};

#endif
