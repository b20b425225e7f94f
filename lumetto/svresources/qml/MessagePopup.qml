// A centred message with one button; opened by the main page's counters.
import QtQuick 2.15
import QtQuick.Controls 2.15

Popup {
    id: popup
    property alias title: titleLabel.text
    property alias text: textLabel.text
    modal: true
    // The popup takes the keys while it shows: Return and Enter answer OK, Escape closes it.
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(460, (parent ? parent.width : 460) - 40)
    padding: 20

    onOpened: okButton.forceActiveFocus()

    background: Rectangle { color: "#2f3546"; radius: 8; border.color: "#4a5268" }

    Column {
        width: parent.width
        spacing: 14
        Label {
            id: titleLabel
            font.pixelSize: 18
            font.bold: true
            color: "white"
        }
        Label {
            id: textLabel
            // Notices may quote the web service (file names, its answers): never markup.
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.WordWrap
            color: "#dde2ee"
        }
        Button {
            id: okButton
            objectName: "messageOk"
            anchors.right: parent.right
            text: wordset.pst_ok
            onClicked: popup.close()
            Keys.onReturnPressed: popup.close()
            Keys.onEnterPressed: popup.close()
        }
    }
}
