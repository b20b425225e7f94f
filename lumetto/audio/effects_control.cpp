/*
 * Connects the effect sliders, switches and presets to the sound engine. A slider value is scaled
 * over its own range and written to effect 0 (equaliser) or effect 2 (reverb), except for row 0,
 * which goes to the master-volume callback. A preset choice first sets the engine's program and
 * then rereads the rows from the engine. eqReset and reverbReset look their index up in the preset
 * lists, so these have to be filled first.
 */
#include "audio/effects_control.h"

#include <QQmlContext>

#include <cmath>

#include "audio/fx_param.h"
#include "sonteq.h"

namespace {

// Effects loaded at each start; the microphone reverb (5) and delay (6) are not.
constexpr int kStartEffects[] = {0, 1, 2, 3, 4, 7};
constexpr int kEqGainParam = 99;

}  // namespace

void EffectsControl::initFxPrograms() {
    for (int effect : kStartEffects) {
        // The last settings go in before the programs load, because loading a preset file selects
        // the program that matches the engine's current values. Program 0 is the choice when no
        // last settings were applied.
        const bool applied = applyLastEffect(effect);
        loadFxPrograms(effect);
        if (!applied) SQ_FxSetCurrentProgram(effect, 0);
    }
}

void EffectsControl::initFxPresetModels() {
    eqPresetModel_.setFxType(0);
    eqPresetModel_.refresh();
    rePresetModel_.setFxType(2);
    rePresetModel_.refresh();
    eqReset(0);
    reverbReset(0);
}

void EffectsControl::exposeModels(QQmlContext* context) {
    context->setContextProperty("eaEqualizerModel", &equalizerModel_);
    context->setContextProperty("eaReverbModel", &reverbModel_);
    context->setContextProperty("eqPresetModel", &eqPresetModel_);
    context->setContextProperty("rePresetModel", &rePresetModel_);
}

void EffectsControl::eqSliderValueChanged(int idx, float value, float minVal, float maxVal) {
    const float n = static_cast<float>(normalizeValue(value, minVal, maxVal));
    if (idx == 0) {
        if (masterVolume_) masterVolume_(static_cast<int>(value));
    } else if (idx == 1) {
        SQ_FxSetParamValue(0, kEqGainParam, n);
    } else if (idx >= 2 && idx < kEqualizerRows) {
        // Rows 2..6 are parameters 0..4: row 4 at 3 in the range -6..6 sets parameter 2 to 0.75.
        SQ_FxSetParamValue(0, idx - 2, n);
    }
}

void EffectsControl::reSliderValueChanged(int idx, float value, float minVal, float maxVal) {
    if (idx == 0) {
        if (masterVolume_) masterVolume_(static_cast<int>(value));
        return;
    }
    if (idx < 1 || idx >= kReverbRows) return;
    const int parameter = reverbParamIndex[idx];
    const double n = normalizeValue(value, minVal, maxVal);
    const double current = SQ_FxGetParamValue(2, parameter);
    // Steps of up to 0.01 of the range are not sent: with 0.5 in the engine, 0.505 is dropped and
    // 0.52 goes through.
    if (std::fabs(current - n) > 0.01) SQ_FxSetParamValue(2, parameter, static_cast<float>(n));
}

void EffectsControl::setEffectOn(int fxType, bool on) { SQ_FxSetBypass(fxType, on ? 0 : 1); }

bool EffectsControl::effectOn(int fxType) const { return SQ_FxGetBypass(fxType) == 0; }

void EffectsControl::eqReset(int idx) {
    if (idx < 0 || idx >= eqPresetModel_.programs().size()) return;
    SQ_FxSetCurrentProgram(0, eqPresetModel_.programs()[idx]);
    equalizerModel_.refresh();
}

void EffectsControl::reverbReset(int idx) {
    if (idx < 0 || idx >= rePresetModel_.programs().size()) return;
    SQ_FxSetCurrentProgram(2, rePresetModel_.programs()[idx]);
    reverbModel_.refresh();
}
