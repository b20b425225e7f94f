// The devices casting has found: a host's clients, or a client's hosts with a connect button.
import QtQuick 2.15
import QtQuick.Controls 2.15

ListView {
    id: list
    clip: true
    spacing: 4
    model: hostClientModel
    delegate: Rectangle {
        width: list.width
        height: 40
        radius: 4
        color: "#2a3044"
        Label {
            anchors { left: parent.left; leftMargin: 12; right: connectButton.left; rightMargin: 8
                      verticalCenter: parent.verticalCenter }
            elide: Text.ElideRight
            color: "white"
            text: wordset.pst_ip_address + ":  " + name
        }
        Button {
            id: connectButton
            objectName: "connectButton" + index
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            visible: !pserver
            text: pconnect ? wordset.pst_ip_connected : wordset.pst_ip_connect
            onClicked: pstMgr.connectTcpHost(index)
        }
    }
}
