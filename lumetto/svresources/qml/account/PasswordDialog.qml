// Password recovery: the service mails a temporary password; its answer shows under the form.
import QtQuick 2.15
import QtQuick.Controls 2.15

AccountPopup {
    id: page
    objectName: "passwordDialog"
    title: wordset.pst_forgot_pwd
    property alias email: emailField.text
    messageColor: "#f0c85a"

    function submit() {
        var email = emailField.text
        var answer = request(function() { return pstMgr.findPassword(email) })
        message = problemOr(answer)
    }

    AccountField { id: emailField; label: wordset.pst_email }
    Button { width: 320; text: wordset.pst_send_pwd_reset; highlighted: true; onClicked: page.submit() }
}
