// A new password: the current one is checked by the service first; success logs out.
import QtQuick 2.15
import QtQuick.Controls 2.15

AccountPopup {
    id: page
    objectName: "passwordChangePage"
    title: wordset.pst_change_password
    property alias currentPassword: currentField.text
    property alias newPassword: newField.text
    property alias confirmPassword: confirmField.text
    signal changed()

    onAboutToShow: {
        currentField.text = ""
        newField.text = ""
        confirmField.text = ""
        message = ""
    }
    function submit() {
        var current = currentField.text
        if (!request(function() { return pstMgr.isCorrectPassword(current) })) {
            message = problemOr(wordset.pst_password_err)
            return false
        }
        if (newField.text !== confirmField.text) {
            message = wordset.pst_confirm_pwd_err
            return false
        }
        var password = newField.text
        if (!request(function() { return pstMgr.changeProfile(password) }) && problem().length > 0) {
            message = problem()
            return false
        }
        message = ""
        close()
        changed()
        return true
    }

    AccountField { id: currentField; label: wordset.pst_current_password; masked: true }
    AccountField { id: newField; label: wordset.pst_new_password; masked: true }
    AccountField { id: confirmField; label: wordset.pst_confirm_password; masked: true }
    Button { width: 320; text: wordset.pst_ok; highlighted: true; onClicked: page.submit() }
}
