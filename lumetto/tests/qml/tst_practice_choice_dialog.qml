import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.2

// A practice setting's choices on the dark dialog: the checked one is a ring with a dot in the
// dialog's light colour, the others are hollow grey rings.
Item {
    id: root
    width: 600; height: 400

    TestCase {
        name: "PracticeChoiceDialog"
        when: windowShown

        function test_theCheckedChoiceIsTheLitOne() {
            var component = Qt.createComponent("qrc:/svresources/qml/PracticeChoiceDialog.qml")
            compare(component.status, Component.Ready, component.errorString())
            var dialog = createTemporaryObject(component, root, {
                title: "Practice", current: 2, choices: [{ label: "Listen", value: 1 }, { label: "Play", value: 2 }] })
            dialog.open()
            tryVerify(function() { return dialog.opened })
            for (var i = 0; i < 2; ++i) {
                var mark = findChild(dialog.contentItem, "choice" + i).indicator
                // Hollow, so the dark dialog shows through; the checked one holds the light dot.
                verify(Qt.colorEqual(mark.color, "transparent"), "ring " + i + " " + mark.color)
                compare(mark.children.length, 1)
                var dot = mark.children[0]
                compare(dot.visible, i === 1)
                verify(Qt.colorEqual(dot.color, dialog.markColor), "dot " + dot.color)
                verify(Qt.colorEqual(mark.border.color, i === 1 ? dialog.markColor : "#9aa3b8"), "border " + mark.border.color)
            }
        }
    }
}
