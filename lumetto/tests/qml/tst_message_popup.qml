import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.2

// The notice popup answers the keys a user reaches for: Return, Enter and Escape close it.
Item {
    id: root
    width: 800; height: 600

    QtObject {
        id: wordset
        property string pst_ok: "OK"
    }

    TestCase {
        name: "MessagePopup"
        when: windowShown

        function makePopup() {
            var component = Qt.createComponent("qrc:/svresources/qml/MessagePopup.qml")
            compare(component.status, Component.Ready, component.errorString())
            var popup = createTemporaryObject(component, root, {title: "Lumetto", text: "A notice"})
            verify(popup !== null)
            return popup
        }

        function test_keys_close_it_data() {
            return [{tag: "Return", key: Qt.Key_Return}, {tag: "Enter", key: Qt.Key_Enter},
                    {tag: "Escape", key: Qt.Key_Escape}]
        }
        function test_keys_close_it(data) {
            var popup = makePopup()
            popup.open()
            tryCompare(popup, "opened", true)
            keyClick(data.key)
            tryCompare(popup, "visible", false)
        }

        function test_other_keys_leave_it_open() {
            var popup = makePopup()
            popup.open()
            tryCompare(popup, "opened", true)
            keyClick(Qt.Key_A)
            verify(popup.visible)
            popup.close()
        }
    }
}
