// The transport bar over the score: pin, to start, bar back and forward, play, the seek bar with
// the bar counter, repeat, section repeat, record, tempo and key. The manager drives the
// pictures ("imgPath") and the seek bar ("value", "enabled").
import QtQuick 2.15
import QtQuick.Controls 2.15

Rectangle {
    id: menu
    objectName: "staffTopMenu"
    readonly property bool pinned: pinButton.imgPath.indexOf("_fixed") >= 0
    readonly property bool playing: playButton.imgPath.indexOf("ause") >= 0
    readonly property bool recording: recordButton.imgPath.indexOf("recordstop") >= 0
    // The seek bar is off while recording, but the song is still there to play and pause.
    readonly property bool songReady: seekBar.enabled || playing || recording
    // Without a song, Play has nothing to play.
    property bool songOpen: false
    signal recordStopRequested()
    // The song's own tempo, named in the tempo control's tip.
    property int originBpm: 0

    // Tempo, key and bar counter, read again after the manager may have changed them.
    function refresh() {
        var open = pstMgr.getMaxPartNo() > 0
        barLabel.text = open ? (pstMgr.getCurPartNo() + 1) + " / " + pstMgr.getMaxPartNo() : "– / –"
        tempoLabel.text = open ? "\u2669 = " + pstMgr.getCurBpm() : "\u2669"
        originBpm = open ? pstMgr.getOriginBpm() : 0
        // Without a song there is no key to name, as there is no tempo to count.
        var shift = pstMgr.getShownKeyShift()
        var name = open ? pstMgr.getBalanceString() : ""
        keyLabel.text = open ? keyText(name, shift) : "\u2013"
    }

    // The key label's text as refresh() makes it: on two lines, the name over the shift, where
    // the language's names are too long for one.
    function keyText(name, shift) {
        var shown = shift > 0 ? "+" + shift : "" + shift
        return name.length === 0 ? shown : name + (keyLayout.twoLines ? "\n" : "  ") + shown
    }
    // The key label's width fits every key name of the language with every shift, so that the
    // controls around it never move; read again when the language's words change.
    readonly property var keyLayout: keyLabelLayout(wordset)
    function keyLabelLayout(words) {
        var names = pstMgr.getKeyNames()
        var name = 0
        for (var i = 0; i < names.length; ++i) name = Math.max(name, keyMetrics.advanceWidth(names[i]))
        var shift = keyMetrics.advanceWidth("\u2013")
        for (var s = -12; s <= 12; ++s) shift = Math.max(shift, keyMetrics.advanceWidth(s > 0 ? "+" + s : "" + s))
        var oneLine = name + keyMetrics.advanceWidth("  ") + shift
        var twoLines = oneLine > kOneLineKeyEms * keyMetrics.font.pixelSize
        return { twoLines: twoLines, width: Math.max(64, Math.ceil(twoLines ? Math.max(name, shift) : oneLine) + 4) }
    }
    // Wider than this many ems, the key's name and its shift go on two lines, leaving the seek
    // bar room in the smallest window.
    readonly property real kOneLineKeyEms: 6
    FontMetrics { id: keyMetrics; font.family: keyLabel.font.family; font.pixelSize: keyLabel.font.pixelSize }
    onKeyLayoutChanged: refresh()

    height: 52
    color: "#e6232838"

    // Tempo and key change from elsewhere too: the score table's replay, a cast host, a new song.
    Connections {
        target: pstMgr
        function onTempoKeyChanged() { menu.refresh() }
    }

    Row {
        id: leftControls
        anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 2

        StaffMenuButton {
            id: pinButton
            objectName: "menuFixedButton"
            imgPath: pstMgr.isStaffMenuFixed() ? "../image/StaffMenu/paperclip_fixed.png"
                                               : "../image/StaffMenu/paperclip_unfixed.png"
            onClicked: pstMgr.toggleStaffMenuFixed()
        }
        Rectangle { width: 1; height: 28; color: "#4a5268"; anchors.verticalCenter: parent.verticalCenter }
        StaffMenuButton {
            objectName: "toStartButton"
            imgPath: "../image/Transport/tostart.png"
            tip: wordset.pst_to_start
            enabled: menu.songReady
            onClicked: { pstMgr.skiptoStart(); menu.refresh() }
        }
        StaffMenuButton {
            objectName: "previousBarButton"
            imgPath: "../image/Transport/previous.png"
            enabled: menu.songReady
            onClicked: { pstMgr.skipOneMeasure(false); menu.refresh() }
        }
        StaffMenuButton {
            id: playButton
            objectName: "playButton"
            width: 48
            height: 48
            imgPath: "../image/StaffMenu/play.png"
            tip: menu.playing ? wordset.pst_pause : wordset.pst_play
            enabled: menu.songOpen || menu.playing
            onClicked: pstMgr.playPause()
            background: Rectangle {
                radius: width / 2
                color: playButton.pressed ? "#c89531" : (playButton.hovered ? "#e7b44c" : "#d9a23f")
            }
        }
        StaffMenuButton {
            objectName: "nextBarButton"
            imgPath: "../image/Transport/next.png"
            tip: wordset.pst_next_measure
            enabled: menu.songReady
            onClicked: { pstMgr.skipOneMeasure(true); menu.refresh() }
        }
    }

    Slider {
        id: seekBar
        objectName: "timeSeekBar"
        signal seeked(int p_val)
        anchors { left: leftControls.right; leftMargin: 12; right: barLabel.left; rightMargin: 10
                  verticalCenter: parent.verticalCenter }
        from: 0
        to: 1000
        stepSize: 1
        enabled: false
        // The manager's own moves come back here too; only the user's become seeks.
        onValueChanged: {
            if (!pstMgr.isFromSq()) seeked(Math.round(value))
            menu.refresh()
        }
        onEnabledChanged: menu.refresh()
        background: Rectangle {
            x: seekBar.leftPadding
            y: seekBar.topPadding + seekBar.availableHeight / 2 - height / 2
            width: seekBar.availableWidth
            height: 6
            radius: 3
            color: "#454d66"
            Rectangle {
                width: seekBar.visualPosition * parent.width
                height: parent.height
                radius: 3
                color: seekBar.enabled ? "#f0c85a" : "#6d7590"
            }
        }
        handle: Rectangle {
            x: seekBar.leftPadding + seekBar.visualPosition * (seekBar.availableWidth - width)
            y: seekBar.topPadding + seekBar.availableHeight / 2 - height / 2
            width: 18
            height: 18
            radius: 9
            color: seekBar.pressed ? "#ffe7a8" : "white"
            border.color: "#d9a23f"
            border.width: 2
            visible: seekBar.enabled
        }
    }

    Label {
        id: barLabel
        objectName: "barLabel"
        anchors { right: rightControls.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
        width: 64
        horizontalAlignment: Text.AlignHCenter
        color: "#dde2ee"
        font.pixelSize: 14
    }

    Row {
        id: rightControls
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 2

        StaffMenuButton {
            id: repeatButton
            objectName: "repeatButton"
            imgPath: pstMgr.isSongRepeat() ? "../image/StaffMenu/repeathighlight.png" : "../image/StaffMenu/repeat.png"
            tip: wordset.pst_repeat
            onClicked: pstMgr.toggleSongRepeat()
        }
        StaffMenuButton {
            id: sectionButton
            objectName: "subRepeatButton"
            imgPath: pstMgr.sectRepeatState() ? "../image/StaffMenu/subrepeathighlight.png"
                                              : "../image/StaffMenu/subrepeat.png"
            enabled: menu.songReady
            everyClick: false
            onClicked: {
                if (pstMgr.sectRepeatState()) {
                    pstMgr.toggleSectRepeat(1, 1, 1, 1)
                } else {
                    sectionPopup.maxBar = pstMgr.getMaxPartNo()
                    sectionPopup.openAt(pstMgr.getCurPartNo() + 1)
                }
            }
        }
        StaffMenuButton {
            id: recordButton
            objectName: "recordButton"
            imgPath: "../image/StaffMenu/record.png"
            tip: wordset.pst_record
            enabled: menu.songReady
            // Stopping goes through the main page, which then opens the recording dialog.
            everyClick: false
            onClicked: if (pstMgr.isRecording()) menu.recordStopRequested(); else pstMgr.record()
            Component.onCompleted: pstMgr.setRecordButton(this)
        }
        Rectangle { width: 1; height: 28; color: "#4a5268"; anchors.verticalCenter: parent.verticalCenter }

        StepControl {
            id: tempoControl
            objectName: "tempoControl"
            tip: wordset.pst_tempo + (menu.originBpm > 0 ? "  (\u2669 = " + menu.originBpm + ")" : "")
            enabled: menu.songReady
            Label { id: tempoLabel; objectName: "tempoLabel"; color: "white"; font.pixelSize: 14
                    // The widest tempo, 300.
                    width: Math.ceil(keyMetrics.advanceWidth("\u2669 = 300")) + 6
                    horizontalAlignment: Text.AlignHCenter; anchors.verticalCenter: parent.verticalCenter }
            onStepped: pstMgr.increaseBPM(up)
        }
        StepControl {
            id: keyControl
            objectName: "keyControl"
            tip: wordset.pst_key_shift
            enabled: menu.songReady
            Label { id: keyLabel; objectName: "keyLabel"; color: "white"; font.pixelSize: 14
                    width: menu.keyLayout.width; horizontalAlignment: Text.AlignHCenter
                    lineHeight: 0.9
                    anchors.verticalCenter: parent.verticalCenter
                    // A click puts the song back in its own key.
                    MouseArea { objectName: "keyReset"; anchors.fill: parent
                                onClicked: { pstMgr.setOriginKeyShift(); menu.refresh() } } }
            onStepped: pstMgr.increaseKeyShift(up)
        }
    }

    SectionRepeatPopup {
        id: sectionPopup
        objectName: "sectionRepeatPopup"
        x: sectionButton.mapToItem(menu, 0, 0).x - width + sectionButton.width
        y: menu.height + 4
        onChosen: pstMgr.toggleSectRepeat(firstBar, lastBar, 1, pstMgr.getRyhthmNumerator())
    }

    component StepControl: Row {
        id: step
        property string tip: ""
        default property alias content: middle.data
        signal stepped(bool up)
        spacing: 0
        opacity: enabled ? 1.0 : 0.4
        ToolButton {
            objectName: step.objectName + "Down"
            text: "\u2212"
            focusPolicy: Qt.NoFocus
            width: 24
            onClicked: step.stepped(false)
            // The second click of a quick pair comes as a double click: it steps too.
            onDoubleClicked: step.stepped(false)
            contentItem: Label { text: parent.text; color: "white"; font.pixelSize: 18
                                 horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            background: Rectangle { radius: 4; color: parent.pressed ? "#4b5574" : (parent.hovered ? "#3a4260" : "transparent") }
        }
        Item {
            id: middle
            width: childrenRect.width
            height: 40
            ToolTip.visible: middleHover.hovered && step.tip.length > 0
            ToolTip.text: step.tip
            ToolTip.delay: 700
            HoverHandler { id: middleHover }
        }
        ToolButton {
            objectName: step.objectName + "Up"
            text: "+"
            focusPolicy: Qt.NoFocus
            width: 24
            onClicked: step.stepped(true)
            onDoubleClicked: step.stepped(true)
            contentItem: Label { text: parent.text; color: "white"; font.pixelSize: 18
                                 horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            background: Rectangle { radius: 4; color: parent.pressed ? "#4b5574" : (parent.hovered ? "#3a4260" : "transparent") }
        }
    }

    Component.onCompleted: {
        pstMgr.setStaffTopMenu(menu)
        pstMgr.setPlayButton(playButton)
        pstMgr.setRepeatButton(repeatButton)
        pstMgr.setSubRepeatButton(sectionButton)
        pstMgr.setMenuFixedButton(pinButton)
        pstMgr.setTimeSeekBar(seekBar)
        refresh()
    }
}
