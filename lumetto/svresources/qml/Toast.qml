// A short message at the bottom of the page that fades out by itself.
import QtQuick 2.15
import QtQuick.Controls 2.15

Rectangle {
    id: toast
    property alias text: label.text
    function show(message) {
        label.text = message
        fade.restart()
    }

    anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 48 }
    width: Math.min(label.implicitWidth + 40, parent.width - 40)
    height: label.implicitHeight + 20
    radius: height / 2
    color: "#e6343a4c"
    border.color: "#f0c85a"
    opacity: 0
    visible: opacity > 0
    z: 100

    Label {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, toast.parent.width - 80)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: "white"
    }
    SequentialAnimation {
        id: fade
        NumberAnimation { target: toast; property: "opacity"; to: 1; duration: 150 }
        PauseAnimation { duration: 2500 }
        NumberAnimation { target: toast; property: "opacity"; to: 0; duration: 400 }
    }
}
