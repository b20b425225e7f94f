// The score area as the program shows it, the keyboard under it, a seek slider, play controls,
// the staff settings, the sound pages and a side panel with the keyboard, MIDI input and print pages.
// lmqml viewer.qml --window --midi SONG.mid [--grab OUT.png]
//   [--page volume|instruments|picker|keyboard|midi|print]
//   [--virtual NAME [--play NOTE,NOTE...]] [--time MS] [--print 1] [--names 1] [--picker 1]
//   [--settings 1|language] [--language 0..3]
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import qmlStaffBoard 1.0
import "qrc:/svresources/qml/sound"
import "qrc:/svresources/qml/words"
import "qrc:/svresources/qml/settings"

Window {
    id: root
    width: 1280
    height: 800
    visible: true
    title: "Lumetto"

    // sound: notices and close requests from the manager
    property string noticeString: ""
    property int mustNotice: 0
    property int mustClose: 0
    property int songEndMs: 0
    property bool playing: false
    onMustNoticeChanged: if (mustNotice !== 0) { noticeLabel.text = noticeString; noticePopup.open() }
    onMustCloseChanged: if (mustClose !== 0) warningDlg.open()

    Item {
        id: scoreArea
        anchors { left: parent.left; right: sidePanel.visible ? sidePanel.left : parent.right; top: parent.top
                  bottom: keyboardStrip.top }

        StaffImage {
            id: staffImage
            objectName: "StaffImage"
            anchors.fill: parent
            signal staffWidthChanged(int p_width, int p_height)
            signal staffHeightChanged(int p_width, int p_height)
            onWidthChanged: staffWidthChanged(width, height)
            onHeightChanged: staffHeightChanged(width, height)
            Component.onCompleted: pstMgr.setStaffCanvas(staffImage)
        }
    }

    Loader {
        id: keyboardStrip
        anchors { left: parent.left; right: scoreArea.right; bottom: seekBar.top }
        source: "qrc:/svresources/qml/PianoBoard.qml"
        visible: keyboardSwitch.checked
        height: visible && item ? item.height : 0
    }

    Rectangle {
        id: sidePanel
        visible: false
        width: 340
        color: "#2b2b2b"
        anchors { right: parent.right; top: parent.top; bottom: seekBar.top }

        TabBar {
            id: pageTabs
            width: parent.width
            TabButton { text: "Keyboard" }
            TabButton { text: "MIDI Input" }
            TabButton { text: "Print" }
        }

        Item {
            anchors { left: parent.left; right: parent.right; top: pageTabs.bottom; bottom: parent.bottom }

            Column {
                visible: pageTabs.currentIndex === 0
                padding: 12
                spacing: 8
                Switch {
                    id: keyboardSwitch
                    text: "Show keyboard"
                    checked: true
                    palette.windowText: "white"
                }
                Switch {
                    id: noteNameSwitch
                    text: "Note names"
                    checked: pstMgr.noteNameVisible()
                    palette.windowText: "white"
                    onToggled: pstMgr.setNoteNameVisible(checked)
                }
                Switch {
                    text: "Light the melody"
                    checked: true
                    palette.windowText: "white"
                    onToggled: pstMgr.setHighLightMelody(checked)
                }
                Label { text: "Keyboard position"; color: "white" }
                Slider {
                    id: pianoPos
                    width: 300
                    from: 0; to: 100
                    onMoved: pstMgr.setPianoX(Math.round(value))
                }
                Row {
                    spacing: 8
                    Button {
                        text: "Left hand colour"
                        onClicked: { handPicker.title = text; handPicker.forLeftHand = true
                                     handPicker.color = pstMgr.getRightHandColor(); handPicker.visible = true }
                    }
                    Button {
                        text: "Right hand colour"
                        onClicked: { handPicker.title = text; handPicker.forLeftHand = false
                                     handPicker.color = pstMgr.getLeftHandColor(); handPicker.visible = true }
                    }
                }
                Loader {
                    id: pickerLoader
                    source: "qrc:/svresources/qml/ColorPicker.qml"
                }
            }

            Loader {
                id: midiPage
                anchors.fill: parent
                source: "qrc:/svresources/qml/MidiInSetting.qml"
                active: pageTabs.currentIndex === 1
            }

            Column {
                visible: pageTabs.currentIndex === 2
                padding: 12
                spacing: 8
                Label { text: "Lyrics"; color: "white" }
                ComboBox { model: ["Show", "Hide"]; onActivated: pstMgr.showLyricInPrint(index) }
                Label { text: "Repeat bars"; color: "white" }
                ComboBox { model: ["Use", "Not Use"]; onActivated: pstMgr.doDodoriInPrint(index) }
                Button {
                    text: "Print"
                    onClicked: { pstMgr.printStaff(); printNotice.text = "  " + pstMgr.getPrintFilePath() + "  " }
                }
                Label { id: printNotice; color: "#a0ffa0"; width: 300; wrapMode: Text.WrapAnywhere }
            }
        }
    }

    property alias handPicker: pickerLoader.item

    Slider {
        id: seekBar
        objectName: "TimeSeekBar"
        anchors { left: parent.left; right: parent.right; bottom: settingsRow.top }
        from: 0
        to: 1000
        stepSize: 1
        signal seeked(int value)
        onMoved: {
            seeked(Math.round(value))
            if (root.songEndMs > 0) probe.seek(Math.round(value * root.songEndMs / 1000))
        }
        Component.onCompleted: pstMgr.setTimeSeekBar(seekBar)
    }

    Connections {
        target: probe
        function onTimeUpdated(ms) {
            if (root.songEndMs > 0 && !seekBar.pressed) seekBar.value = Math.min(1000, ms * 1000 / root.songEndMs)
        }
    }

    Flow {
        id: settingsRow
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 6 }
        spacing: 12

        Button {
            text: root.playing ? "Pause" : "Play"
            onClicked: {
                if (root.playing) probe.pause(); else probe.play()
                root.playing = !root.playing
            }
        }
        Button { text: "Sound"; onClicked: soundDrawer.open() }
        Button {
            text: wordset.pst_audio_effect
            onClicked: settingsPopup.opened ? settingsPopup.close() : settingsPopup.open()
        }
        Button { text: "Keyboard, MIDI, print"; onClicked: sidePanel.visible = !sidePanel.visible }
        Label { text: "Notes"; height: 40; verticalAlignment: Text.AlignVCenter }
        SpinBox {
            from: 1; to: 100; value: pstMgr.getStaffNoteSize()
            onValueModified: pstMgr.musicNoteSizeChanged(value)
        }
        Label { text: "Lyrics"; height: 40; verticalAlignment: Text.AlignVCenter }
        SpinBox {
            from: 0; to: 10; value: pstMgr.getStaffLyricSize()
            onValueModified: pstMgr.lyricSizeChanged(value)
        }
        Label { text: "Chords"; height: 40; verticalAlignment: Text.AlignVCenter }
        SpinBox {
            from: 0; to: 10; value: pstMgr.getStaffCodeSize()
            onValueModified: pstMgr.codeSizeChanged(value)
        }
        ComboBox {
            width: 230
            model: ["Automatic music spacing", "Number of bars"]
            currentIndex: pstMgr.getPartType()
            onActivated: pstMgr.partTypeChanged(index)
        }
        Label { text: "Bars per line"; height: 40; verticalAlignment: Text.AlignVCenter }
        SpinBox {
            from: 2; to: 7; value: pstMgr.getPartCount()
            onValueModified: pstMgr.partCountChanged(value)
        }
        ComboBox {
            width: 230
            model: ["At start of staff system", "Every bar"]
            currentIndex: pstMgr.getPartNoType() - 1
            onActivated: pstMgr.partNoTypeChanged(index + 1)
        }
    }

    Drawer {
        id: soundDrawer
        width: 760
        height: root.height
        edge: Qt.RightEdge
        TabBar {
            id: soundTabs
            width: parent.width
            TabButton { text: "Volume" }
            TabButton { text: "Instruments" }
        }
        VolumeSettingTab {
            id: volumeTab
            visible: soundTabs.currentIndex === 0
            anchors { top: soundTabs.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
            onOpenWarning: warningDlg.open()
            onOpenDownloadQuestion: highSoundDlg.open()
        }
        InstrumnetSettingTab {
            id: instrumentTab
            visible: soundTabs.currentIndex === 1
            anchors { top: soundTabs.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        }
    }

    Popup {
        id: noticePopup
        x: (root.width - width) / 2; y: 40
        padding: 14
        Label { id: noticeLabel }
        Timer { running: noticePopup.visible; interval: 2500; onTriggered: noticePopup.close() }
    }
    WarningDlg { id: warningDlg; parent: Overlay.overlay }
    HighSoundDlg { id: highSoundDlg; parent: Overlay.overlay }
    // the word tables of the interface language
    LanguageTables { id: languageTables; language: pstMgr.getLanguage() }
    readonly property QtObject wordset: languageTables.wordset
    // audio effects: the settings page over the score (--settings opens it at start; "language"
    // on its language tab)
    Popup {
        id: settingsPopup
        objectName: "settingsPopup"
        x: (root.width - width) / 2; y: 40
        width: 680; height: 600
        modal: false
        SettingTabView { id: settingsPage; anchors.fill: parent }
    }

    Timer {
        id: grabTimer
        interval: probe.arg("page") !== "" ? 1500 : 700
        onTriggered: {
            probe.out("grabbed", probe.grabWindow(probe.arg("grab")))
            probe.out("keyboardGrabbed", probe.grabKeyboard(probe.arg("grab").replace(".png", "-keys.png")))
            probe.out("view", probe.view())
            probe.done(0)
        }
    }

    Timer {
        id: pageTimer
        interval: 300
        onTriggered: {
            var page = probe.arg("page")
            if (page !== "volume" && page !== "instruments" && page !== "picker") return
            soundDrawer.open()
            soundTabs.currentIndex = page === "volume" ? 0 : 1
            if (page === "picker") {
                instrumentTab.currentRow = 0
                pstMgr.updateSubInstrListModel(5)
                pstMgr.updateInstrNameListModel(0)
                instrumentTab.openPickers()
            }
        }
    }

    function pianoItem() { return keyboardStrip.item ? keyboardStrip.item.children[0] : null }

    // The picker's colour goes to the hand its button names.
    Connections {
        target: handPicker
        function onAccepted(name) {
            if (handPicker.forLeftHand) pstMgr.setRightHandColor(name)
            else pstMgr.setLeftHandColor(name)
            handPicker.visible = false
        }
    }

    Component.onCompleted: {
        pstMgr.setMainObject(root)
        if (handPicker) handPicker.visible = false
        pianoPos.value = pstMgr.getPianoPosForC4()
        var page = probe.arg("page")
        if (page === "keyboard" || page === "midi" || page === "print") {
            sidePanel.visible = true
            pageTabs.currentIndex = page === "midi" ? 1 : page === "print" ? 2 : 0
        }
        if (probe.arg("names") !== "") {
            pstMgr.setNoteNameVisible(true)
            noteNameSwitch.checked = true
        }
        if (probe.arg("picker") !== "" && handPicker) {
            handPicker.title = "Left hand colour"
            handPicker.forLeftHand = true
            handPicker.color = pstMgr.getRightHandColor()
            handPicker.visible = true
        }
        var device = probe.arg("virtual")
        if (device !== "") {
            probe.virtualMidi(device)
            pstMgr.refreshMidiInList()
            for (var row = 0; row < pstMgr.getMidiInDeviceCount(); ++row) {
                pstMgr.changeMidiInState(row, true)
                if (pstMgr.hasConnectedMidiDev() && midiInModel.data(midiInModel.index(row, 0), 257) === device)
                    break
            }
            var notes = probe.arg("play")
            if (notes !== "")
                notes.split(",").forEach(function(n) { probe.sendMidi(device, 0x90, parseInt(n), 100) })
            probe.out("litKeys", probe.litKeys())
        }
        var midi = probe.arg("midi")
        if (midi !== "") {
            var opened = probe.openSong(midi)
            probe.out("opened", opened)
            if (opened) {
                root.title = "Lumetto - " + pstMgr.getCurSongTitle()
                root.songEndMs = probe.view().songEndMs
            }
            if (opened && probe.arg("time") !== "")
                probe.timeUpdate(parseInt(probe.arg("time")))
        }
        if (probe.arg("print") !== "") {
            pstMgr.printStaff()
            probe.out("printed", pstMgr.getPrintFilePath())
            probe.out("openedFiles", probe.opened())
        }
        if (probe.arg("page") !== "")
            pageTimer.start()
        if (probe.arg("settings") !== "") {
            settingsPage.currentTab = probe.arg("settings") === "language" ? 1 : 0
            settingsPopup.open()
        }
        if (probe.arg("grab") !== "")
            grabTimer.start()
    }
}
