// The practice history as a table: one row per kept result, marked rows removed, a row replayed.
import QtQuick 2.15
import QtQuick.Controls 2.15

SteadyPopup {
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
    // widens to its heading on at most three lines and to the program's words and numbers under it,
    // the date on two lines. The title, a name from outside, takes the room left and is cut to it: so
    // the columns fit the smallest window without a sideways scroll.
    readonly property var baseColumns: [56, 80, 48, 48, 48, 48, 48, 48, 64, 56]
    readonly property int headingLines: 3
    readonly property var headings: [wordset.pst_number, wordset.pst_song_title, wordset.pst_points, wordset.pst_tempo,
                                     wordset.pst_correct_note, wordset.pst_rhythm_note, wordset.pst_wrongpitch_note,
                                     wordset.pst_level, wordset.pst_date, ""]
    property var cellWidths: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
    readonly property var columns: {
        var widths = baseColumns.map(function(base, i) {
            return Math.max(base, Math.ceil(wrappedWidth(headings[i], headingFont, headingLines)) + 2 * cellPadding + 2,
                            cellWidths[i])
        })
        var others = widths.reduce(function(sum, w) { return sum + w }, 0) - widths[1]
        // The rows' scroll bar keeps a lane of its own at the right.
        widths[1] = Math.max(widths[1], Math.floor(columnsView.width) - others - rowsBar.width)
        return widths
    }
    readonly property int cellPadding: 5

    // The widest line of the text broken at its best spaces or slashes into at most `lines` lines.
    function wrappedWidth(text, metrics, lines) {
        var best = metrics.advanceWidth(text)
        if (lines < 2) return best
        for (var i = 1; i < text.length; ++i) {
            var c = text.charAt(i - 1)
            if (c !== " " && c !== "/") continue
            var first = text.substring(0, c === " " ? i - 1 : i)
            best = Math.min(best, Math.max(metrics.advanceWidth(first), wrappedWidth(text.substring(i), metrics, lines - 1)))
        }
        return best
    }
    // The text on two lines, broken at the space that leaves the shorter longer line.
    function onTwoLines(text) {
        var best = text
        var bestWidth = cellFont.advanceWidth(text)
        for (var i = 0; i < text.length; ++i) {
            if (text.charAt(i) !== " ") continue
            var width = Math.max(cellFont.advanceWidth(text.substring(0, i)), cellFont.advanceWidth(text.substring(i + 1)))
            if (width >= bestWidth) continue
            bestWidth = width
            best = text.substring(0, i) + "\n" + text.substring(i + 1)
        }
        return best
    }
    function widen(column, width) {
        if (width <= cellWidths[column]) return
        var wider = cellWidths.slice()
        wider[column] = Math.ceil(width)
        cellWidths = wider
    }
    readonly property int rowHeight: 44

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(1080, (parent ? parent.width : 1080) - 16)
    height: Math.min(560, (parent ? parent.height : 560) - 40)
    padding: 10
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

    // Headings a little smaller than the rows' texts, so that the columns fit the smallest window.
    Label { id: headingProbe; visible: false; font.bold: true; font.pixelSize: 12 }
    FontMetrics { id: headingFont; font: headingProbe.font }
    Label { id: cellProbe; visible: false }
    FontMetrics { id: cellFont; font: cellProbe.font }

    Flickable {
        id: columnsView
        objectName: "scoreTableColumns"
        anchors { left: parent.left; right: parent.right; top: heading.bottom; topMargin: 10
                  bottom: buttons.top; bottomMargin: 10 }
        contentWidth: rows.width
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        // On a narrow window the columns scroll sideways, under a bar that says so.
        readonly property bool narrow: contentWidth > width
        ScrollBar.horizontal: ScrollBar {
            objectName: "scoreTableScrollBar"
            policy: ScrollBar.AlwaysOn
            visible: columnsView.narrow
        }

        Row {
            id: header
            objectName: "scoreTableHeader"
            height: Math.max(44, Math.ceil(headingFont.height * table.headingLines) + 8)
            Repeater {
                model: table.headings
                Label {
                    width: table.columns[index]
                    height: header.height
                    leftPadding: table.cellPadding
                    rightPadding: table.cellPadding
                    text: modelData
                    font: headingProbe.font
                    color: "#1b1f2b"
                    wrapMode: Text.WordWrap
                    maximumLineCount: table.headingLines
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
            width: header.width + rowsBar.width
            height: columnsView.height - y - (columnsView.narrow ? columnsView.ScrollBar.horizontal.height : 0)
            clip: true
            model: rtInfoModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { id: rowsBar }
            delegate: Rectangle {
                id: row
                objectName: "scoreTableRow" + index
                width: header.width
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
                            // The date goes on two lines; the other texts keep to one.
                            readonly property bool dateCell: index === 7
                            objectName: "rowCell" + index
                            width: table.columns[index + 1]
                            height: row.height
                            leftPadding: table.cellPadding
                            rightPadding: table.cellPadding
                            text: dateCell ? table.onTwoLines(modelData) : modelData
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
                        // As wide as its word, not the style's least width.
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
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
