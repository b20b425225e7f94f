// The frame of an account page: a modal panel with a title and a message line under the form.
import QtQuick 2.15
import QtQuick.Controls 2.15

Popup {
    id: panel
    property string title: ""
    property string message: ""
    property color messageColor: "#ff8a80"
    default property alias content: form.data
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    padding: 24
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: "#2f3546"; radius: 8; border.color: "#4a5268" }
    palette.button: "#3a4260"
    palette.buttonText: "white"
    palette.windowText: "white"
    palette.mid: "#4a5268"
    palette.dark: "#5b6ca8"
    palette.highlight: "#f0c85a"
    palette.highlightedText: "#1b1f2b"

    contentItem: Column {
        spacing: 12
        Label { text: panel.title; color: "white"; font.pixelSize: 20; font.bold: true }
        Column { id: form; spacing: 10 }
        Label {
            objectName: "message"
            width: 320
            wrapMode: Text.WordWrap
            visible: text.length > 0
            text: panel.message
            color: panel.messageColor
        }
    }
}
