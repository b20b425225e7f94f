import QtQuick 2.15
import QtTest 1.2

// The login page and the password change page: their messages, what they pass on, and when
// they close.
Item {
    id: root
    width: 600; height: 600

    QtObject {
        id: pstMgr
        property var calls: []
        // Runs while a request waits, as the window's events do.
        property var during: null
        function login(id, password) {
            calls.push("login:" + id + ":" + password)
            if (during) during()
            return id === "u@x.com" && password === "pw"
        }
        function isCorrectPassword(password) {
            calls.push("check:" + password)
            return password === "pw"
        }
        function changeProfile(password) {
            calls.push("change:" + password)
            return true
        }
        // What the next request's failure reads ("" when the service answered).
        property string problem: ""
        function accountProblem() { return problem }
        function cancelAccountRequest() { calls.push("cancel") }
    }
    QtObject {
        id: wordset
        property string pst_login: "Log In"
        property string pst_email: "Email"
        property string pst_password: "Password"
        property string pst_create_account: "Sign up"
        property string pst_forgot_pwd: "Forgot Password?"
        property string pst_login_waring1: "Enter your email."
        property string pst_login_waring: "Email or Password is wrong."
        property string pst_change_password: "Change Password"
        property string pst_current_password: "Current Password"
        property string pst_new_password: "New Password"
        property string pst_confirm_password: "Confirm Password"
        property string pst_password_err: "Invalid Password"
        property string pst_confirm_pwd_err: "Confirm password do not match."
        property string pst_ok: "OK"
        property string pst_cancel: "Cancel"
        property string pst_close: "Close"
        property string pst_user_name: "Name"
        property string pst_phone: "Phone"
        property string pst_register: "Register"
        property string pst_send_pwd_reset: "SEND PASSWORD"
    }

    TestCase {
        name: "AccountLogin"
        when: windowShown

        function page(name) {
            var component = Qt.createComponent("qrc:/svresources/qml/account/" + name + ".qml")
            compare(component.status, Component.Ready, component.errorString())
            var p = createTemporaryObject(component, root)
            p.open()
            pstMgr.calls = []
            pstMgr.problem = ""
            return p
        }

        function test_login_data() {
            return [
                { tag: "blank e-mail", email: "   ", password: "pw", result: false,
                  message: "Enter your email.", calls: [] },
                { tag: "wrong password", email: "u@x.com", password: "no", result: false,
                  message: "Email or Password is wrong.", calls: ["login:u@x.com:no"] },
                { tag: "signed in", email: " u@x.com ", password: "pw", result: true,
                  message: "", calls: ["login:u@x.com:pw"] },
            ]
        }
        function test_login(data) {
            var p = page("LoginPage")
            var signedIn = 0
            p.loggedIn.connect(function() { signedIn += 1 })
            p.email = data.email
            p.password = data.password
            compare(p.submit(), data.result)
            compare(p.message, data.message)
            compare(pstMgr.calls, data.calls)
            compare(signedIn, data.result ? 1 : 0)
            tryCompare(p, "visible", !data.result)
        }

        // A request that waits shows the busy sign and Cancel in place of the form; one that
        // failed says what failed rather than blaming the password.
        function test_requestWaitsBehindTheBusySign() {
            var p = page("LoginPage")
            var seen = {}
            pstMgr.during = function() {
                seen.busy = p.busy
                seen.sign = findChild(p.contentItem, "busyRow").visible
                seen.formEnabled = findChild(p.contentItem, "loginButton").enabled
                findChild(p.contentItem, "cancelRequest").clicked()
                pstMgr.problem = "The request was cancelled."
            }
            p.email = "u@x.com"
            p.password = "pw"
            compare(p.submit(), true)
            pstMgr.during = null
            compare(seen.busy, true)
            compare(seen.sign, true)
            compare(seen.formEnabled, false)
            compare(pstMgr.calls, ["login:u@x.com:pw", "cancel"])
            compare(p.busy, false)
            compare(findChild(p.contentItem, "busyRow").visible, false)

            p = page("LoginPage")
            pstMgr.problem = "The service did not answer within 30 seconds."
            p.email = "u@x.com"
            p.password = "no"
            compare(p.submit(), false)
            compare(p.message, "The service did not answer within 30 seconds.")
        }

        // Each form has a close button in sight, beside its title, that closes it; while a
        // request waits, Cancel takes its place.
        function test_aVisibleWayOut_data() {
            return [{ tag: "log in", name: "LoginPage" }, { tag: "sign up", name: "RegisterPage" },
                    { tag: "forgot password", name: "PasswordDialog" },
                    { tag: "change password", name: "PasswordChangePage" }]
        }
        function test_aVisibleWayOut(data) {
            var p = page(data.name)
            tryCompare(p, "opened", true)
            var button = findChild(p.contentItem, "closeButton")
            verify(button !== null)
            verify(button.visible)
            verify(button.enabled)
            var corner = button.mapToItem(p.contentItem, button.width, button.height)
            verify(corner.x <= p.contentItem.width && corner.y <= p.contentItem.height)
            p.busy = true
            verify(!button.enabled)
            p.busy = false
            mouseClick(button)
            tryCompare(p, "visible", false)
        }

        function test_passwordChange_data() {
            return [
                { tag: "wrong current", current: "no", fresh: "n3w", confirm: "n3w",
                  message: "Invalid Password", calls: ["check:no"] },
                { tag: "confirmation differs", current: "pw", fresh: "n3w", confirm: "n3x",
                  message: "Confirm password do not match.", calls: ["check:pw"] },
                { tag: "changed", current: "pw", fresh: "n3w", confirm: "n3w",
                  message: "", calls: ["check:pw", "change:n3w"] },
            ]
        }
        function test_passwordChange(data) {
            var p = page("PasswordChangePage")
            p.currentPassword = data.current
            p.newPassword = data.fresh
            p.confirmPassword = data.confirm
            p.submit()
            compare(p.message, data.message)
            compare(pstMgr.calls, data.calls)
            tryCompare(p, "visible", data.message.length > 0)
            // Shown again, the fields start empty.
            p.close()
            tryCompare(p, "visible", false)
            p.open()
            compare(p.currentPassword, "")
            compare(p.newPassword, "")
        }
    }
}
