// Shown while the high-quality sound library is still downloading.
import QtQuick 2.15
import QtQuick.Controls 2.15

Dialog {
    title: wordset.pst_sound_library
    modal: true
    standardButtons: Dialog.Ok
    x: (parent.width - width) / 2; y: (parent.height - height) / 2
    Label { text: wordset.pst_high_sound_downloading }
}
