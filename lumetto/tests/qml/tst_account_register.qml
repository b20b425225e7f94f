import QtQuick 2.15
import QtTest 1.2

// The registration page checks in a fixed order, stops at the first failure and passes what
// was typed to the manager.
Item {
    id: root
    width: 600; height: 700

    QtObject {
        id: pstMgr
        property var asked: []
        property var registered: null
        property bool serviceAccepts: true
        property string problem: ""
        function accountProblem() { return problem }
        function cancelAccountRequest() {}
        function isValidEmailAddress(text) {
            asked.push("valid:" + text)
            return /^[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,4}$/i.test(text)
        }
        function checkUserId(id) {
            asked.push("taken:" + id)
            return id === "taken@x.com"
        }
        function registerUser(id, password, confirm, name, phone) {
            registered = [id, password, confirm, name, phone]
            return serviceAccepts
        }
    }
    QtObject {
        id: wordset
        property string pst_create_account: "Sign up"
        property string pst_email: "Email"
        property string pst_password: "Password"
        property string pst_confirm_password: "Confirm Password"
        property string pst_user_name: "Name"
        property string pst_phone: "Phone"
        property string pst_register: "Register"
        property string pst_enter_email: "Please enter your email address."
        property string pst_unvalid_email: "Invalid Email address."
        property string pst_id_duplicate: "You entered an email already registered."
        property string pst_enter_pwd: "Please enter password."
        property string pst_confirm_pwd_err: "Confirm password do not match."
        property string pst_register_fail: "Registeration failed."
        property string pst_cancel: "Cancel"
    }

    TestCase {
        name: "AccountRegister"
        when: windowShown

        function open() {
            var component = Qt.createComponent("qrc:/svresources/qml/account/RegisterPage.qml")
            compare(component.status, Component.Ready, component.errorString())
            var page = createTemporaryObject(component, root)
            page.open()
            pstMgr.asked = []
            pstMgr.registered = null
            pstMgr.serviceAccepts = true
            return page
        }

        function test_checksInOrder_data() {
            return [
                { tag: "blank e-mail", email: "  ", password: "", confirm: "",
                  message: "Please enter your email address.", asked: [] },
                { tag: "not an e-mail", email: "nobody", password: "", confirm: "",
                  message: "Invalid Email address.", asked: ["valid:nobody"] },
                { tag: "taken", email: " taken@x.com ", password: "", confirm: "",
                  message: "You entered an email already registered.",
                  asked: ["valid:taken@x.com", "taken:taken@x.com"] },
                { tag: "blank password", email: "new@x.com", password: "   ", confirm: "   ",
                  message: "Please enter password.", asked: ["valid:new@x.com", "taken:new@x.com"] },
                { tag: "confirmation differs", email: "new@x.com", password: "a#1", confirm: "a#2",
                  message: "Confirm password do not match.", asked: ["valid:new@x.com", "taken:new@x.com"] },
            ]
        }
        function test_checksInOrder(data) {
            var page = open()
            page.email = data.email
            page.password = data.password
            page.confirmPassword = data.confirm
            verify(!page.submit(false))
            compare(page.message, data.message)
            compare(pstMgr.asked, data.asked)
            compare(pstMgr.registered, null)
            verify(page.visible)
        }

        function test_registersWhatWasTyped() {
            var page = open()
            var closed = 0
            page.registered.connect(function() { closed += 1 })
            page.email = " new@x.com "
            page.password = "a#1"
            page.confirmPassword = "a#1"
            page.userName = "Ann Lee"
            page.phone = "010-1"
            verify(page.submit(false))
            compare(pstMgr.registered, ["new@x.com", "a#1", "a#1", "Ann Lee", "010-1"])
            compare(closed, 1)
            tryCompare(page, "visible", false)
        }

        function test_serviceRefusal() {
            var page = open()
            pstMgr.serviceAccepts = false
            page.email = "new@x.com"
            page.password = "p"
            page.confirmPassword = "p"
            verify(!page.submit(false))
            compare(page.message, "Registeration failed.")
            verify(page.visible)
        }

        // The phone field's button asks with the id as typed and closes whatever the answer.
        function test_phoneFieldButton() {
            var page = open()
            pstMgr.serviceAccepts = false
            page.email = " new@x.com"
            page.password = "p"
            page.confirmPassword = "p"
            page.submit(true)
            compare(pstMgr.asked, ["valid:new@x.com", "taken: new@x.com"])
            compare(pstMgr.registered[0], "new@x.com")
            tryCompare(page, "visible", false)
        }

        function test_passwordFieldTakesOnlyItsSigns() {
            var page = open()
            var field = findChild(page.contentItem, "registerPassword")
            verify(field !== null)
            field.input.forceActiveFocus()
            keyClick("a")
            keyClick(Qt.Key_Space)
            keyClick("#")
            compare(page.password, "a#")
        }
    }
}
