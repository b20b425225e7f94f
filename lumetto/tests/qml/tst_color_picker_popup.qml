import QtQuick 2.15
import QtTest 1.2
import "qrc:/svresources/qml/words"

// The colour picker: its sliders and name move together over ColorComponents, OK hands the
// name to the caller that opened it, Cancel hands nothing.
Item {
    id: root
    width: 800; height: 600

    Variables { id: wordset }

    TestCase {
        name: "ColorPickerPopup"
        when: windowShown

        function popup() {
            return createTemporaryQmlObject("import \"qrc:/svresources/qml/options\"; ColorPickerPopup {}", root)
        }

        function test_okHandsTheNameToTheCaller() {
            var p = popup()
            var chosen = []
            p.openFor("Lyrics", "#ff0000", function(name) { chosen.push(name) })
            tryVerify(function() { return p.opened })
            compare(p.picker.title, "Lyrics")
            verify(Qt.colorEqual(p.picker.color, "#ff0000"))
            mouseClick(findChild(p.picker, "colorPickerOk"))
            compare(chosen, ["#ff0000"])
            tryVerify(function() { return !p.visible })
        }

        function test_cancelHandsNothing() {
            var p = popup()
            var chosen = []
            p.openFor("Chords", "#00ff00", function(name) { chosen.push(name) })
            tryVerify(function() { return p.opened })
            mouseClick(findChild(p.picker, "colorPickerCancel"))
            compare(chosen, [])
            tryVerify(function() { return !p.visible })
        }

        function test_typedNameMovesTheColour() {
            var p = popup()
            var chosen = []
            p.openFor("Fingering", "#000000", function(name) { chosen.push(name) })
            tryVerify(function() { return p.opened })
            var field = findChild(p.picker, "colorName")
            field.text = "#336699"
            field.editingFinished()
            verify(Qt.colorEqual(p.picker.color, "#336699"))
            mouseClick(findChild(p.picker, "colorPickerOk"))
            compare(chosen, ["#336699"])
        }
    }
}
