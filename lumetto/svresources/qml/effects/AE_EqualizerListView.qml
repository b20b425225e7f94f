// The equaliser's rows: master volume, gain and the five bands.
import QtQuick 2.15
import "../controls"

ListView {
    id: list
    objectName: "AE_EqualizerListView"
    model: eaEqualizerModel
    clip: true
    delegate: AE_ParamDelegate {
        width: list.width
        rowValue: eqvalue
        rowNames: [wordset.pst_master_volume, wordset.pst_fx_gain]
        onMovedTo: if (list.enabled) pstMgr.eqSliderValueChanged(index, value, minVal, maxVal)
    }
}
