// A size from `from` to `to` in whole steps, with its number beside it; `moved` carries the value.
import QtQuick 2.15
import QtQuick.Controls 2.15

Row {
    id: size
    property alias from: slider.from
    property alias to: slider.to
    property alias value: slider.value
    property alias slider: slider
    // How the number beside the slider reads.
    property var format: function(value) { return value }
    signal moved(int value)
    spacing: 8

    Slider {
        id: slider
        width: 220
        stepSize: 1
        snapMode: Slider.SnapAlways
        onMoved: size.moved(Math.round(value))
    }
    Label {
        width: 56
        text: size.format(Math.round(slider.value))
        color: "#222222"
        font.pixelSize: 15
        anchors.verticalCenter: parent.verticalCenter
    }
}
