// The devices casting has found: a host's connected clients, each with a button that drops it,
// or a client's hosts with a connect button. Names and addresses come from the peers: plain text.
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
            objectName: "deviceLabel" + index
            anchors { left: parent.left; leftMargin: 12; right: connectButton.left; rightMargin: 8
                      verticalCenter: parent.verticalCenter }
            elide: Text.ElideRight
            color: "white"
            textFormat: Text.PlainText
            text: wordset.pst_ip_address + ":  " + name + "   " + ip
        }
        Button {
            id: connectButton
            objectName: "connectButton" + index
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            visible: !pserver
            text: pconnect ? wordset.pst_ip_connected : wordset.pst_ip_connect
            onClicked: pstMgr.connectTcpHost(index)
        }
        Button {
            objectName: "dropButton" + index
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            visible: pserver
            text: wordset.pst_remove
            onClicked: pstMgr.dropCastClient(ip)
        }
    }
}
