// The score area as the program shows it, a seek slider and the staff settings.
// lmqml viewer.qml --window --midi SONG.mid [--grab OUT.png]
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import qmlStaffBoard 1.0
import "qrc:/svresources/qml/words"
import "qrc:/svresources/qml/settings"

Window {
    id: root
    width: 1280
    height: 800
    visible: true
    title: "Lumetto"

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
        onMoved: seeked(Math.round(value))
        Component.onCompleted: pstMgr.setTimeSeekBar(seekBar)
    }

    Row {
        id: settingsRow
        anchors { left: parent.left; bottom: parent.bottom; margins: 6 }
        spacing: 12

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
        Button {
            text: wordset.pst_audio_effect
            onClicked: settingsPopup.opened ? settingsPopup.close() : settingsPopup.open()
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

    // audio effects: the settings page over the score (--settings opens it at start)
    Wordset { id: wordset }
    Popup {
        id: settingsPopup
        objectName: "settingsPopup"
        x: (root.width - width) / 2; y: 40
        width: 680; height: 600
        modal: false
        SettingTabView { anchors.fill: parent }
    }

    Timer {
        id: grabTimer
        interval: 700
        onTriggered: {
            probe.out("grabbed", probe.grabWindow(probe.arg("grab")))
            probe.out("view", probe.view())
            probe.done(0)
        }
    }

    Component.onCompleted: {
        var midi = probe.arg("midi")
        if (midi !== "") {
            var opened = probe.openSong(midi)
            probe.out("opened", opened)
            if (opened)
                root.title = "Lumetto - " + pstMgr.getCurSongTitle()
        }
        if (probe.arg("settings") !== "")
            settingsPopup.open()
        if (probe.arg("grab") !== "")
            grabTimer.start()
    }
}
