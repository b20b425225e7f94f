// The score area as the program shows it, a seek slider, play controls, the staff settings
// and the sound pages.
// lmqml viewer.qml --window --midi SONG.mid [--grab OUT.png [--page volume|instruments|picker]]
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import qmlStaffBoard 1.0
import "qrc:/svresources/qml/sound"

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
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: seekBar.top }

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

    Row {
        id: settingsRow
        anchors { left: parent.left; bottom: parent.bottom; margins: 6 }
        spacing: 12

        Button {
            text: root.playing ? "Pause" : "Play"
            onClicked: {
                if (root.playing) probe.pause(); else probe.play()
                root.playing = !root.playing
            }
        }
        Button { text: "Sound"; onClicked: soundDrawer.open() }
        Label { text: "Notes"; anchors.verticalCenter: parent.verticalCenter }
        SpinBox {
            from: 1; to: 100; value: pstMgr.getStaffNoteSize()
            onValueModified: pstMgr.musicNoteSizeChanged(value)
        }
        Label { text: "Lyrics"; anchors.verticalCenter: parent.verticalCenter }
        SpinBox {
            from: 0; to: 10; value: pstMgr.getStaffLyricSize()
            onValueModified: pstMgr.lyricSizeChanged(value)
        }
        Label { text: "Chords"; anchors.verticalCenter: parent.verticalCenter }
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

    Timer {
        id: grabTimer
        interval: probe.arg("page") !== "" ? 1500 : 700
        onTriggered: {
            probe.out("grabbed", probe.grabWindow(probe.arg("grab")))
            probe.out("view", probe.view())
            probe.done(0)
        }
    }

    Timer {
        id: pageTimer
        interval: 300
        onTriggered: {
            var page = probe.arg("page")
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

    Component.onCompleted: {
        pstMgr.setMainObject(root)
        var midi = probe.arg("midi")
        if (midi !== "") {
            var opened = probe.openSong(midi)
            probe.out("opened", opened)
            if (opened) {
                root.title = "Lumetto - " + pstMgr.getCurSongTitle()
                root.songEndMs = probe.view().songEndMs
            }
        }
        if (probe.arg("page") !== "")
            pageTimer.start()
        if (probe.arg("grab") !== "")
            grabTimer.start()
    }
}
