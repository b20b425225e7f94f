import QtQuick 2.15
import QtTest 1.2

// The transport bar's tempo and key labels against a stand-in manager whose tempo and key
// change without the bar's own buttons (a replay, a cast host, a new song).
Item {
    id: root
    width: 1200; height: 200

    QtObject {
        id: pstMgr
        signal tempoKeyChanged()
        property int bpm: 120
        property int shift: 0
        property string balance: "C"
        property int measures: 4
        function getMaxPartNo() { return measures }
        function getCurPartNo() { return 0 }
        function getCurBpm() { return bpm }
        function getOriginBpm() { return 120 }
        function setOriginKeyShift() { shift = 0; balance = "C"; return 0 }
        function getShownKeyShift() { return shift }
        function getBalanceString() { return balance }
        property var keyNames: ["C", "Db", "Eb", "F#", "C#m", "Am"]
        function getKeyNames() { return keyNames }
        function increaseBPM(up) { bpm += up ? 1 : -1; tempoKeyChanged() }
        function increaseKeyShift(up) { shift += up ? 1 : -1; tempoKeyChanged() }
        function isStaffMenuFixed() { return true }
        function isSongRepeat() { return false }
        function sectRepeatState() { return false }
        function isRecording() { return false }
        function isFromSq() { return true }
        function setStaffTopMenu(item) {}
        function setPlayButton(item) {}
        function setRepeatButton(item) {}
        function setSubRepeatButton(item) {}
        function setMenuFixedButton(item) {}
        function setTimeSeekBar(item) {}
        function setRecordButton(item) {}
        property int playPauses: 0
        function playPause() { playPauses += 1 }
        // Every press of the other buttons, by name.
        property var pressed: []
        function skipOneMeasure(next) { pressed = pressed.concat([next ? "next" : "previous"]); return true }
        function skiptoStart() { pressed = pressed.concat(["start"]) }
        function toggleStaffMenuFixed() { pressed = pressed.concat(["pin"]) }
        function toggleSongRepeat() { pressed = pressed.concat(["repeat"]) }
        function getRyhthmNumerator() { return 4 }
    }
    QtObject {
        id: wordset
        property string pst_to_start: "To start"
        property string pst_play: "Play"
        property string pst_pause: "Pause"
        property string pst_next_measure: "Next measure"
        property string pst_repeat: "Repeat"
        property string pst_record: "Record"
        property string pst_tempo: "Tempo"
        property string pst_key_shift: "Key"
    }

    TestCase {
        name: "StaffTopMenu"
        when: windowShown

        property var menu: null

        function find(item, name) {
            if (item === null) return null
            if (item.objectName === name) return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = find(item.children[i], name)
                if (found !== null) return found
            }
            return null
        }
        function init() {
            pstMgr.bpm = 120
            pstMgr.shift = 0
            pstMgr.balance = "C"
            pstMgr.measures = 4
            pstMgr.keyNames = ["C", "Db", "Eb", "F#", "C#m", "Am"]
            var component = Qt.createComponent("qrc:/svresources/qml/StaffTopMenu.qml")
            compare(component.status, Component.Ready, component.errorString())
            menu = createTemporaryObject(component, root, { width: 1200 })
        }

        function test_labelsFollowTheManagersChanges_data() {
            return [{ tag: "tempo up", bpm: 135, shift: 0, balance: "C", tempo: "\u2669 = 135", key: "C  0" },
                    { tag: "key up three", bpm: 120, shift: 3, balance: "Eb", tempo: "\u2669 = 120", key: "Eb  +3" },
                    { tag: "key down two", bpm: 120, shift: -2, balance: "Bb", tempo: "\u2669 = 120", key: "Bb  -2" },
                    { tag: "both", bpm: 90, shift: 12, balance: "C", tempo: "\u2669 = 90", key: "C  +12" }]
        }
        function test_labelsFollowTheManagersChanges(data) {
            compare(find(menu, "tempoLabel").text, "\u2669 = 120")
            compare(find(menu, "keyLabel").text, "C  0")
            pstMgr.bpm = data.bpm
            pstMgr.shift = data.shift
            pstMgr.balance = data.balance
            pstMgr.tempoKeyChanged()
            compare(find(menu, "tempoLabel").text, data.tempo)
            compare(find(menu, "keyLabel").text, data.key)
        }

        function test_theStepButtonsStillRefresh() {
            find(menu, "timeSeekBar").enabled = true
            mouseClick(find(menu, "tempoControlUp"))
            mouseClick(find(menu, "keyControlDown"))
            compare(find(menu, "tempoLabel").text, "\u2669 = 121")
            compare(find(menu, "keyLabel").text, "C  -1")
        }

        // Ten quick clicks on each stepper, each pair a double click as the window system reports
        // it: ten steps.
        function test_steppersTakeEveryQuickClick_data() {
            return [{ tag: "tempo up", button: "tempoControlUp", bpm: 130, shift: 0 },
                    { tag: "tempo down", button: "tempoControlDown", bpm: 110, shift: 0 },
                    { tag: "key up", button: "keyControlUp", bpm: 120, shift: 10 },
                    { tag: "key down", button: "keyControlDown", bpm: 120, shift: -10 }]
        }
        function test_steppersTakeEveryQuickClick(data) {
            find(menu, "timeSeekBar").enabled = true
            for (var pair = 0; pair < 5; ++pair) mouseDoubleClickSequence(find(menu, data.button))
            compare(pstMgr.bpm, data.bpm)
            compare(pstMgr.shift, data.shift)
        }

        function test_keyLabelClickReturnsToTheSongsKey() {
            pstMgr.shift = 3
            pstMgr.balance = "Eb"
            pstMgr.tempoKeyChanged()
            compare(find(menu, "keyLabel").text, "Eb  +3")
            find(menu, "timeSeekBar").enabled = true
            mouseClick(find(menu, "keyReset"))
            compare(find(menu, "keyLabel").text, "C  0")
            compare(find(menu, "tempoControl").tip, "Tempo  (\u2669 = 120)")
        }

        // Play offers itself only with a song to play; once playing it still pauses.
        function test_playWaitsForASong() {
            pstMgr.playPauses = 0
            var play = find(menu, "playButton")
            verify(!play.enabled)
            mouseClick(play)
            compare(pstMgr.playPauses, 0)
            menu.songOpen = true
            verify(play.enabled)
            mouseClick(play)
            compare(pstMgr.playPauses, 1)
            menu.songOpen = false
            play.imgPath = "../image/StaffMenu/pause.png"
            verify(play.enabled)
        }

        // Ten quick clicks on each button that acts at once, each pair a double click as the window
        // system reports it: ten actions.
        function test_buttonsTakeEveryQuickClick_data() {
            return [{ tag: "play", button: "playButton", action: "" },
                    { tag: "previous bar", button: "previousBarButton", action: "previous" },
                    { tag: "next bar", button: "nextBarButton", action: "next" },
                    { tag: "to start", button: "toStartButton", action: "start" },
                    { tag: "pin", button: "menuFixedButton", action: "pin" },
                    { tag: "repeat", button: "repeatButton", action: "repeat" }]
        }
        function test_buttonsTakeEveryQuickClick(data) {
            menu.songOpen = true
            find(menu, "timeSeekBar").enabled = true
            pstMgr.playPauses = 0
            pstMgr.pressed = []
            for (var pair = 0; pair < 5; ++pair) mouseDoubleClickSequence(find(menu, data.button))
            if (data.action === "") {
                compare(pstMgr.playPauses, 10)
            } else {
                compare(pstMgr.pressed.length, 10)
                for (var i = 0; i < 10; ++i) compare(pstMgr.pressed[i], data.action)
            }
        }

        // A double click on the section repeat opens its popup once, and it stays open.
        function test_doubleClickOpensTheSectionPopupOnce() {
            find(menu, "timeSeekBar").enabled = true
            var popup = null
            for (var i = 0; i < menu.data.length; ++i)
                if (menu.data[i].objectName === "sectionRepeatPopup") popup = menu.data[i]
            verify(popup !== null)
            mouseDoubleClickSequence(find(menu, "subRepeatButton"))
            verify(popup.visible)
            tryCompare(popup, "opened", true)
            verify(popup.visible)
            popup.close()
            tryCompare(popup, "visible", false)
        }

        function test_noSongShowsNoKeyAsNoTempo() {
            pstMgr.shift = 3
            pstMgr.balance = "Eb"
            pstMgr.tempoKeyChanged()
            compare(find(menu, "keyLabel").text, "Eb  +3")
            pstMgr.measures = -1
            pstMgr.shift = 0
            menu.refresh()
            compare(find(menu, "tempoLabel").text, "\u2669")
            compare(find(menu, "keyLabel").text, "\u2013")
            compare(find(menu, "barLabel").text, "\u2013 / \u2013")
        }

        // Every key name of a language with every shift leaves the controls where they were; long
        // names go over their shift, on two lines.
        function test_controlsStayWhereTheyAreAtEveryKey_data() {
            // One line up to six ems ("C#m  -12", "\ub2e4\uc7a5\uc870  -12" here), two past it ("\uac15A\u5c0f\u8c03  -12").
            return [{ tag: "letters", names: ["C", "Db", "Eb", "F#", "C#m", "G#m"], lines: 1 },
                    { tag: "three syllables", names: ["\ub2e4\uc7a5\uc870", "\ub9c8\uc7a5\uc870"], lines: 1 },
                    { tag: "Chinese", names: ["C\u5927\u8c03", "\u964dE\u5927\u8c03", "\u964dA\u5c0f\u8c03"], lines: 2 },
                    { tag: "French", names: ["Do majeur", "Mi\u266d majeur", "Sol\u266f mineur", "R\u00e9\u266f mineur"], lines: 2 },
                    { tag: "Korean", names: ["\ub2e4\uc7a5\uc870", "\ub0b4\ub9bc\ub9c8\uc7a5\uc870", "\uc62c\ub9bc\ubc14\ub2e8\uc870"], lines: 2 }]
        }
        function test_controlsStayWhereTheyAreAtEveryKey(data) {
            pstMgr.keyNames = data.names
            menu.destroy()
            menu = createTemporaryObject(Qt.createComponent("qrc:/svresources/qml/StaffTopMenu.qml"), root, { width: 800 })
            var controls = ["keyControlDown", "keyControlUp", "keyReset", "tempoControlDown", "tempoControlUp",
                            "barLabel", "timeSeekBar", "recordButton"]
            var places = function() {
                return controls.map(function(name) {
                    var item = find(menu, name)
                    var at = item.mapToItem(menu, 0, 0)
                    return [name, at.x, at.y, item.width].join(" ")
                }).join(", ")
            }
            var first = null
            for (var i = 0; i < data.names.length; ++i) {
                for (var shift = -12; shift <= 12; shift += 1) {
                    pstMgr.balance = data.names[i]
                    pstMgr.shift = shift
                    pstMgr.tempoKeyChanged()
                    var label = find(menu, "keyLabel")
                    verify(label.implicitWidth <= label.width, label.text)
                    compare(label.lineCount, data.lines, label.text)
                    if (first === null) first = places()
                    compare(places(), first, label.text)
                }
            }
        }
    }
}
