// The menu at the left edge: the login button (the id once signed in), closing the open song
// and the About page.
import QtQuick 2.15
import QtQuick.Controls 2.15

Drawer {
    id: menu
    objectName: "leftMenu"
    edge: Qt.LeftEdge
    // Opened by the bar's menu button only: a drag at the window's edge belongs to the score.
    dragMargin: 0
    width: 260
    height: parent ? parent.height : 600
    property string loginCaption: pstMgr.isLogedIn() ? pstMgr.loginID() : wordset.pst_login
    signal loginClicked()
    signal aboutClicked()
    background: Rectangle { color: "#232838" }
    onAboutToShow: closeSong.enabled = pstMgr.isMidiOpened()

    Column {
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 24 }
        spacing: 4
        ItemDelegate {
            objectName: "btnLogin"
            width: parent.width
            text: menu.loginCaption
            contentItem: Label { text: parent.text; textFormat: Text.PlainText; color: "white"; elide: Text.ElideRight; font.bold: true }
            onClicked: {
                menu.close()
                menu.loginClicked()
            }
        }
        Rectangle { width: parent.width - 24; height: 1; color: "#4a5268"; anchors.horizontalCenter: parent.horizontalCenter }
        ItemDelegate {
            id: closeSong
            objectName: "btnCloseSong"
            width: parent.width
            text: wordset.pst_close_song
            contentItem: Label { text: parent.text; color: parent.enabled ? "#b8bfd0" : "#5d6478" }
            onClicked: {
                menu.close()
                pstMgr.closeMidi()
            }
        }
        ItemDelegate {
            objectName: "btnAbout"
            width: parent.width
            text: wordset.pst_about
            contentItem: Label { text: parent.text; color: "#b8bfd0" }
            onClicked: {
                menu.close()
                if (!pstMgr.isLoadAppInfo()) pstMgr.setAppInfo()
                menu.aboutClicked()
            }
        }
    }
}
