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
        onMovedTo: if (list.enabled) pstMgr.reSliderValueChanged(index, value, minVal, maxVal)
    }
}
