// The reverb's rows: master volume and the eight reverb parameters.
import QtQuick 2.15
import "../controls"

ListView {
    id: list
    objectName: "AE_ReverbListView"
    model: eaReverbModel
    clip: true
    delegate: AE_ParamDelegate {
        width: list.width
        rowValue: revalue
        rowNames: [wordset.pst_master_volume, wordset.pst_fx_wet, wordset.pst_fx_dry, wordset.pst_fx_room_size,
                   wordset.pst_fx_delay, wordset.pst_fx_width, wordset.pst_fx_lowpass, wordset.pst_fx_damp,
                   wordset.pst_fx_hipass]
        onMovedTo: if (list.enabled) pstMgr.reSliderValueChanged(index, value, minVal, maxVal)
    }
}
