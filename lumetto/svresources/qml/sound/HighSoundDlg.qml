// Asks whether the high-quality sound library shall be downloaded.
import QtQuick 2.15
import QtQuick.Controls 2.15

Dialog {
    title: "Sound library"
    modal: true
    standardButtons: Dialog.Yes | Dialog.No
    x: (parent.width - width) / 2; y: (parent.height - height) / 2
    onAccepted: pstMgr.onHighSoundSelected()
    Label { text: "The high-quality sound library is not installed.\nDownload it now?" }
}
