// The sixteen channels of the song: mute, instrument, volume and reverb.
import QtQuick 2.15
import QtQuick.Controls 2.15

ListView {
    id: list
    clip: true
    model: instrumentModel
    signal openPicker(int row)
    // The width of the channel boxes' column, as the header's.
    property real channelColumnWidth: 70
    // Sixteen rows seldom fit: the bar shows there are more.
    ScrollBar.vertical: ScrollBar {
        objectName: "channelScrollBar"
        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }

    delegate: Row {
        id: line
        spacing: 12
        height: 46
        property bool knobsOn: model.name !== "" && model.muteState
        CheckBox {
            width: list.channelColumnWidth
            text: model.no
            checked: model.name !== "" && model.muteState
            anchors.verticalCenter: parent.verticalCenter
            onClicked: {
                pstMgr.setMute(index, !checked)
                line.knobsOn = checked
            }
        }
        Button {
            objectName: "instrumentName"
            width: 260
            text: model.name
            flat: true
            contentItem: Label {
                text: parent.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            anchors.verticalCenter: parent.verticalCenter
            onClicked: if (model.name !== "") list.openPicker(index)
        }
        Dial {
            objectName: "volumeKnob" + index
            width: 44; height: 44; from: 0; to: 127; stepSize: 1
            value: model.volume
            enabled: line.knobsOn
            onMoved: pstMgr.setChannelVolume(index, Math.round(value))
        }
        Label { width: 36; text: model.volume; anchors.verticalCenter: parent.verticalCenter }
        Dial {
            objectName: "reverbKnob" + index
            width: 44; height: 44; from: 0; to: 127; stepSize: 1
            value: model.reverb
            enabled: line.knobsOn
            onMoved: pstMgr.setChannelReverb(index, Math.round(value))
        }
        Label { width: 36; text: model.reverb; anchors.verticalCenter: parent.verticalCenter }
    }
}
