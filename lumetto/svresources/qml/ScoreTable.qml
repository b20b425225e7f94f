// The practice history as a table: one row per kept result, marked rows removed, a row replayed.
import QtQuick 2.15
import QtQuick.Controls 2.15

Popup {
    id: table
    objectName: "scoreTable"
    // After a row's replay: the result screen shows the entry's song and counts it as kept.
    signal replayed(string title, string composer)

    function levelName(level) {
        return level === 2 ? wordset.pst_expert : level === 1 ? wordset.pst_medium
                                                : wordset.pst_easy
    }
    function replay(entry) {
        table.close()
        pstMgr.onMidiFileOpen(entry.path, true, entry.mode, entry.level)
        pstMgr.setBpmDelta(entry.tempodelta)
        pstMgr.setKeyShift(entry.keydelta, false, true, true, true)
        pstMgr.setScoreValues(entry.score, entry.match, entry.rhythm, entry.pitch)
        table.replayed(entry.title, entry.composer)
    }

    // Column widths: No, Title, Points, Tempo, Correct, Rhythm, Pitch, Level, Date, replay; each
    // widens to its heading on at most two lines and to the program's words and numbers under it.
    // The title, a name from outside, takes the room left and is cut to it.
    readonly property var baseColumns: [64, 140, 64, 64, 92, 92, 110, 80, 150, 84]
    readonly property var headings: [wordset.pst_number, wordset.pst_song_title, wordset.pst_points, wordset.pst_tempo,
                                     wordset.pst_correct_note, wordset.pst_rhythm_note, wordset.pst_wrongpitch_note,
                                     wordset.pst_level, wordset.pst_date, ""]
    property var cellWidths: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
    readonly property var columns: {
        var widths = baseColumns.map(function(base, i) { return Math.max(base, headingWidth(headings[i]), cellWidths[i]) })
        var others = widths.reduce(function(sum, w) { return sum + w }, 0) - widths[1]
        widths[1] = Math.max(widths[1], Math.floor(columnsView.width) - others)
        return widths
    }
    readonly property int cellPadding: 6

    // The widest line of the heading broken at its best space or slash into at most two lines.
    function headingWidth(text) {
        var best = headingFont.advanceWidth(text)
        for (var i = 1; i < text.length; ++i) {
            var c = text.charAt(i - 1)
            if (c !== " " && c !== "/") continue
            var first = text.substring(0, c === " " ? i - 1 : i)
            best = Math.min(best, Math.max(headingFont.advanceWidth(first), headingFont.advanceWidth(text.substring(i))))
        }
        return Math.ceil(best) + 2 * cellPadding + 2
    }
    function widen(column, width) {
        if (width <= cellWidths[column]) return
        var wider = cellWidths.slice()
        wider[column] = Math.ceil(width)
        cellWidths = wider
    }
    readonly property int rowHeight: 40

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(1080, (parent ? parent.width : 1080) - 40)
    height: Math.min(560, (parent ? parent.height : 560) - 40)
    padding: 16
    onClosed: pstMgr.setAllRtHistoryUnselect()

    background: Rectangle { color: "#f4f5f8"; radius: 8; border.color: "#8e96aa" }

    Label {
        id: heading
        objectName: "scoreTableTitle"
        anchors { left: parent.left; top: parent.top }
        text: wordset.pst_score_table
        font.pixelSize: 18
        font.bold: true
        color: "#1b1f2b"
    }

    Label { id: headingProbe; visible: false; font.bold: true }
    FontMetrics { id: headingFont; font: headingProbe.font }

    Flickable {
        id: columnsView
        objectName: "scoreTableColumns"
        anchors { left: parent.left; right: parent.right; top: heading.bottom; topMargin: 10
                  bottom: buttons.top; bottomMargin: 10 }
        contentWidth: header.width
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        // On a narrow window the columns scroll sideways, under a bar that says so.
        readonly property bool narrow: contentWidth > width
        ScrollBar.horizontal: ScrollBar {
            objectName: "scoreTableScrollBar"
            policy: columnsView.narrow ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Row {
            id: header
            objectName: "scoreTableHeader"
            height: 44
            Repeater {
                model: table.headings
                Label {
                    width: table.columns[index]
                    height: header.height
                    leftPadding: table.cellPadding
                    rightPadding: table.cellPadding
                    text: modelData
                    font.bold: true
                    color: "#1b1f2b"
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        Rectangle { y: header.height; width: header.width; height: 1; color: "#8e96aa" }

        ListView {
            id: rows
            objectName: "scoreTableRows"
            y: header.height + 1
            width: header.width
            height: columnsView.height - y - (columnsView.narrow ? columnsView.ScrollBar.horizontal.height : 0)
            clip: true
            model: rtInfoModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: row
                objectName: "scoreTableRow" + index
                width: rows.width
                height: table.rowHeight
                color: index % 2 === 1 ? "#bbbbbb" : "transparent"
                Row {
                    anchors.fill: parent
                    CheckBox {
                        objectName: "rowCheck"
                        width: table.columns[0]
                        anchors.verticalCenter: parent.verticalCenter
                        text: index + 1
                        checked: selected
                        onToggled: pstMgr.switchRtHistorySelection(index)
                    }
                    Repeater {
                        model: [title, score, tempo, match, rhythm, pitch, table.levelName(level), time]
                        Label {
                            width: table.columns[index + 1]
                            height: row.height
                            leftPadding: table.cellPadding
                            rightPadding: table.cellPadding
                            text: modelData
                            textFormat: Text.PlainText
                            color: "#1b1f2b"
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            onImplicitWidthChanged: if (index > 0) table.widen(index + 1, implicitWidth)
                            Component.onCompleted: if (index > 0) table.widen(index + 1, implicitWidth)
                        }
                    }
                    Button {
                        objectName: "rowReplay"
                        width: table.columns[9] - 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: wordset.pst_history_replay
                        onImplicitWidthChanged: table.widen(9, implicitWidth + 8)
                        Component.onCompleted: table.widen(9, implicitWidth + 8)
                        onClicked: table.replay({ path: path, mode: mode, level: level, tempodelta: tempodelta,
                                                  keydelta: keydelta, score: score, match: match, rhythm: rhythm,
                                                  pitch: pitch, title: title, composer: composer })
                    }
                }
            }
        }
    }

    Row {
        id: buttons
        anchors { right: parent.right; bottom: parent.bottom }
        spacing: 8
        Button {
            objectName: "removeAllButton"
            text: wordset.pst_remove_all
            onClicked: pstMgr.removeAllRtHistory()
        }
        Button {
            objectName: "removeButton"
            text: wordset.pst_remove
            onClicked: pstMgr.removeSelectRtHistory()
        }
        Button {
            objectName: "scoreTableCloseButton"
            text: wordset.pst_close
            onClicked: table.close()
        }
    }
}
