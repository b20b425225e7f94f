// Asks whether the high-quality sound library shall be downloaded.
import QtQuick 2.15
import QtQuick.Controls 2.15

Dialog {
    title: wordset.pst_sound_library
    modal: true
    standardButtons: Dialog.Yes | Dialog.No
    x: (parent.width - width) / 2; y: (parent.height - height) / 2
    onAccepted: pstMgr.onHighSoundSelected()
    Label { text: wordset.pst_high_sound_question }
}
