// The application's name and version and the maker's address, as the service gives them. Before
// the service has answered, the page names the program and says why the rest is missing.
import QtQuick 2.15
import QtQuick.Controls 2.15

AccountPopup {
    id: page
    objectName: "aboutPage"
    title: wordset.pst_about
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Re-read each time the page opens; a text the service has not given leaves out its line.
    property int shown: 0
    onAboutToShow: shown += 1
    readonly property string appName: (shown, pstMgr.getAppName())
    readonly property string appVersion: (shown, pstMgr.getAppVersion())
    readonly property string address: (shown, pstMgr.getAdminAddress())
    readonly property string phone: (shown, pstMgr.getAdminPhoneNum())
    readonly property string email: (shown, pstMgr.getAdminEmail())
    readonly property string website: (shown, pstMgr.getAdminWebsite())

    // Every text here is the service's: plain text, never markup.
    Label { objectName: "aboutName"; textFormat: Text.PlainText; text: page.appName.length > 0 ? page.appName : "Lumetto"; color: "white"; font.pixelSize: 18; font.bold: true }
    Label { objectName: "aboutVersion"; textFormat: Text.PlainText; visible: page.appVersion.length > 0; text: wordset.pst_version + ": " + page.appVersion; color: "#b8bfd0" }
    Label { objectName: "aboutAddress"; textFormat: Text.PlainText; visible: page.address.length > 0; width: 320; wrapMode: Text.WordWrap; text: wordset.pst_address + ": " + page.address; color: "#b8bfd0" }
    Label { objectName: "aboutPhone"; textFormat: Text.PlainText; visible: page.phone.length > 0; width: 320; wrapMode: Text.Wrap; text: wordset.pst_phone + ": " + page.phone; color: "#b8bfd0" }
    Label { objectName: "aboutEmail"; textFormat: Text.PlainText; visible: page.email.length > 0; width: 320; wrapMode: Text.Wrap; text: wordset.pst_email + ": " + page.email; color: "#b8bfd0" }
    Label {
        objectName: "aboutWebsite"
        visible: page.website.length > 0
        width: Math.min(implicitWidth, 320)
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: page.website
        font.underline: true
        color: "#8ab4f8"
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: pstMgr.openWebSite("http://" + page.website)
        }
    }
    Label {
        objectName: "aboutOffline"
        visible: page.appVersion.length === 0
        width: 320
        wrapMode: Text.WordWrap
        text: wordset.pst_check_net_1
        color: "#b8bfd0"
    }
    Button { width: 320; text: wordset.pst_close; onClicked: page.close() }
}
