// Volume page: sound source, master volume and the two hand channels.
import QtQuick 2.15
import QtQuick.Controls 2.15

Flickable {
    id: volumeTab
    contentHeight: column.height + 20
    contentWidth: width
    clip: true
    signal openWarning()
    signal openDownloadQuestion()

    function readHands() {
        rightSlider.value = pstMgr.getChannelVolume(0)
        leftSlider.value = pstMgr.getChannelVolume(1)
        rightSwitch.checked = !pstMgr.getMuteState(0)
        leftSwitch.checked = !pstMgr.getMuteState(1)
        masterSlider.value = pstMgr.getMasterVolume()
    }
    onVisibleChanged: if (visible) readHands()
    Component.onCompleted: readHands()

    Column {
        id: column
        x: 16; y: 12
        spacing: 14

        SoundSourceSetting {
            width: volumeTab.width - 32
            onOpenWarning: volumeTab.openWarning()
            onOpenDownloadQuestion: volumeTab.openDownloadQuestion()
        }

        Row {
            spacing: 10
            Label { text: wordset.pst_master_volume; width: 150; anchors.verticalCenter: parent.verticalCenter }
            Slider {
                id: masterSlider; objectName: "masterSlider"; width: 300; from: 0; to: 100; stepSize: 1
                onMoved: pstMgr.setMasterVolume(value)
            }
            Label { text: Math.round(masterSlider.value) + "%"; anchors.verticalCenter: parent.verticalCenter }
        }

        Row {
            spacing: 10
            Label { text: wordset.pst_both_hands; width: 150; anchors.verticalCenter: parent.verticalCenter }
            Slider {
                id: bothSlider; objectName: "bothSlider"; width: 300; from: 0; to: 127; stepSize: 1; value: 100
                // A hand that is switched off keeps its volume (-1 leaves a channel as it is).
                onMoved: {
                    if (rightSwitch.checked) rightSlider.value = value
                    if (leftSwitch.checked) leftSlider.value = value
                    pstMgr.setBothHandVolume(rightSwitch.checked ? value : -1, leftSwitch.checked ? value : -1)
                }
            }
        }

        Row {
            spacing: 10
            Label { text: wordset.pst_right_hand; width: 150; anchors.verticalCenter: parent.verticalCenter }
            Slider {
                id: rightSlider; objectName: "rightSlider"; width: 300; from: 0; to: 127; stepSize: 1
                enabled: rightSwitch.checked
                onMoved: pstMgr.setChannelVolume(0, value, true)
            }
            Switch { id: rightSwitch; objectName: "rightSwitch"; onToggled: pstMgr.setMute(0, !checked) }
        }

        Row {
            spacing: 10
            Label { text: wordset.pst_left_hand; width: 150; anchors.verticalCenter: parent.verticalCenter }
            Slider {
                id: leftSlider; objectName: "leftSlider"; width: 300; from: 0; to: 127; stepSize: 1
                enabled: leftSwitch.checked
                onMoved: pstMgr.setChannelVolume(1, value, true)
            }
            Switch { id: leftSwitch; objectName: "leftSwitch"; onToggled: pstMgr.setMute(1, !checked) }
        }
    }
}
