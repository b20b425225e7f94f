// The recording dialog, opened when a recording ends: listen to it, save it as an MP3 named
// after the song, or throw it away.
import QtQuick 2.15
import QtQuick.Controls 2.15

Popup {
    id: dialog
    objectName: "recordDialog"
    // The last save: its path, or empty with saveFailed after a failed save.
    property string savedPath: ""
    property bool saveFailed: false
    readonly property string playImage: "../image/StaffMenu/bluePlay.png"
    readonly property string pauseImage: "../image/StaffMenu/pause.png"

    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(480, (parent ? parent.width : 480) - 40)
    padding: 20

    // The end of a song or the record button: a running recording stops and the dialog opens;
    // false when no recording ran.
    function finishRecording() {
        if (!pstMgr.isRecording()) return false
        pstMgr.record()
        open()
        return true
    }

    onOpened: {
        savedPath = ""
        saveFailed = false
        playButton.imgPath = playImage
    }
    onClosed: {
        pstMgr.pauseRecordFile()
        playButton.imgPath = playImage
    }

    background: Rectangle { color: "#2f3546"; radius: 8; border.color: "#4a5268" }

    Column {
        width: parent.width
        spacing: 16

        Label {
            objectName: "recordTitle"
            text: wordset.pst_recording
            font.pixelSize: 18
            font.bold: true
            color: "white"
        }
        Row {
            spacing: 12
            StaffMenuButton {
                id: playButton
                objectName: "recordPlayButton"
                width: 48
                height: 48
                imgPath: dialog.playImage
                tip: wordset.pst_record_listen
                background: Rectangle { radius: width / 2; color: playButton.pressed ? "#3d4a66" : "#263042"
                                        border.color: "#5aa9f0"; border.width: 2 }
                // The manager shows the play picture again at the end of the recording.
                onClicked: {
                    imgPath = imgPath === dialog.pauseImage ? dialog.playImage : dialog.pauseImage
                    pstMgr.playRecordFile(playButton)
                }
            }
            Label {
                text: wordset.pst_record_listen
                color: "#dde2ee"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Label {
            objectName: "recordSaveState"
            width: parent.width
            visible: text.length > 0
            wrapMode: Text.WrapAnywhere
            color: dialog.saveFailed ? "#ff8a80" : "#9be2b0"
            text: dialog.saveFailed ? wordset.pst_record_save_failed
                                    : (dialog.savedPath.length > 0 ? wordset.pst_record_saved + " " + dialog.savedPath : "")
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "recordDiscardButton"
                text: wordset.pst_record_discard
                onClicked: {
                    pstMgr.deleteRecordTempFile()
                    dialog.close()
                }
            }
            Button {
                objectName: "recordSaveButton"
                text: wordset.pst_record_save
                onClicked: {
                    pstMgr.pauseRecordFile()
                    playButton.imgPath = dialog.playImage
                    dialog.savedPath = pstMgr.saveRecordFile()
                    dialog.saveFailed = dialog.savedPath.length === 0
                }
            }
            Button {
                objectName: "recordCloseButton"
                text: wordset.pst_close
                onClicked: dialog.close()
            }
        }
    }
}
