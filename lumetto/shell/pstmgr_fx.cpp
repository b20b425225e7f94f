// The manager's effect steps, forwarded to the effects control.
#include "shell/pstmgr.h"

void PstMgr::initFxPrograms() { effects_.initFxPrograms(); }

void PstMgr::initFxPresetModels() { effects_.initFxPresetModels(); }

void PstMgr::exposeFxModels(QQmlContext* context) { effects_.exposeModels(context); }

// The value goes on together with its range; nothing is clamped or scaled here.
void PstMgr::eqSliderValueChanged(int idx, float value, float minVal, float maxVal) {
    effects_.eqSliderValueChanged(idx, value, minVal, maxVal);
}

void PstMgr::reSliderValueChanged(int idx, float value, float minVal, float maxVal) {
    effects_.reSliderValueChanged(idx, value, minVal, maxVal);
}

// Despite the name, true turns the effect on: the flag reaches setEffectOn uninverted.
void PstMgr::eqSetByPass(int p_fxType, bool p_flag) { effects_.setEffectOn(p_fxType, p_flag); }

// True means on, not bypassed.
bool PstMgr::eqGetByPass(int p_fxType) { return effects_.effectOn(p_fxType); }

void PstMgr::eq_Reset(int p_idx) { effects_.eqReset(p_idx); }

// Despite its prefix, this one goes to the reverb reset.
void PstMgr::di_Reset(int p_idx) { effects_.reverbReset(p_idx); }
