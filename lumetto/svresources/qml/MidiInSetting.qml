// The MIDI input page: one check box per device; ticking one opens it and closes the others.
import QtQuick 2.15
import QtQuick.Controls 2.15

Rectangle {
    id: midiInPage
    color: "#2b2b2b"
    property string noDeviceText: "No MIDI device connected. Please connect the MIDI device."

    function refresh() {
        pstMgr.refreshMidiInList()
    }

    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: if (visible) refresh()

    Column {
        anchors { fill: parent; margins: 16 }
        spacing: 10

        Row {
            spacing: 12
            Label { text: "MIDI Input"; color: "white"; font.pixelSize: 20; font.bold: true }
            Button { text: "Refresh"; onClicked: midiInPage.refresh() }
        }

        Label {
            id: notice
            // Follows the list, which a scan finding nothing leaves as it was.
            visible: deviceList.count === 0
            color: "#ffb0a0"
            text: midiInPage.noDeviceText
            wrapMode: Text.WordWrap
            width: parent.width
        }

        ListView {
            id: deviceList
            objectName: "MidiInList"
            width: parent.width
            height: parent.height - 80
            clip: true
            model: midiInModel
            delegate: CheckBox {
                width: deviceList.width
                text: model.name
                checked: model.checkState
                palette.windowText: "white"
                onClicked: pstMgr.changeMidiInState(index, checked)
            }
        }
    }
}
