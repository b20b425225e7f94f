// The colour picker over a settings page: one picker, opened for the colour a button names;
// OK hands the chosen name to the callback that opened it.
import QtQuick 2.15
import QtQuick.Controls 2.15
import ".."

SteadyPopup {
    id: popup
    objectName: "colorPickerPopup"
    property var chosenCallback: null
    property alias picker: picker
    modal: true
    padding: 0
    anchors.centerIn: Overlay.overlay
    width: picker.width
    height: picker.height
    background: Item {}

    function openFor(title, colour, chosen) {
        picker.title = title
        picker.color = colour
        chosenCallback = chosen
        open()
    }

    ColorPicker {
        id: picker
        objectName: "colorPicker"
        onAccepted: {
            if (popup.chosenCallback) popup.chosenCallback(name)
            popup.close()
        }
        onCancelled: popup.close()
    }
}
