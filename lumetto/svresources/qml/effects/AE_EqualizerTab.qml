import QtQuick 2.15

AE_EffectTab {
    fxType: 0
    presetModel: eqPresetModel
    parameterList: AE_EqualizerListView {}
    onPresetChosen: pstMgr.eq_Reset(index)
}
