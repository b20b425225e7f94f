// Shown while the high-quality sound library is still downloading.
import QtQuick 2.15
import QtQuick.Controls 2.15

Dialog {
    title: "Sound library"
    modal: true
    standardButtons: Dialog.Ok
    x: (parent.width - width) / 2; y: (parent.height - height) / 2
    Label { text: "The high-quality sound library is being downloaded.\nPlease wait until the download completes." }
}
