import QtQuick 2.15
import QtTest 1.2

// The practice screen and the result screen against a stand-in manager that logs its calls.
Item {
    id: root
    width: 1000; height: 600

    QtObject {
        id: pstMgr
        property var log: []
        property bool playing: false
        property bool device: true
        property int rtMode: 21
        property int level: 0
        property int sound: 1
        property int screen: 0
        property int score: 87
        property bool unscored: false
        function note(text) { log = log.concat([text]) }
        function isPlaying() { return playing }
        function playPause() { note("playPause"); playing = !playing }
        function hasConnectedMidiDev() { return device }
        function setScreenMode(m) { note("setScreenMode " + m); screen = m; return m }
        function getScreenMode() { return screen }
        function getRtMode() { return rtMode }
        function setRtMode(m, setMode) {
            note("setRtMode " + m + (setMode === false ? " false" : ""))
            if (setMode !== false) rtMode = m
        }
        function getRTLevel() { return level }
        function setRTLevel(l) { note("setRTLevel " + l); level = l }
        function getRTSound() { return sound }
        function setRTSound(s) { note("setRTSound " + s); sound = s }
        function getScore() { return score }
        function isResultUnscored() { return unscored }
        function getCorrect() { return 7 }
        function getWrongRhythm() { return 2 }
        function getWrongPitch() { return 1 }
        function getCorrectColor() { return "#00ff00" }
        function getRhythmColor() { return "#0000ff" }
        function getPitchColor() { return "#ff0000" }
        function addCurRtHistory() { note("addCurRtHistory") }
        function deleteCurRtFile() { note("deleteCurRtFile") }
    }
    QtObject {
        id: wordset
        property string pst_practice: "Practice"
        property string pst_melody_part: "Melody Part"
        property string pst_done: "DONE"
        property string pst_keyboard_sound: "Keyboard Sound"
        property string pst_melody_and_keyboard: "Melody + Keyboard Sound"
        property string pst_ok: "OK"
        property string pst_score: "Score"
        property string pst_points: "Points"
        property string pst_score_table: "Scores"
        property string pst_play_mode: "Mode"
        property string pst_level: "Level"
        property string pst_easy: "Easy"
        property string pst_medium: "Medium"
        property string pst_expert: "Expert"
        property string pst_right_hand: "Right Hand"
        property string pst_both: "Both"
        property string pst_practice_start: "START"
        property string pst_practice_stop: "STOP"
        property string pst_no_midi_device_warn: "No MIDI device connected. Please connect the MIDI device."
        property string pst_correct_note: "Correct notes"
        property string pst_rhythm_note: "Incorrect rhythm"
        property string pst_key_connected: "MIDI keyboard connected"
        property string pst_key_disconnected: "No MIDI keyboard"
        property string pst_wrongpitch_note: "Wrong pitch/Miss notes"
        property string pst_keep: "Keep"
        property string pst_keeped: "Already kept"
        property string pst_close: "Close"
        property string pst_result_unscored: "This run could not be scored"
        property string pst_reperformance: "Replay"
    }

    TestCase {
        name: "PracticePanel"
        when: windowShown

        property var panel: null
        property var firework: null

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
            pstMgr.log = []
            pstMgr.playing = false
            pstMgr.device = true
            pstMgr.rtMode = 21
            pstMgr.level = 0
            pstMgr.sound = 1
            pstMgr.score = 87
            pstMgr.unscored = false
            pstMgr.screen = 0
            var fw = Qt.createComponent("qrc:/svresources/qml/Firework.qml")
            compare(fw.status, Component.Ready, fw.errorString())
            firework = createTemporaryObject(fw, root, { width: 1000, height: 600 })
            var component = Qt.createComponent("qrc:/svresources/qml/PracticePanel.qml")
            compare(component.status, Component.Ready, component.errorString())
            panel = createTemporaryObject(component, root,
                                          { width: 1000, firework: firework, windowWidth: 1440, windowHeight: 900 })
        }
        function clickNamed(parentItem, name) {
            var item = find(parentItem, name)
            verify(item !== null, name)
            verify(item.visible, name + " visible")
            mouseClick(item)
        }
        function choose(dialog, row) {
            dialog.open()
            tryCompare(dialog, "opened", true)
            var choice = find(dialog.contentItem, "choice" + row)
            verify(choice !== null)
            mouseClick(choice)
            tryCompare(dialog, "visible", false)
        }
        function choiceChecked(dialog, row) {
            dialog.open()
            tryCompare(dialog, "opened", true)
            var checked = find(dialog.contentItem, "choice" + row).checked
            dialog.close()
            tryCompare(dialog, "visible", false)
            return checked
        }

        function test_practiceButtonPausesEntersPracticeAndWarnsWithoutDevice_data() {
            return [{ tag: "playing, no device", playing: true, device: false },
                    { tag: "paused, with a device", playing: false, device: true }]
        }
        function test_practiceButtonPausesEntersPracticeAndWarnsWithoutDevice(data) {
            pstMgr.playing = data.playing
            pstMgr.device = data.device
            clickNamed(panel, "practiceButton")
            var expected = (data.playing ? ["playPause"] : []).concat(["setScreenMode 1", "setRtMode 21"])
            compare(pstMgr.log, expected)
            compare(panel.screenMode, 1)
            compare(panel.noDeviceNotice.visible, !data.device)
            if (!data.device)
                compare(find(panel.noDeviceNotice.contentItem, "noDeviceText").text,
                        "No MIDI device connected. Please connect the MIDI device.")
            verify(find(panel, "practiceControls").visible)
            verify(!find(panel, "practiceButton").visible)
        }

        // The manager's queued "refreshKeyConnectImage" after a MIDI input opens or closes.
        function test_keyboardPictureFollowsTheConnection() {
            pstMgr.device = false
            clickNamed(panel, "practiceButton")
            var image = find(panel, "keyConnectImage")
            verify(image.visible)
            verify(String(image.source).indexOf("keyDisconnect.png") >= 0)
            compare(image.status, Image.Ready)
            pstMgr.device = true
            panel.refreshKeyConnectImage()
            verify(String(image.source).indexOf("keyConnect.png") >= 0)
            compare(image.status, Image.Ready)
        }

        function test_refreshFollowsTheManager() {
            pstMgr.screen = 1
            pstMgr.rtMode = 10
            pstMgr.level = 1
            panel.refresh()
            verify(find(panel, "practiceControls").visible)
            compare(find(panel, "modeButton").text, "Mode: Right Hand")
            compare(find(panel, "levelButton").text, "Level: Medium")
        }

        // The mode shown is the play mode, whatever the edit choice of the settings page.
        function test_modeShowsThePlayMode_data() {
            return [ { tag: "right hand, edit off", mode: 12, label: "Mode: Right Hand", checked: 0 },
                     { tag: "right hand, edit both", mode: 11, label: "Mode: Right Hand", checked: 0 },
                     { tag: "both, edit off", mode: 22, label: "Mode: Both", checked: 1 },
                     { tag: "both, edit right hand", mode: 20, label: "Mode: Both", checked: 1 } ]
        }
        function test_modeShowsThePlayMode(data) {
            pstMgr.screen = 1
            pstMgr.rtMode = data.mode
            panel.refresh()
            compare(find(panel, "modeButton").text, data.label)
            verify(choiceChecked(panel.modeDialog, data.checked))
        }

        function test_dialogsFollowAndSetTheSettings() {
            panel.startPractice()
            pstMgr.log = []
            compare(find(panel, "modeButton").text, "Mode: Both")
            verify(choiceChecked(panel.modeDialog, 1))
            choose(panel.modeDialog, 0)
            compare(find(panel, "modeButton").text, "Mode: Right Hand")
            verify(choiceChecked(panel.modeDialog, 0))
            choose(panel.levelDialog, 2)
            compare(find(panel, "levelButton").text, "Level: Expert")
            verify(choiceChecked(panel.levelDialog, 2))
            compare(panel.melodyDialog.title, "Melody Part")
            choose(panel.melodyDialog, 0)
            verify(choiceChecked(panel.melodyDialog, 0))
            compare(find(panel.melodyDialog.contentItem, "choice1").text, "Melody + Keyboard Sound")
            compare(pstMgr.log, ["setRtMode 10", "setRTLevel 2", "setRTSound 0"])
        }

        function test_startStopTogglesAndReappliesTheSound() {
            panel.startPractice()
            pstMgr.log = []
            var button = find(panel, "startStopButton")
            compare(button.text, "START")
            mouseClick(button)
            panel.running = true
            compare(button.text, "STOP")
            panel.handleKey(Qt.Key_Space)
            compare(pstMgr.log, ["playPause", "setRTSound 1", "playPause", "setRTSound 1"])
        }

        // Two quick clicks on START/STOP, the second a double click as the window system reports
        // it: the run starts and stops.
        function test_startStopTakesEveryQuickClick() {
            panel.startPractice()
            pstMgr.log = []
            for (var pair = 0; pair < 2; ++pair) mouseDoubleClickSequence(find(panel, "startStopButton"))
            compare(pstMgr.log, ["playPause", "setRTSound 1", "playPause", "setRTSound 1",
                                 "playPause", "setRTSound 1", "playPause", "setRTSound 1"])
        }

        // A double click on a button that opens a dialog opens it once: the pair's second press,
        // which lands outside the new dialog, leaves it open; a later press outside closes it.
        function test_doubleClickOpensADialogThatStays_data() {
            return [{ tag: "mode", button: "modeButton", dialog: "modeDialog" },
                    { tag: "level", button: "levelButton", dialog: "levelDialog" },
                    { tag: "melody part", button: "melodyButton", dialog: "melodyDialog" }]
        }
        function test_doubleClickOpensADialogThatStays(data) {
            panel.startPractice()
            var dialog = panel[data.dialog]
            mouseDoubleClickSequence(find(panel, data.button))
            verify(dialog.visible)
            tryCompare(dialog, "opened", true)
            verify(dialog.visible)
            tryCompare(dialog, "settled", true)
            mouseClick(root, 2, 2)
            tryCompare(dialog, "visible", false)
        }

        function test_doneAndTheBackKeyLeavePractice() {
            panel.startPractice()
            pstMgr.log = []
            verify(panel.handleKey(Qt.Key_Back))
            compare(pstMgr.log, ["setScreenMode 0", "setRtMode 0 false"])
            compare(panel.screenMode, 0)
            verify(!panel.handleKey(Qt.Key_Back))
            panel.showScoreDlg()
            pstMgr.log = []
            clickNamed(panel, "doneButton")
            compare(pstMgr.log, ["setScreenMode 0", "setRtMode 0 false"])
        }

        function test_fireworkFromSixty_data() {
            return [{ tag: "59", score: 59, count: 0 }, { tag: "60", score: 60, count: 47 },
                    { tag: "87", score: 87, count: 68 }, { tag: "100", score: 100, count: 78 }]
        }
        function test_fireworkFromSixty(data) {
            pstMgr.score = data.score
            panel.showScoreDlg()
            compare(panel.screenMode, 2)
            compare(pstMgr.log, ["setScreenMode 2"])
            // score / 1.5 × √(1440² + 900²) / 1442, whole particles
            compare(firework.lastCount, data.count)
            compare(find(panel, "scoreButton").text, "Points  " + data.score)
        }

        function test_scoreDialogKeepThenAlreadyKept() {
            panel.showScoreDlg()
            clickNamed(panel, "scoreButton")
            var dialog = panel.scoreDialog
            tryCompare(dialog, "opened", true)
            compare(find(dialog.contentItem, "scoreTitle").text, "Points    87")
            var rows = [["Correct notes", "7", "#00ff00"], ["Incorrect rhythm", "2", "#0000ff"],
                        ["Wrong pitch/Miss notes", "1", "#ff0000"]]
            for (var i = 0; i < 3; ++i) {
                var row = find(dialog.contentItem, "scoreRow" + i)
                compare(row.rowLabel, rows[i][0])
                compare(row.rowValue, rows[i][1])
                verify(Qt.colorEqual(row.dotColour, rows[i][2]))
            }
            mouseClick(find(dialog.contentItem, "keepButton"))
            tryCompare(dialog, "visible", false)
            compare(pstMgr.log, ["setScreenMode 2", "addCurRtHistory"])
            dialog.open()
            tryCompare(dialog, "opened", true)
            verify(!find(dialog.contentItem, "keepButton").visible)
            compare(find(dialog.contentItem, "keptLabel").text, "Already kept")
            verify(find(dialog.contentItem, "keptLabel").visible)
            mouseClick(find(dialog.contentItem, "closeScoreButton"))
            tryCompare(dialog, "visible", false)
            compare(pstMgr.log, ["setScreenMode 2", "addCurRtHistory"])
        }

        // The dialog has a button that leaves it without keeping the result.
        function test_scoreDialogClosesWithoutKeeping() {
            panel.showScoreDlg()
            clickNamed(panel, "scoreButton")
            var dialog = panel.scoreDialog
            tryCompare(dialog, "opened", true)
            var close = find(dialog.contentItem, "closeScoreButton")
            verify(close.visible)
            compare(close.text, "Close")
            verify(find(dialog.contentItem, "keepButton").visible)
            mouseClick(close)
            tryCompare(dialog, "visible", false)
            // An unkept run's track goes, as on any close.
            compare(pstMgr.log, ["setScreenMode 2", "deleteCurRtFile"])
            verify(!panel.kept)
        }

        // The French words are longer than the English ones: the dialog widens to show them whole.
        function test_scoreDialogShowsLongWordsWhole() {
            var english = [wordset.pst_correct_note, wordset.pst_rhythm_note, wordset.pst_wrongpitch_note]
            wordset.pst_correct_note = "Notes justes"
            wordset.pst_rhythm_note = "Rythme incorrect"
            wordset.pst_wrongpitch_note = "Mauvaise hauteur/notes manquées"
            panel.showScoreDlg()
            var dialog = panel.scoreDialog
            dialog.open()
            tryCompare(dialog, "opened", true)
            for (var i = 0; i < 3; ++i) {
                var row = find(dialog.contentItem, "scoreRow" + i)
                var label = row.children[1]
                compare(label.text, row.rowLabel)
                verify(!label.truncated, label.text)
                compare(label.lineCount, 1, label.text)
            }
            verify(dialog.width > 360)
            dialog.close()
            tryCompare(dialog, "visible", false)
            wordset.pst_correct_note = english[0]
            wordset.pst_rhythm_note = english[1]
            wordset.pst_wrongpitch_note = english[2]
        }

        function test_anUnscoredResultSaysWhy() {
            panel.showScoreDlg()
            panel.scoreDialog.open()
            tryCompare(panel.scoreDialog, "opened", true)
            verify(!find(panel.scoreDialog.contentItem, "unscoredText").visible)
            panel.scoreDialog.close()
            tryCompare(panel.scoreDialog, "visible", false)
            pstMgr.unscored = true
            panel.scoreDialog.open()
            tryCompare(panel.scoreDialog, "opened", true)
            var text = find(panel.scoreDialog.contentItem, "unscoredText")
            verify(text.visible)
            compare(text.text, "This run could not be scored")
            panel.scoreDialog.close()
            tryCompare(panel.scoreDialog, "visible", false)
        }

        function test_closingAnUnkeptResultDiscardsItsTrack() {
            panel.showScoreDlg()
            panel.scoreDialog.open()
            tryCompare(panel.scoreDialog, "opened", true)
            panel.scoreDialog.close()
            tryCompare(panel.scoreDialog, "visible", false)
            compare(pstMgr.log, ["setScreenMode 2", "deleteCurRtFile"])
        }

        // The manager closed the song on the result screen: the panel leaves it, dialog and all.
        function test_aResultWhoseSongWasClosedGoes() {
            panel.showScoreDlg()
            panel.scoreDialog.open()
            tryCompare(panel.scoreDialog, "opened", true)
            pstMgr.screen = 0
            panel.refresh()
            tryCompare(panel.scoreDialog, "visible", false)
            compare(panel.screenMode, 0)
            verify(find(panel, "normalControls").visible)
            verify(!find(panel, "resultControls").visible)
            compare(pstMgr.log, ["setScreenMode 2", "deleteCurRtFile"])
        }

        function test_replayAndBackReturnToPractice() {
            panel.showScoreDlg()
            panel.keep()
            pstMgr.log = []
            clickNamed(panel, "replayButton")
            compare(pstMgr.log, ["setScreenMode 1", "setRtMode 21"])
            verify(!panel.kept)
            panel.showScoreDlg()
            pstMgr.log = []
            verify(panel.handleKey(Qt.Key_Back))
            compare(pstMgr.log, ["setScreenMode 1", "setRtMode 21"])
            compare(panel.screenMode, 1)
        }
    }
}
