// One list of the instrument picker: the lists stand side by side in the page that opens them,
// narrower when the page is, and within the window however the page is scrolled. A list no
// taller than the window scrolls, and its close button ends the picker.
import QtQuick 2.15
import QtQuick.Controls 2.15

Popup {
    id: popup
    // 0 the families, 1 their instruments, 2 the sound library's names
    property int column: 0
    // The close button was pressed: the page ends the whole picker.
    signal dismissed()
    readonly property int gap: 8
    // The window's height, which the list and its margins never pass.
    readonly property real roomHeight: parent && parent.Overlay.overlay ? parent.Overlay.overlay.height : 520 + 2 * gap
    width: Math.min(240, ((parent ? parent.width : 760) - 4 * gap) / 3)
    height: Math.min(520, roomHeight - 2 * gap)
    x: gap + column * (width + gap)
    y: 40
    margins: gap
    modal: false
    topPadding: 36
    background: Rectangle {
        color: "white"
        border.color: "#b8bfcc"
        ToolButton {
            objectName: "pickerClose"
            anchors { top: parent.top; right: parent.right; margins: 2 }
            width: 32; height: 32
            text: "\u2715"
            focusPolicy: Qt.NoFocus
            onClicked: {
                popup.close()
                popup.dismissed()
            }
        }
    }
}
