// A new account: the checks run in a fixed order and stop at the first failure.
import QtQuick 2.15
import QtQuick.Controls 2.15

AccountPopup {
    id: page
    objectName: "registerPage"
    title: wordset.pst_create_account
    property alias email: emailField.text
    property alias password: passwordField.text
    property alias confirmPassword: confirmField.text
    property alias userName: nameField.text
    property alias phone: phoneField.text
    signal registered()

    onAboutToShow: {
        for (var f of [emailField, passwordField, confirmField, nameField, phoneField]) f.text = ""
        message = ""
    }

    // The message of the first check that fails, or "".
    function check(untrimmedId) {
        var email = emailField.text.trim()
        if (email.length === 0) return wordset.pst_enter_email
        if (!pstMgr.isValidEmailAddress(email)) return wordset.pst_unvalid_email
        var id = untrimmedId ? emailField.text : email
        if (request(function() { return pstMgr.checkUserId(id) })) return wordset.pst_id_duplicate
        if (problem().length > 0) return problem()
        if (passwordField.text.trim().length === 0) return wordset.pst_enter_pwd
        if (passwordField.text !== confirmField.text) return wordset.pst_confirm_pwd_err
        return ""
    }
    // The form's button; the phone field's own button passes the id untrimmed and closes
    // whatever the service answers.
    function submit(fromPhoneField) {
        message = check(fromPhoneField)
        if (message.length > 0) return false
        var email = emailField.text.trim()
        var ok = request(function() {
            return pstMgr.registerUser(email, passwordField.text, confirmField.text, nameField.text, phoneField.text)
        })
        if (fromPhoneField) {
            close()
            return ok
        }
        if (ok) {
            close()
            registered()
        } else {
            message = problemOr(wordset.pst_register_fail)
        }
        return ok
    }

    AccountField { id: emailField; objectName: "registerEmail"; label: wordset.pst_email }
    AccountField { id: passwordField; objectName: "registerPassword"; label: wordset.pst_password; masked: true }
    AccountField { id: confirmField; objectName: "registerConfirm"; label: wordset.pst_confirm_password; masked: true }
    AccountField { id: nameField; objectName: "registerName"; label: wordset.pst_user_name }
    Row {
        spacing: 8
        AccountField {
            id: phoneField
            objectName: "registerPhone"
            label: wordset.pst_phone
            width: phoneRegister.visible ? 320 - phoneRegister.width - 8 : 320
            validator: RegularExpressionValidator { regularExpression: /#?[-0-9]*/ }
        }
        Button {
            id: phoneRegister
            anchors.bottom: parent.bottom
            text: wordset.pst_register
            visible: phoneField.input.activeFocus && Qt.inputMethod.visible
            onClicked: page.submit(true)
        }
    }
    Button { objectName: "registerButton"; width: 320; text: wordset.pst_register; highlighted: true; onClicked: page.submit(false) }
}
