import QtQuick 2.15
import QtTest 1.2
import "qrc:/svresources/qml/words"

// The keyboard menu: switches and sliders send their operations, each hand button colours the
// hand it names, and the instrument picker's last list sets the keyboard's own instrument.
Item {
    id: root
    width: 1200; height: 700

    Variables { id: wordset }
    ListModel { id: instrumentFamilyModel; ListElement { name: "Piano" } }
    ListModel { id: instrSubFamilyModel; ListElement { name: "Acoustic Grand" } }
    ListModel { id: instrNameModel; ListElement { name: "Bright Grand"; idx: 3 } }
    QtObject {
        id: pstMgr
        property var log: []
        property bool keyboard: true
        property bool names: false
        property bool melody: true
        property int volume: 20
        property string program: "Piano 1."
        function note(text) { log = log.concat([text]) }
        function isKeyboardVisible() { return keyboard }
        function setKeyboardVisible(v) { note("setKeyboardVisible " + v); keyboard = v }
        function noteNameVisible() { return names }
        function setNoteNameVisible(v) { note("setNoteNameVisible " + v); names = v }
        function highLightMelody() { return melody }
        function setHighLightMelody(v) { note("setHighLightMelody " + v); melody = v }
        function getRightHandColor() { return "#3366cc" }
        function getLeftHandColor() { return "#cc3333" }
        function setRightHandColor(c) { note("setRightHandColor " + c) }
        function setLeftHandColor(c) { note("setLeftHandColor " + c) }
        function getPianoProgram() { return program }
        function setPianoProgram(i) { note("setPianoProgram " + i) }
        function getPianoVolume() { return volume }
        function setPianoVolume(v) { note("setPianoVolume " + v); volume = v }
        function getPianoPosForC4() { return 42 }
        function setPianoX(x) { note("setPianoX " + x) }
        function updateSubInstrListModel(i) { note("updateSubInstrListModel " + i) }
        function updateInstrNameListModel(i) { note("updateInstrNameListModel " + i) }
    }

    TestCase {
        name: "KeyboardSettingTab"
        when: windowShown

        function init() {
            pstMgr.keyboard = true
            pstMgr.names = false
            pstMgr.melody = true
            pstMgr.volume = 20
        }

        function page() {
            var component = Qt.createComponent("qrc:/svresources/qml/options/KeyboardSettingTab.qml")
            compare(component.status, Component.Ready, component.errorString())
            var picker = createTemporaryQmlObject("import \"qrc:/svresources/qml/options\"; ColorPickerPopup {}", root)
            pstMgr.log = []
            return createTemporaryObject(component, root, { width: 1200, height: 700, colorPicker: picker })
        }

        function test_readsTheKeyboardSettings() {
            var tab = page()
            verify(findChild(tab, "keyboardShown").checked)
            verify(!findChild(tab, "noteNames").checked)
            verify(findChild(tab, "lightMelody").checked)
            compare(findChild(tab, "keyboardVolume").value, 20)
            compare(findChild(tab, "keyboardPosition").value, 42)
            compare(findChild(tab, "keyboardInstrument").text, "Piano 1.")
            // The left-hand button shows the colour of the left hand's keys.
            verify(Qt.colorEqual(findChild(tab, "leftHandColour").swatch, "#3366cc"))
        }

        function test_switchesSendTheirOperations_data() {
            return [
                { tag: "keyboard", name: "keyboardShown", call: "setKeyboardVisible false" },
                { tag: "note names", name: "noteNames", call: "setNoteNameVisible true" },
                { tag: "melody", name: "lightMelody", call: "setHighLightMelody false" },
            ]
        }
        function test_switchesSendTheirOperations(data) {
            var tab = page()
            mouseClick(findChild(tab, data.name))
            compare(pstMgr.log, [data.call])
        }

        function test_keyboardSwitchTellsThePage() {
            var tab = page()
            var spy = createTemporaryQmlObject("import QtTest 1.2; SignalSpy { signalName: \"keyboardToggled\" }", root)
            spy.target = tab
            mouseClick(findChild(tab, "keyboardShown"))
            compare(spy.count, 1)
        }

        function test_handButtonsColourTheHandTheyName_data() {
            return [
                { tag: "left", name: "leftHandColour", call: "setRightHandColor #00ff00" },
                { tag: "right", name: "rightHandColour", call: "setLeftHandColor #00ff00" },
            ]
        }
        function test_handButtonsColourTheHandTheyName(data) {
            var tab = page()
            mouseClick(findChild(tab, data.name))
            tab.colorPicker.picker.color = "#00ff00"
            mouseClick(findChild(tab.colorPicker.picker, "colorPickerOk"))
            compare(pstMgr.log, [data.call])
        }

        function test_middleCAndVolume() {
            var tab = page()
            mouseClick(findChild(tab, "keyboardMiddleC"))
            compare(pstMgr.log, ["setPianoX 42"])
            var slider = findChild(tab, "keyboardVolume").slider
            mouseClick(slider, slider.leftPadding + 1, slider.height / 2)
            compare(pstMgr.log[pstMgr.log.length - 1], "setPianoVolume 0")
        }

        function test_instrumentPickerSetsTheKeyboardInstrument() {
            var tab = page()
            mouseClick(findChild(tab, "keyboardInstrument"))
            var first = findChild(tab, "keyboardPicker1")
            tryVerify(function() { return first.opened })
            findChild(tab, "keyboardPicker3").chosen(3, "Bright Grand")
            compare(pstMgr.log, ["setPianoProgram 3"])
            compare(findChild(tab, "keyboardInstrument").text, "Bright Grand")
            tryVerify(function() { return !first.visible })
        }
    }
}
