// Shown in place of the intro screen while the service could not be reached.
import QtQuick 2.15
import QtQuick.Controls 2.15

Rectangle {
    id: panel
    objectName: "checkNetPanel"
    color: "#1f2433"
    radius: 8
    implicitWidth: 460
    implicitHeight: 220

    Column {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 14
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: wordset.pst_check_net_1
            color: "white"
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: wordset.pst_check_net_2
            color: "#b8bfd0"
        }
        Button {
            objectName: "refreshButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: wordset.pst_refresh
            palette.button: "#3a4260"
            palette.buttonText: "white"
            onClicked: pstMgr.refreshConnection()
        }
    }
}
