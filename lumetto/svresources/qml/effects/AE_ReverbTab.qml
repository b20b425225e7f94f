import QtQuick 2.15

AE_EffectTab {
    fxType: 2
    presetModel: rePresetModel
    parameterList: AE_ReverbListView {}
    onPresetChosen: pstMgr.di_Reset(index)
}
