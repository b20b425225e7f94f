// A button with a swatch of its colour; the page opens the colour picker on a click.
import QtQuick 2.15
import QtQuick.Controls 2.15

Button {
    id: button
    property color swatch: "black"
    implicitWidth: 120
    implicitHeight: 36
    contentItem: Row {
        spacing: 8
        Rectangle {
            width: 24; height: 24; radius: 4
            color: button.swatch
            border.color: "#777777"
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: button.swatch.toString().toUpperCase()
            color: "#222222"
            font.family: "monospace"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
