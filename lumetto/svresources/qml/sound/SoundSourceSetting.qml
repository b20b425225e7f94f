// Sound source: the audio device and the sound library (general or high quality), with the
// download progress of the high-quality library.
import QtQuick 2.15
import QtQuick.Controls 2.15

Column {
    id: soundSource
    spacing: 8
    signal openWarning()
    signal openDownloadQuestion()
    property bool deviceGuard: false
    // The library buttons act only on the user's changes, not on their first values.
    property bool ready: false

    Row {
        spacing: 10
        visible: Qt.platform.os !== "android"
        Label { text: wordset.pst_audio_device; width: 150; anchors.verticalCenter: parent.verticalCenter }
        ComboBox {
            id: deviceCombo
            objectName: "deviceCombo"
            width: 200
            model: ["MME", "WASAPI", "ASIO (Dravik)"]
            currentIndex: pstMgr.getAudioType()
            onCurrentIndexChanged: {
                if (soundSource.deviceGuard || currentIndex < 0 || currentIndex > 2)
                    return
                if (currentIndex === pstMgr.getAudioType())
                    return
                var answer = pstMgr.setAudioDeviceFromIdx(currentIndex)
                if (answer !== currentIndex) {
                    soundSource.deviceGuard = true
                    currentIndex = answer
                    soundSource.deviceGuard = false
                }
            }
        }
        Button { objectName: "installAsio"; text: wordset.pst_install_asio; onClicked: pstMgr.setupBrannick() }
    }

    Row {
        spacing: 10
        Label { text: wordset.pst_sound_library; width: 150; anchors.verticalCenter: parent.verticalCenter }
        RadioButton {
            id: highSound
            objectName: "highSound"
            text: wordset.pst_high_quality
            checkable: false
            checked: pstMgr.isHalvorn()
            onClicked: {
                if (pstMgr.isSoundDownloading()) {
                    checked = false
                    generalSound.checked = true
                    soundSource.openWarning()
                } else if (pstMgr.isHighSoundInstall()) {
                    checked = true
                    generalSound.checked = false
                    pstMgr.onHighSoundSelected()
                } else {
                    checked = false
                    generalSound.checked = true
                    soundSource.openDownloadQuestion()
                }
            }
        }
        RadioButton {
            id: generalSound
            objectName: "generalSound"
            text: wordset.pst_general
            checkable: false
            checked: !pstMgr.isHalvorn()
            onClicked: checked = true
            onCheckedChanged: {
                if (checked && soundSource.ready) {
                    highSound.checked = false
                    pstMgr.onGeneralSoundSelected()
                }
            }
        }
    }

    // The bar, and under it what the download reports, over the width the page gives.
    Row {
        spacing: 10
        Label { text: wordset.pst_download; width: 150; height: progressbar.height; verticalAlignment: Text.AlignVCenter }
        Column {
            spacing: 4
            PProgressBar { id: progressbar; objectName: "progressbar"; from: 0; to: 100; width: 200 }
            Label {
                id: txtDownLoadLog
                objectName: "txtDownLoadLog"
                width: Math.max(200, soundSource.width - 160)
                visible: text.length > 0
                wrapMode: Text.Wrap
            }
        }
    }

    Component.onCompleted: {
        pstMgr.setSoundDownloadProgBar(progressbar, txtDownLoadLog, highSound, generalSound)
        ready = true
    }
}
