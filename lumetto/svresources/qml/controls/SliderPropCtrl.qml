// A labelled slider with its value shown after it: fixedNum decimals, then suffixStr.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: ctrl
    property alias text: label.text
    property int textWidth: 130
    property int valueWidth: 90
    property real minVal: 0
    property real maxVal: 100
    property real stepVal: 1
    property real value: 0
    property string suffixStr: ""
    property int fixedNum: 0
    // The user moved the slider; value holds where to.
    signal moved()

    implicitWidth: 520
    implicitHeight: 40

    Label {
        id: label
        width: ctrl.textWidth
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
    }
    Slider {
        id: slider
        anchors { left: label.right; right: valueText.left; verticalCenter: parent.verticalCenter; margins: 6 }
        from: ctrl.minVal
        to: ctrl.maxVal
        stepSize: ctrl.stepVal
        value: ctrl.value
        onMoved: {
            ctrl.value = value
            ctrl.moved()
        }
    }
    Label {
        id: valueText
        width: ctrl.valueWidth
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        horizontalAlignment: Text.AlignRight
        text: Number(ctrl.value).toFixed(ctrl.fixedNum) + ctrl.suffixStr
    }
}
