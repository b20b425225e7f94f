import QtQuick 2.15
import QtTest 1.2
import "qrc:/svresources/qml/words"

// Practice settings: play and edit mode, the note values of matching and the result colours.
Item {
    id: root
    width: 1200; height: 700

    Variables { id: wordset }
    QtObject {
        id: pstMgr
        property var log: []
        property int editMode: 1
        property int timeForMatch: 4
        function note(text) { log = log.concat([text]) }
        property int rtMode: 0
        function getRtMode() { return rtMode }
        function getPlayMode() { return 0 }
        function getRtEditMode() { return editMode }
        function getTimeForMatch() { return timeForMatch }
        function getDelayForMatch() { return 1 }
        function getQuantizing() { return 2 }
        function getDuration() { return 0 }
        function getCorrectColor() { return "#0000ff" }
        function getRhythmColor() { return "#64c864" }
        function getPitchColor() { return "#ff64ff" }
        function setPlayMode(m) { note("setPlayMode " + m) }
        function setRtEditMode(m) { note("setRtEditMode " + m) }
        function setTimeForMatch(i) { note("setTimeForMatch " + i) }
        function setDelayForMatch(i) { note("setDelayForMatch " + i) }
        function setQuantizing(i) { note("setQuantizing " + i) }
        function setDuration(i) { note("setDuration " + i) }
        function setCorrectColor(c) { note("setCorrectColor " + c) }
        function setRhythmColor(c) { note("setRhythmColor " + c) }
        function setPitchColor(c) { note("setPitchColor " + c) }
    }

    TestCase {
        name: "PracticeSettingTab"
        when: windowShown

        function page() {
            var component = Qt.createComponent("qrc:/svresources/qml/options/PracticeSettingTab.qml")
            compare(component.status, Component.Ready, component.errorString())
            var picker = createTemporaryQmlObject("import \"qrc:/svresources/qml/options\"; ColorPickerPopup {}", root)
            pstMgr.log = []
            return createTemporaryObject(component, root, { width: 1200, height: 700, colorPicker: picker })
        }

        // The engine's edit modes 1, 7 and 0 show as the choices 0, 1 and 2.
        function test_editModeShowsAsItsChoice_data() {
            return [ { tag: "one hand", engine: 1, choice: 0 }, { tag: "both", engine: 7, choice: 1 },
                     { tag: "off", engine: 0, choice: 2 } ]
        }
        function test_editModeShowsAsItsChoice(data) {
            pstMgr.rtMode = 0
            pstMgr.editMode = data.engine
            compare(findChild(page(), "editMode").currentIndex, data.choice)
        }

        // A kept practice mode shows its play mode and edit choice, whatever the modes in use.
        function test_practiceModeShowsItsChoices() {
            pstMgr.rtMode = 12
            pstMgr.editMode = 7
            var tab = page()
            // Play mode 1 is "Right Hand", the list's first choice.
            compare(findChild(tab, "playMode").currentIndex, 0)
            compare(findChild(tab, "editMode").currentIndex, 2)
            pstMgr.rtMode = 0
        }

        function test_noteValuesShowTheirIndex() {
            pstMgr.timeForMatch = 4
            var tab = page()
            // Index 4 names no note value: the unit follows the level.
            compare(findChild(tab, "timeForMatch").currentIndex, 0)
            compare(findChild(tab, "timeForMatch").displayText, "By Level")
            compare(findChild(tab, "delayForMatch").currentText, "1/16")
            compare(findChild(tab, "quantizing").currentText, "1/32")
            compare(findChild(tab, "duration").currentText, "1/8")
        }

        function test_choicesSendTheirOperations_data() {
            return [
                { tag: "play right hand", name: "playMode", index: 0, call: "setPlayMode 1" },
                { tag: "play both", name: "playMode", index: 1, call: "setPlayMode 2" },
                { tag: "edit mode", name: "editMode", index: 1, call: "setRtEditMode 1" },
                { tag: "match window by level", name: "timeForMatch", index: 0, call: "setTimeForMatch 4" },
                { tag: "match window", name: "timeForMatch", index: 1, call: "setTimeForMatch 0" },
                { tag: "match delay", name: "delayForMatch", index: 3, call: "setDelayForMatch 2" },
                { tag: "quantizing", name: "quantizing", index: 2, call: "setQuantizing 1" },
                { tag: "duration by level", name: "duration", index: 0, call: "setDuration 4" },
            ]
        }
        function test_choicesSendTheirOperations(data) {
            var tab = page()
            findChild(tab, data.name).activated(data.index)
            compare(pstMgr.log, [data.call])
        }

        function test_resultColours_data() {
            return [
                { tag: "correct", name: "correctColour", call: "setCorrectColor #abcdef" },
                { tag: "rhythm", name: "rhythmColour", call: "setRhythmColor #abcdef" },
                { tag: "pitch", name: "pitchColour", call: "setPitchColor #abcdef" },
            ]
        }
        function test_resultColours(data) {
            var tab = page()
            mouseClick(findChild(tab, data.name))
            tab.colorPicker.picker.color = "#abcdef"
            mouseClick(findChild(tab.colorPicker.picker, "colorPickerOk"))
            compare(pstMgr.log, [data.call])
        }
    }
}
