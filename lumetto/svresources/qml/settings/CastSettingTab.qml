// Casting: the own address, the role (host, client or none) and the devices found.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: tab

    Column {
        id: controls
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 8

        Row {
            spacing: 12
            Label { text: wordset.pst_my_ip; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
            ComboBox {
                id: myIpBox
                objectName: "myIpBox"
                width: 220
                model: myIpAddressModel
                textRole: "name"
                currentIndex: 0
                onDisplayTextChanged: pstMgr.setMyIp(displayText)
                Component.onCompleted: pstMgr.setMyIp(displayText)
            }
        }
        Row {
            spacing: 12
            RadioButton {
                objectName: "hostModeButton"
                text: wordset.pst_host_mode
                onCheckedChanged: if (checked) pstMgr.setCastHost()
            }
            RadioButton {
                objectName: "clientModeButton"
                text: wordset.pst_client_mode
                onCheckedChanged: if (checked) pstMgr.setCastClient()
            }
            RadioButton {
                objectName: "generalModeButton"
                text: wordset.pst_general_mode
                checked: true
                onCheckedChanged: if (checked) pstMgr.setCastGeneral()
            }
        }
        Row {
            spacing: 12
            // Kept hidden: the host mode travels but is not chosen here.
            ComboBox {
                objectName: "hostModeBox"
                visible: false
                width: 220
                model: [wordset.pst_remote_monitor_mode, wordset.pst_remote_mode, wordset.pst_mix_mode_1,
                        wordset.pst_mix_mode_2]
            }
            Button {
                objectName: "refreshButton"
                text: wordset.pst_new_repair
            }
        }
    }
    HostClientList {
        objectName: "hostClientList"
        anchors { left: parent.left; right: parent.right; top: controls.bottom; bottom: parent.bottom; margins: 16 }
    }
}
