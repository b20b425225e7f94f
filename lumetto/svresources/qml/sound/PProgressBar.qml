// The sound library download's bar: "value" of "to" bytes, filled in proportion, with the percent.
// While the length is unknown ("indeterminate") a block moves along it and no percent shows.
import QtQuick 2.15
import QtQuick.Controls 2.15

Rectangle {
    id: bar
    property real from: 0
    property real to: 100
    property real value: 0
    property bool indeterminate: false
    readonly property real fraction: to > from ? Math.max(0, Math.min(1, (value - from) / (to - from))) : 0
    implicitWidth: 200
    implicitHeight: 18
    radius: height / 2
    color: "#1f2433"
    border.color: "#4a5268"
    clip: true

    Rectangle {
        objectName: "fill"
        visible: !bar.indeterminate
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 2 }
        width: (parent.width - 4) * bar.fraction
        radius: height / 2
        color: "#f0c85a"
    }
    Rectangle {
        id: runner
        objectName: "runner"
        visible: bar.indeterminate
        y: 2
        width: (bar.width - 4) / 4
        height: bar.height - 4
        radius: height / 2
        color: "#f0c85a"
        SequentialAnimation on x {
            running: bar.indeterminate && bar.visible
            loops: Animation.Infinite
            NumberAnimation { from: 2; to: bar.width - runner.width - 2; duration: 900; easing.type: Easing.InOutQuad }
            NumberAnimation { from: bar.width - runner.width - 2; to: 2; duration: 900; easing.type: Easing.InOutQuad }
        }
    }
    Label {
        objectName: "percent"
        anchors.centerIn: parent
        visible: !bar.indeterminate
        text: Math.floor(bar.fraction * 100) + "%"
        color: bar.fraction > 0.5 ? "#1b1f2b" : "white"
        font.pixelSize: 11
    }
}
