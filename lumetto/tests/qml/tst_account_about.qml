import QtQuick 2.15
import QtTest 1.2

// The about page shows the service's texts as they are, each after its name, and leaves out a
// line whose text the service has not given; before the service answers it names the program and asks to check the
// connection.
Item {
    id: root
    width: 800; height: 600

    QtObject {
        id: pstMgr
        property var info: ({})
        property var opened: []
        function getAppName() { return info.name || "" }
        function getAppVersion() { return info.version || "" }
        function getAdminAddress() { return info.address || "" }
        function getAdminPhoneNum() { return info.phone || "" }
        function getAdminEmail() { return info.email || "" }
        function getAdminWebsite() { return info.website || "" }
        function openWebSite(address) { opened.push(address) }
    }
    QtObject {
        id: wordset
        property string pst_about: "About"
        property string pst_version: "Version"
        property string pst_address: "Address"
        property string pst_phone: "Phone"
        property string pst_email: "Email"
        property string pst_close: "Close"
        property string pst_check_net_1: "Please check your internet connection."
    }

    TestCase {
        name: "AccountAbout"
        when: windowShown

        function page() {
            var component = Qt.createComponent("qrc:/svresources/qml/account/AboutPage.qml")
            compare(component.status, Component.Ready, component.errorString())
            var p = createTemporaryObject(component, root)
            p.open()
            return p
        }
        function line(p, name) { return findChild(p.contentItem, name) }

        function test_linesFollowTheTextsGiven_data() {
            return [{ tag: "all given", info: { name: "Lumetto", version: "1.2", address: "Main St 1", phone: "123",
                                               email: "a@b.test", website: "b.test" },
                      shown: { aboutName: "Lumetto", aboutVersion: "Version: 1.2", aboutAddress: "Address: Main St 1",
                               aboutPhone: "Phone: 123", aboutEmail: "Email: a@b.test", aboutWebsite: "b.test" } },
                    { tag: "none given", info: {},
                      shown: { aboutName: "Lumetto", aboutOffline: "Please check your internet connection." } },
                    { tag: "version only", info: { version: "1.2" },
                      shown: { aboutName: "Lumetto", aboutVersion: "Version: 1.2" } }]
        }
        function test_linesFollowTheTextsGiven(data) {
            pstMgr.info = data.info
            var p = page()
            var names = ["aboutName", "aboutVersion", "aboutAddress", "aboutPhone", "aboutEmail", "aboutWebsite",
                         "aboutOffline"]
            for (var i = 0; i < names.length; ++i) {
                var label = line(p, names[i])
                var expected = data.shown[names[i]]
                compare(label.visible, expected !== undefined, names[i])
                if (expected !== undefined) compare(label.text, expected, names[i])
            }
        }

        // The service's texts are never read as markup: a tag shows as its letters.
        function test_serviceTextIsPlain() {
            var tag = "<img src=\"http://127.0.0.1:9/x.png\">"
            pstMgr.info = { name: tag, version: tag, address: tag, phone: tag, email: tag, website: tag }
            var p = page()
            var names = ["aboutName", "aboutVersion", "aboutAddress", "aboutPhone", "aboutEmail", "aboutWebsite"]
            for (var i = 0; i < names.length; ++i) {
                compare(line(p, names[i]).textFormat, Text.PlainText, names[i])
                verify(line(p, names[i]).text.indexOf(tag) >= 0, names[i])
            }
        }

        function test_theWebsiteOpens() {
            pstMgr.info = { website: "b.test" }
            var p = page()
            mouseClick(line(p, "aboutWebsite"))
            compare(pstMgr.opened, ["http://b.test"])
        }
    }
}
