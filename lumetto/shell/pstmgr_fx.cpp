// The manager's effect steps: programs into the engine at start, the preset lists, and the
// Effects page's sliders, switches and presets.
#include <QQmlContext>

#include <cmath>

#include "audio/fx_param.h"
#include "shell/pstmgr.h"
#include "sonteq.h"

namespace {

// Effects loaded at each start; the microphone reverb (5) and delay (6) are not.
constexpr int kStartEffects[] = {0, 1, 2, 3, 4, 7};
constexpr int kEqGainParam = 99;

}  // namespace

void PstMgr::initFxPrograms() {
    for (int effect : kStartEffects) {
        const bool applied = applyLastEffect(effect);
        loadFxPrograms(effect);
        if (!applied) SQ_FxSetCurrentProgram(effect, 0);
    }
}

void PstMgr::initFxPresetModels() {
    eqPresetModel_.setFxType(0);
    eqPresetModel_.refresh();
    rePresetModel_.setFxType(2);
    rePresetModel_.refresh();
    eq_Reset(0);
    di_Reset(0);
}

void PstMgr::exposeFxModels(QQmlContext* context) {
    context->setContextProperty("eaEqualizerModel", &eaEqualizerModel_);
    context->setContextProperty("eaReverbModel", &eaReverbModel_);
    context->setContextProperty("eqPresetModel", &eqPresetModel_);
    context->setContextProperty("rePresetModel", &rePresetModel_);
}

void PstMgr::eqSliderValueChanged(int idx, float value, float minVal, float maxVal) {
    const float n = static_cast<float>(normalizeValue(value, minVal, maxVal));
    if (idx == 0) {
        if (fxMasterVolume_) fxMasterVolume_(static_cast<int>(value));
    } else if (idx == 1) {
        SQ_FxSetParamValue(0, kEqGainParam, n);
    } else if (idx >= 2 && idx < kEqualizerRows) {
        SQ_FxSetParamValue(0, idx - 2, n);
    }
}

void PstMgr::reSliderValueChanged(int idx, float value, float minVal, float maxVal) {
    if (idx == 0) {
        if (fxMasterVolume_) fxMasterVolume_(static_cast<int>(value));
        return;
    }
    if (idx < 1 || idx >= kReverbRows) return;
    const int parameter = reverbParamIndex[idx];
    const double n = normalizeValue(value, minVal, maxVal);
    const double current = SQ_FxGetParamValue(2, parameter);
    if (std::fabs(current - n) > 0.01) SQ_FxSetParamValue(2, parameter, static_cast<float>(n));
}

void PstMgr::eqSetByPass(int p_fxType, bool p_flag) { SQ_FxSetBypass(p_fxType, p_flag ? 0 : 1); }

bool PstMgr::eqGetByPass(int p_fxType) { return SQ_FxGetBypass(p_fxType) == 0; }

void PstMgr::eq_Reset(int p_idx) {
    if (p_idx < 0 || p_idx >= eqPresetModel_.programs().size()) return;
    SQ_FxSetCurrentProgram(0, eqPresetModel_.programs()[p_idx]);
    eaEqualizerModel_.refresh();
}

void PstMgr::di_Reset(int p_idx) {
    if (p_idx < 0 || p_idx >= rePresetModel_.programs().size()) return;
    SQ_FxSetCurrentProgram(2, rePresetModel_.programs()[p_idx]);
    eaReverbModel_.refresh();
}
