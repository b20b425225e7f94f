// The application's name and version and the maker's address, as the service gives them.
import QtQuick 2.15
import QtQuick.Controls 2.15

AccountPopup {
    id: page
    objectName: "aboutPage"
    title: wordset.pst_about
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Re-read each time the page opens.
    property int shown: 0
    onAboutToShow: shown += 1

    Label { objectName: "aboutName"; text: (page.shown, pstMgr.getAppName()); color: "white"; font.pixelSize: 18; font.bold: true }
    Label { objectName: "aboutVersion"; text: wordset.pst_version + " : " + (page.shown, pstMgr.getAppVersion()); color: "#b8bfd0" }
    Label { objectName: "aboutAddress"; width: 320; wrapMode: Text.WordWrap; text: ": " + (page.shown, pstMgr.getAdminAddress()); color: "#b8bfd0" }
    Label { objectName: "aboutPhone"; text: ": " + (page.shown, pstMgr.getAdminPhoneNum()); color: "#b8bfd0" }
    Label { objectName: "aboutEmail"; text: ": " + (page.shown, pstMgr.getAdminEmail()); color: "#b8bfd0" }
    Label {
        objectName: "aboutWebsite"
        text: "<u>" + (page.shown, pstMgr.getAdminWebsite()) + "</u>"
        color: "#8ab4f8"
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: pstMgr.openWebSite("http://" + pstMgr.getAdminWebsite())
        }
    }
    Button { width: 320; text: wordset.pst_close; onClicked: page.close() }
}
