import QtQuick 2.15
import QtTest 1.2

// The section repeat popup: OK hands the chosen bars on; Cancel closes it and chooses nothing.
Item {
    id: root
    width: 600; height: 400

    QtObject {
        id: wordset
        property string pst_repeat: "Repeat"
        property string pst_ok: "OK"
        property string pst_cancel: "Cancel"
    }

    SignalSpy { id: chosenSpy; signalName: "chosen" }

    TestCase {
        name: "SectionRepeatPopup"
        when: windowShown

        function find(item, name) {
            if (item.objectName === name) return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = find(item.children[i], name)
                if (found) return found
            }
            return null
        }
        function openPopup() {
            var component = Qt.createComponent("qrc:/svresources/qml/SectionRepeatPopup.qml")
            compare(component.status, Component.Ready, component.errorString())
            var popup = createTemporaryObject(component, root, { maxBar: 8 })
            chosenSpy.target = popup
            chosenSpy.clear()
            popup.openAt(3)
            tryCompare(popup, "opened", true)
            return popup
        }

        function test_okChoosesTheBars() {
            var popup = openPopup()
            mouseClick(find(popup.contentItem, "sectionRepeatOk"))
            tryCompare(popup, "visible", false)
            compare(chosenSpy.count, 1)
            compare(chosenSpy.signalArguments[0][0], 3)
            compare(chosenSpy.signalArguments[0][1], 4)
        }

        function test_cancelClosesWithoutChoosing() {
            var popup = openPopup()
            var cancel = find(popup.contentItem, "sectionRepeatCancel")
            verify(cancel !== null)
            verify(cancel.visible)
            compare(cancel.text, "Cancel")
            mouseClick(cancel)
            tryCompare(popup, "visible", false)
            compare(chosenSpy.count, 0)
        }
    }
}
