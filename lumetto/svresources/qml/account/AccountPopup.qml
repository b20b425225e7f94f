// The frame of an account page: a modal panel with a title, a close button and a message line
// under the form. While a request to the service waits, a busy sign and a Cancel button replace
// the form's use and the close button.
import QtQuick 2.15
import QtQuick.Controls 2.15

Popup {
    id: panel
    property string title: ""
    property string message: ""
    property color messageColor: "#ff8a80"
    property bool busy: false
    default property alias content: form.data

    // Runs `call` (a request of pstMgr, which waits for the service while the window keeps
    // running) behind the busy sign; its answer.
    function request(call) {
        busy = true
        try {
            return call()
        } finally {
            busy = false
        }
    }
    // What failed in the last request, in words; "" when the service answered.
    function problem() {
        return pstMgr.accountProblem()
    }
    // That problem, or `fallback` when the service answered.
    function problemOr(fallback) {
        var text = problem()
        return text.length > 0 ? text : fallback
    }
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    padding: 24
    closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape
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
        // The title, and the close button: a visible way out besides Escape.
        Item {
            width: Math.max(form.width, titleLabel.implicitWidth + closeButton.width + 8)
            height: Math.max(titleLabel.implicitHeight, closeButton.height)
            Label {
                id: titleLabel
                anchors { left: parent.left; right: closeButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                text: panel.title
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 20
                font.bold: true
            }
            ToolButton {
                id: closeButton
                objectName: "closeButton"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                width: 36
                height: 36
                text: "\u2715"
                enabled: !panel.busy
                focusPolicy: Qt.NoFocus
                Accessible.name: wordset.pst_close
                ToolTip.visible: hovered
                ToolTip.text: wordset.pst_close
                ToolTip.delay: 700
                onClicked: panel.close()
            }
        }
        Column { id: form; spacing: 10; enabled: !panel.busy }
        Row {
            objectName: "busyRow"
            spacing: 12
            visible: panel.busy
            BusyIndicator { objectName: "busySign"; running: panel.busy; width: 32; height: 32; palette.dark: "#f0c85a" }
            Button {
                objectName: "cancelRequest"
                anchors.verticalCenter: parent.verticalCenter
                text: wordset.pst_cancel
                onClicked: pstMgr.cancelAccountRequest()
            }
        }
        Label {
            objectName: "message"
            width: 320
            wrapMode: Text.WordWrap
            visible: text.length > 0
            // The service's answers show here too: plain text.
            textFormat: Text.PlainText
            text: panel.message
            color: panel.messageColor
        }
    }
}
