// The signed-in user: back to the main page, change the password or log out.
import QtQuick 2.15
import QtQuick.Controls 2.15

AccountPopup {
    id: page
    objectName: "profilePage"
    title: wordset.pst_profile
    signal changePasswordRequested()
    signal loggedOut()

    Row {
        spacing: 14
        Rectangle {
            width: 56; height: 56; radius: 28
            color: "#3a4260"
            // A person: head and shoulders.
            Rectangle { width: 20; height: 20; radius: 10; color: "#b8bfd0"; anchors.horizontalCenter: parent.horizontalCenter; y: 9 }
            Rectangle { width: 34; height: 16; radius: 8; color: "#b8bfd0"; anchors.horizontalCenter: parent.horizontalCenter; y: 32 }
        }
        Label {
            objectName: "profileId"
            anchors.verticalCenter: parent.verticalCenter
            width: 250
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: page.visible ? pstMgr.loginID() : ""
            color: "white"
            font.pixelSize: 16
        }
    }
    Button { width: 320; text: wordset.pst_main_page; onClicked: page.close() }
    Button { width: 320; text: wordset.pst_change_password; onClicked: page.changePasswordRequested() }
    Button {
        objectName: "logoutButton"
        width: 320
        text: wordset.pst_log_out
        onClicked: {
            page.close()
            page.loggedOut()
            pstMgr.logout()
        }
    }
}
