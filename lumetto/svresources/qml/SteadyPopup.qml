// A modal popup that a double click on the button opening it leaves open: the pair's second
// click, which lands outside the new popup, does not close it. The next press outside does, however
// soon it comes. It holds the keys while open and gives them back when it closes.
import QtQuick 2.15
import QtQuick.Controls 2.15

Popup {
    id: popup
    // Whether a press outside closes it by now: after a double click's time, or after the one
    // click outside that a double click brings.
    property bool settled: false

    modal: true
    focus: true
    closePolicy: settled ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.CloseOnEscape
    onAboutToShow: {
        settled = false
        settling.restart()
    }
    Timer {
        id: settling
        interval: Qt.styleHints.mouseDoubleClickInterval
        onTriggered: popup.settled = true
    }
    Connections {
        target: popup.Overlay.overlay
        function onReleased() { if (popup.visible) popup.settled = true }
    }
}
