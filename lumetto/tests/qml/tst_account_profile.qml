import QtQuick 2.15
import QtTest 1.2
import "qrc:/svresources/qml/words"

// The profile page of the signed-in user: titled as what it shows, in every language.
Item {
    id: root
    width: 600; height: 600

    QtObject {
        id: pstMgr
        function loginID() { return "u@x.com" }
        function logout() {}
    }
    LanguageTables { id: languageTables }
    readonly property QtObject wordset: languageTables.wordset

    TestCase {
        name: "AccountProfile"
        when: windowShown

        function test_titledAsTheProfile_data() {
            return [
                { tag: "English", language: 0, title: "Profile" },
                { tag: "Korean", language: 1, title: "프로필" },
                { tag: "Chinese", language: 2, title: "个人资料" },
                { tag: "French", language: 3, title: "Profil" },
            ]
        }
        function test_titledAsTheProfile(data) {
            languageTables.language = data.language
            var component = Qt.createComponent("qrc:/svresources/qml/account/ProfilePage.qml")
            compare(component.status, Component.Ready, component.errorString())
            var page = createTemporaryObject(component, root)
            page.open()
            compare(page.title, data.title)
            compare(findChild(page.contentItem, "profileId").text, "u@x.com")
        }
    }
}
