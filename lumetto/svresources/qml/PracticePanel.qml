// The practice controls over the score: the practice button in normal playback; mode, level,
// melody part, START/STOP and DONE while practising; the score, Replay and DONE on the result
// screen, with a firework for a good run.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: panel
    // 0 normal playback, 1 practice, 2 result and replay.
    property int screenMode: 0
    // Whether the song runs (or counts in): the START/STOP label.
    property bool running: false
    property bool kept: false
    property int score: 0
    // The practice mode and level the buttons show, read back after each change.
    property int rtMode: 21
    property int level: 0
    // The window the firework covers and whose diagonal sizes it.
    property Item firework: null
    property real windowWidth: 0
    property real windowHeight: 0
    property alias scoreDialog: scoreDialog
    property alias modeDialog: modeDialog
    property alias levelDialog: levelDialog
    property alias melodyDialog: melodyDialog
    property alias noDeviceNotice: noDevice
    // Whether a MIDI keyboard is connected, as the picture in the practice controls shows it.
    property bool keyConnected: pstMgr.hasConnectedMidiDev()
    // The practice history table: the main page opens it.
    signal scoreTableRequested()

    height: 56

    // Particles for a score on a window of w by h.
    function fireworkCount(value, w, h) {
        return Math.floor(value / 1.5 * Math.sqrt(w * w + h * h) / 1442)
    }
    // The screen mode and settings as the manager holds them; a result the manager has left
    // (its song closed) takes its dialog with it.
    function refresh() {
        screenMode = pstMgr.getScreenMode()
        if (screenMode !== 2) scoreDialog.close()
        refreshSettings()
    }
    // The practice dialog's mode of the practice mode's play mode: right hand 10, both 21.
    function dialogMode(mode) { return Math.floor(mode / 10) === 1 ? 10 : 21 }
    function refreshKeyConnectImage() { keyConnected = pstMgr.hasConnectedMidiDev() }
    function refreshSettings() {
        rtMode = pstMgr.getRtMode()
        level = pstMgr.getRTLevel()
    }
    function startPractice() {
        if (pstMgr.isPlaying()) pstMgr.playPause()
        screenMode = pstMgr.setScreenMode(1)
        pstMgr.setRtMode(pstMgr.getRtMode())
        refreshSettings()
        refreshKeyConnectImage()
        if (!keyConnected) noDevice.open()
    }
    function toggleRun() {
        pstMgr.playPause()
        pstMgr.setRTSound(pstMgr.getRTSound())
    }
    function done() {
        scoreDialog.close()
        screenMode = pstMgr.setScreenMode(0)
        pstMgr.setRtMode(0, false)
    }
    function replay() {
        scoreDialog.close()
        screenMode = pstMgr.setScreenMode(1)
        pstMgr.setRtMode(pstMgr.getRtMode())
        kept = false
    }
    // The manager's call at the end of a run; keptResult for a history entry being replayed.
    function showScoreDlg(keptResult) {
        screenMode = pstMgr.setScreenMode(2)
        score = pstMgr.getScore()
        kept = keptResult === true
        if (score >= 60 && firework !== null) firework.fire(fireworkCount(score, windowWidth, windowHeight))
    }
    function keep() {
        pstMgr.addCurRtHistory()
        kept = true
        scoreDialog.close()
    }
    // Space starts and stops a run; back leaves practice, or returns from the result to practice.
    function handleKey(key) {
        if (screenMode === 1 && key === Qt.Key_Space) {
            toggleRun()
            return true
        }
        if (key === Qt.Key_Back || key === Qt.Key_Escape) {
            if (screenMode === 1) done()
            else if (screenMode === 2) replay()
            else return false
            return true
        }
        return false
    }

    component PanelButton: Button {
        height: 40
        font.pixelSize: 16
        palette.button: "#2f3546"
        palette.buttonText: "white"
        focusPolicy: Qt.NoFocus
    }
    // A button that names its setting before its choice, or only the choice when the panel
    // is short of room.
    component SettingButton: PanelButton {
        id: setting
        property string name: ""
        property string choice: ""
        // Its width with the setting's name.
        readonly property real namedWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                                    named.advanceWidth + leftPadding + rightPadding)
        text: panel.choicesOnly ? choice : name + ": " + choice
        TextMetrics { id: named; font: setting.font; text: setting.name + ": " + setting.choice }
    }
    // The practice controls with the settings' names would reach under DONE.
    readonly property bool choicesOnly: keyConnectImage.width + modeButton.namedWidth + levelButton.namedWidth
                                        + melodyButton.width + startStopButton.width + 4 * practiceControls.spacing
                                        > width - practiceControls.anchors.leftMargin - doneButton.width
                                          - doneButton.anchors.rightMargin - practiceControls.spacing

    Rectangle { anchors.fill: parent; color: "#232838"; radius: 8; opacity: 0.92; visible: panel.screenMode !== 0 }

    Row {
        objectName: "normalControls"
        visible: panel.screenMode === 0
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        PanelButton {
            objectName: "practiceButton"
            text: wordset.pst_practice
            onClicked: panel.startPractice()
        }
        PanelButton {
            objectName: "scoreTableButton"
            text: wordset.pst_score_table
            onClicked: panel.scoreTableRequested()
        }
    }

    Row {
        id: practiceControls
        objectName: "practiceControls"
        visible: panel.screenMode === 1
        spacing: 10
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        Image {
            id: keyConnectImage
            objectName: "keyConnectImage"
            width: 40; height: 40
            anchors.verticalCenter: parent.verticalCenter
            source: panel.keyConnected ? "../image/keyConnect.png" : "../image/keyDisconnect.png"
            ToolTip.visible: keyHover.hovered
            ToolTip.text: panel.keyConnected ? wordset.pst_key_connected : wordset.pst_key_disconnected
            HoverHandler { id: keyHover }
        }
        SettingButton {
            id: modeButton
            objectName: "modeButton"
            name: wordset.pst_play_mode
            choice: dialogMode(panel.rtMode) === 10 ? wordset.pst_right_hand : wordset.pst_both
            enabled: !panel.running
            onClicked: modeDialog.open()
        }
        SettingButton {
            id: levelButton
            objectName: "levelButton"
            name: wordset.pst_level
            choice: [wordset.pst_easy, wordset.pst_medium, wordset.pst_expert][Math.max(0, Math.min(2, panel.level))]
            enabled: !panel.running
            onClicked: levelDialog.open()
        }
        PanelButton {
            id: melodyButton
            objectName: "melodyButton"
            text: wordset.pst_melody_part
            onClicked: melodyDialog.open()
        }
        PanelButton {
            id: startStopButton
            objectName: "startStopButton"
            width: 110
            text: panel.running ? wordset.pst_practice_stop : wordset.pst_practice_start
            palette.button: panel.running ? "#c0504d" : "#3c8d5a"
            onClicked: panel.toggleRun()
            // The second click of a quick pair comes as a double click: it toggles too.
            onDoubleClicked: panel.toggleRun()
        }
    }

    Row {
        objectName: "resultControls"
        visible: panel.screenMode === 2
        spacing: 10
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        PanelButton {
            objectName: "scoreButton"
            text: wordset.pst_points + "  " + panel.score
            palette.button: "#e0a93a"
            palette.buttonText: "#1b1f2b"
            onClicked: scoreDialog.open()
        }
        PanelButton {
            objectName: "replayButton"
            text: wordset.pst_reperformance
            onClicked: panel.replay()
        }
        PanelButton {
            objectName: "resultScoreTableButton"
            text: wordset.pst_score_table
            onClicked: panel.scoreTableRequested()
        }
    }

    PanelButton {
        id: doneButton
        objectName: "doneButton"
        visible: panel.screenMode !== 0
        text: wordset.pst_done
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        onClicked: panel.done()
    }

    PracticeChoiceDialog {
        id: modeDialog
        objectName: "modeDialog"
        title: wordset.pst_play_mode
        choices: [{ label: wordset.pst_right_hand, value: 10 }, { label: wordset.pst_both, value: 21 }]
        onAboutToShow: current = panel.dialogMode(pstMgr.getRtMode())
        onChosen: {
            pstMgr.setRtMode(value)
            panel.refreshSettings()
        }
    }
    PracticeChoiceDialog {
        id: levelDialog
        objectName: "levelDialog"
        title: wordset.pst_level
        choices: [{ label: wordset.pst_easy, value: 0 }, { label: wordset.pst_medium, value: 1 },
                  { label: wordset.pst_expert, value: 2 }]
        onAboutToShow: current = pstMgr.getRTLevel()
        onChosen: {
            pstMgr.setRTLevel(value)
            panel.refreshSettings()
        }
    }
    PracticeChoiceDialog {
        id: melodyDialog
        objectName: "melodyDialog"
        title: wordset.pst_melody_part
        choices: [{ label: wordset.pst_keyboard_sound, value: 0 }, { label: wordset.pst_melody_and_keyboard, value: 1 }]
        onAboutToShow: current = pstMgr.getRTSound()
        onChosen: pstMgr.setRTSound(value)
    }
    ScoreDialog {
        id: scoreDialog
        objectName: "scoreDialog"
        kept: panel.kept
        onKeepClicked: panel.keep()
        // An unkept result's track goes when its dialog closes.
        onClosed: if (!panel.kept) pstMgr.deleteCurRtFile()
    }
    SteadyPopup {
        id: noDevice
        objectName: "noDeviceNotice"
        modal: true
        padding: 20
        anchors.centerIn: Overlay.overlay
        background: Rectangle { color: "#2f3546"; radius: 8 }
        contentItem: Column {
            spacing: 14
            Label {
                objectName: "noDeviceText"
                width: Math.min(implicitWidth, 420)
                wrapMode: Text.WordWrap
                text: wordset.pst_no_midi_device_warn
                color: "white"
                font.pixelSize: 16
            }
            Button {
                text: wordset.pst_ok
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: noDevice.close()
            }
        }
    }
}
