// Log in with e-mail and password; leads to registration and to the password dialog.
import QtQuick 2.15
import QtQuick.Controls 2.15

AccountPopup {
    id: page
    objectName: "loginPage"
    title: wordset.pst_login
    property alias email: emailField.text
    property alias password: passwordField.text
    signal loggedIn()
    signal registerRequested()
    signal forgotRequested(string email)

    function clear() {
        emailField.text = ""
        passwordField.text = ""
        message = ""
    }
    function submit() {
        if (emailField.text.trim().length === 0) {
            message = wordset.pst_login_waring1
            return false
        }
        var email = emailField.text.trim()
        var password = passwordField.text
        if (request(function() { return pstMgr.login(email, password) })) {
            message = ""
            close()
            loggedIn()
            return true
        }
        message = problemOr(wordset.pst_login_waring)
        return false
    }

    AccountField { id: emailField; objectName: "loginEmail"; label: wordset.pst_email }
    AccountField { id: passwordField; objectName: "loginPassword"; label: wordset.pst_password; masked: true }
    Button {
        objectName: "loginButton"
        width: 320
        text: wordset.pst_login
        highlighted: true
        onClicked: page.submit()
    }
    Row {
        spacing: 16
        Button { objectName: "createAccount"; text: wordset.pst_create_account; flat: true; onClicked: page.registerRequested() }
        Label {
            objectName: "forgotPassword"
            anchors.verticalCenter: parent.verticalCenter
            text: "<u>" + wordset.pst_forgot_pwd + "</u>"
            color: "#8ab4f8"
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: page.forgotRequested(emailField.text) }
        }
    }
}
