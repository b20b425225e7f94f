// The sound library download's bar: "value" of "to" bytes, filled in proportion, with the percent.
import QtQuick 2.15
import QtQuick.Controls 2.15

Rectangle {
    id: bar
    property real from: 0
    property real to: 100
    property real value: 0
    readonly property real fraction: to > from ? Math.max(0, Math.min(1, (value - from) / (to - from))) : 0
    implicitWidth: 200
    implicitHeight: 18
    radius: height / 2
    color: "#1f2433"
    border.color: "#4a5268"

    Rectangle {
        objectName: "fill"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 2 }
        width: (parent.width - 4) * bar.fraction
        radius: height / 2
        color: "#f0c85a"
    }
    Label {
        anchors.centerIn: parent
        text: Math.floor(bar.fraction * 100) + "%"
        color: bar.fraction > 0.5 ? "#1b1f2b" : "white"
        font.pixelSize: 11
    }
}
