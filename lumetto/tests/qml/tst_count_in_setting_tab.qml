import QtQuick 2.15
import QtTest 1.2
import "qrc:/svresources/qml/words"

// Count-in and metronome: the page shows the manager's choices and each control sends its own
// operation; the cursor delay takes a listed step as an index and a typed text as it is.
Item {
    id: root
    width: 1200; height: 700

    Variables { id: wordset }
    QtObject {
        id: pstMgr
        property var log: []
        property int delay: 0
        property bool countIn: true
        property int tickType: 1
        function note(text) { log = log.concat([text]) }
        function isTickEnable() { return true }
        function getTickType() { return tickType }
        function getTickColor() { return "#ff0000" }
        function getBeatColor() { return "#5b8a00" }
        function getPlayCursorDelay() { return delay }
        function isCountInEnable() { return countIn }
        function getCountInType() { return 1 }
        function getCountInVolume() { return 64 }
        function isCountInDelayEnable() { return true }
        function getDelayDuration() { return 2 }
        function isSectCountInEnable() { return true }
        function getMetronomeSound() { return 2 }
        function isMetronomeToEnd() { return false }
        function isLoopMetronomeToEnd() { return false }
        function enableTick(v) { note("enableTick " + v) }
        function setTickType(v) { note("setTickType " + v) }
        function setTickColor(c) { note("setTickColor " + c) }
        function setBeatColor(c) { note("setBeatColor " + c) }
        function setPlayCursorDelay(v) {
            note("setPlayCursorDelay " + (typeof v) + " " + v)
            delay = typeof v === "number" ? v * 100 - 1000 : parseInt(v)
        }
        function increasePlayCursorDelay(up) { note("increasePlayCursorDelay " + up); delay += up ? 10 : -10 }
        function enableCountIn(v) { note("enableCountIn " + v); countIn = v }
        function setCountInType(v) { note("setCountInType " + v) }
        function setCountInVolume(v) { note("setCountInVolume " + v) }
        function enableCountInDelay(v) { note("enableCountInDelay " + v) }
        function setDelayDuration(v) { note("setDelayDuration " + v) }
        function enableSectCountIn(v) { note("enableSectCountIn " + v) }
        function setMetronomeSound(v) { note("setMetronomeSound " + v) }
        function setMetronomeToEnd(v) { note("setMetronomeToEnd " + v) }
        function setLoopMetronomeToEnd(v) { note("setLoopMetronomeToEnd " + v) }
    }

    TestCase {
        name: "CountInSettingTab"
        when: windowShown

        function page() {
            var component = Qt.createComponent("qrc:/svresources/qml/options/CountInSettingTab.qml")
            compare(component.status, Component.Ready, component.errorString())
            var picker = createTemporaryQmlObject("import \"qrc:/svresources/qml/options\"; ColorPickerPopup {}", root)
            pstMgr.log = []
            return createTemporaryObject(component, root, { width: 1200, height: 700, colorPicker: picker })
        }

        function test_showsTheManagersChoices() {
            pstMgr.delay = 120
            var tab = page()
            compare(findChild(tab, "tickType").currentIndex, 1)
            compare(findChild(tab, "countInType").currentText, "2bars")
            compare(findChild(tab, "metronomeSound").currentIndex, 2)
            compare(findChild(tab, "countInVolume").value, 64)
            compare(findChild(tab, "delaySeconds").value, 2)
            compare(findChild(tab, "cursorDelay").editText, "120 ms")
        }

        function test_switchesSendTheirOperations_data() {
            return [
                { tag: "tick", name: "tickEnabled", call: "enableTick false" },
                { tag: "count-in", name: "countInEnabled", call: "enableCountIn false" },
                { tag: "start delay", name: "startDelay", call: "enableCountInDelay false" },
                { tag: "section count-in", name: "sectCountIn", call: "enableSectCountIn false" },
                { tag: "to the end", name: "metronomeToEnd", call: "setMetronomeToEnd true" },
                { tag: "loop to the end", name: "loopMetronomeToEnd", call: "setLoopMetronomeToEnd true" },
            ]
        }
        function test_switchesSendTheirOperations(data) {
            var tab = page()
            mouseClick(findChild(tab, data.name))
            compare(pstMgr.log, [data.call])
        }

        function test_choicesSendTheirOperations_data() {
            return [
                { tag: "cursor type", name: "tickType", index: 0, call: "setTickType 0" },
                { tag: "count-in length", name: "countInType", index: 0, call: "setCountInType 0" },
                { tag: "metronome sound", name: "metronomeSound", index: 1, call: "setMetronomeSound 1" },
            ]
        }
        function test_choicesSendTheirOperations(data) {
            var tab = page()
            findChild(tab, data.name).activated(data.index)
            compare(pstMgr.log, [data.call])
        }

        // The colour button shows and sets the colour of the cursor of the chosen type.
        function test_cursorColourOfTheChosenType_data() {
            return [
                { tag: "beat", type: 0, shown: "#5b8a00", call: "setBeatColor #2040ff" },
                { tag: "flow", type: 1, shown: "#ff0000", call: "setTickColor #2040ff" },
            ]
        }
        function test_cursorColourOfTheChosenType(data) {
            pstMgr.tickType = data.type
            var tab = page()
            var button = findChild(tab, "tickColour")
            compare(button.swatch.toString(), data.shown)
            mouseClick(button)
            tab.colorPicker.picker.color = "#2040ff"
            mouseClick(findChild(tab.colorPicker.picker, "colorPickerOk"))
            compare(pstMgr.log, [data.call])
            pstMgr.tickType = 1
        }

        function test_cursorDelay() {
            var tab = page()
            var combo = findChild(tab, "cursorDelay")
            combo.activated(12)
            compare(pstMgr.log, ["setPlayCursorDelay number 12"])
            compare(combo.editText, "200 ms")
            combo.editText = "-350 ms"
            combo.accepted()
            compare(pstMgr.log[1], "setPlayCursorDelay string -350 ms")
            mouseClick(findChild(tab, "cursorDelayUp"))
            compare(pstMgr.log[2], "increasePlayCursorDelay true")
            compare(combo.editText, "-340 ms")
        }

        // Ten quick clicks, each pair a double click as the window system reports it: ten steps.
        function test_cursorDelayTakesEveryQuickClick_data() {
            return [{ tag: "up", button: "cursorDelayUp", delay: 100 }, { tag: "down", button: "cursorDelayDown", delay: -100 }]
        }
        function test_cursorDelayTakesEveryQuickClick(data) {
            var tab = page()
            pstMgr.delay = 0
            for (var pair = 0; pair < 5; ++pair) mouseDoubleClickSequence(findChild(tab, data.button))
            compare(pstMgr.delay, data.delay)
            compare(pstMgr.log.length, 10)
        }

        function test_startDelaySeconds() {
            var tab = page()
            var seconds = findChild(tab, "delaySeconds")
            seconds.increase()
            seconds.valueModified()
            compare(pstMgr.log, ["setDelayDuration 3"])
        }
    }
}
