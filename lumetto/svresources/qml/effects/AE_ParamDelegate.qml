// One parameter row; row 0 shows the master volume instead of its own value. A row that has
// its word in rowNames shows that word in place of the model's name (band names stay as they are).
import QtQuick 2.15
import "../controls"

SliderPropCtrl {
    id: row
    property real rowValue: 0
    property var rowNames: []
    signal movedTo(real value)

    text: index < rowNames.length ? rowNames[index] : model.name
    minVal: model.minvalue
    maxVal: model.maxvalue
    stepVal: model.stepvalue
    suffixStr: model.suffix
    fixedNum: model.fixnum

    function readValue() { value = index === 0 ? pstMgr.getMasterVolume() : rowValue }
    Component.onCompleted: readValue()
    onVisibleChanged: if (visible) readValue()
    onMoved: movedTo(value)
}
