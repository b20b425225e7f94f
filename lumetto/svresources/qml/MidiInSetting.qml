// The MIDI input page: one check box per device; ticking one opens it and closes the others.
import QtQuick 2.15
import QtQuick.Controls 2.15

Rectangle {
    id: midiInPage
    // The light panel of the other settings pages; the texts follow the chosen language.
    color: "#f4f5f8"
    property string noDeviceText: wordset.pst_no_midi_device_warn
    property int deviceCount: 0

    function refresh() {
        pstMgr.refreshMidiInList()
        deviceCount = pstMgr.getMidiInDeviceCount()
    }

    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: if (visible) refresh()

    Column {
        anchors { fill: parent; margins: 16 }
        spacing: 10

        Row {
            spacing: 12
            Label { objectName: "midiInTitle"; text: wordset.pst_midi_input; color: "#222222"
                    font.pixelSize: 20; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
            Button { objectName: "midiInRefresh"; text: wordset.pst_new_repair; onClicked: midiInPage.refresh() }
            CheckBox {
                objectName: "midiLog"
                text: wordset.pst_midi_log
                palette.windowText: "#222222"
                onToggled: pstMgr.setLogFlag(checked)
            }
        }

        Label {
            id: notice
            objectName: "midiInNotice"
            // Follows the list, which a scan finding nothing leaves as it was.
            visible: midiInPage.deviceCount === 0
            color: "#b03a2e"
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
                palette.windowText: "#222222"
                // Device names are the system's: letters, never markup.
                contentItem: Text {
                    leftPadding: parent.indicator.width + parent.spacing
                    text: parent.text
                    textFormat: Text.PlainText
                    color: "#222222"
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    pstMgr.changeMidiInState(index, checked)
                    midiInPage.deviceCount = pstMgr.getMidiInDeviceCount()
                }
            }
        }
    }
}
