import QtQuick 2.15
import QtTest 1.2

// The score table against a stand-in manager and history: its rows, marks, removal and the
// replay of an entry.
Item {
    id: root
    width: 1200; height: 700

    QtObject {
        id: pstMgr
        property var calls: []
        function note(text) { var c = calls; c.push(text); calls = c }
        function switchRtHistorySelection(row) { note("switch " + row) }
        function removeAllRtHistory() { note("removeAll") }
        function removeSelectRtHistory() { note("removeSelected") }
        function setAllRtHistoryUnselect() { note("unselect") }
        function onMidiFileOpen(path, practice, mode, level) { note(["open", path, practice, mode, level].join(" ")) }
        function setBpmDelta(delta) { note("bpm " + delta); return 0 }
        function setKeyShift(shift, a, b, c, d) { note(["key", shift, a, b, c, d].join(" ")); return "" }
        function setScoreValues(score, match, rhythm, pitch) { note(["score", score, match, rhythm, pitch].join(" ")) }
    }
    ListModel {
        id: rtInfoModel
        ListElement { score: 87; match: 9; pitch: 2; rhythm: 1; tempo: 96; tempodelta: -4; keydelta: 2; level: 1
                      title: "Etude"; composer: "Czerny"; time: "2026-12-13 20:00"; mode: 21
                      path: "/d/RTPlay/Etude_rt.rtm"; selected: false }
        ListElement { score: 40; match: 4; pitch: 6; rhythm: 2; tempo: 120; tempodelta: 0; keydelta: 0; level: 2
                      title: "Minuet"; composer: "Bach"; time: "2026-12-13 20:10"; mode: 10
                      path: "/d/RTPlay/Minuet_rt.rtm"; selected: false }
    }
    QtObject {
        id: wordset
        property string pst_score_table: "Scores"
        property string pst_number: "No"
        property string pst_song_title: "Title"
        property string pst_score: "Score"
        property string pst_points: "Points"
        property string pst_tempo: "Tempo"
        property string pst_correct_note: "Correct notes"
        property string pst_rhythm_note: "Incorrect rhythm"
        property string pst_wrongpitch_note: "Wrong pitch/Miss notes"
        property string pst_level: "Level"
        property string pst_easy: "Easy"
        property string pst_medium: "Medium"
        property string pst_expert: "Expert"
        property string pst_date: "Date"
        property string pst_remove_all: "Remove All"
        property string pst_remove: "Remove"
        property string pst_history_replay: "Replay"
        property string pst_close: "Close"
    }

    SignalSpy { id: replayedSpy; signalName: "replayed" }

    TestCase {
        name: "ScoreTable"
        when: windowShown

        function texts(item, out) {
            if (item.text !== undefined && typeof item.text === "string" && item.visible) out.push(item.text)
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) texts(kids[i], out)
            return out
        }
        function openTable() {
            pstMgr.calls = []
            var component = Qt.createComponent("qrc:/svresources/qml/ScoreTable.qml")
            compare(component.status, Component.Ready, component.errorString())
            var table = createTemporaryObject(component, root)
            replayedSpy.target = table
            replayedSpy.clear()
            table.open()
            tryCompare(table, "opened", true)
            // the list makes its rows when it is first laid out
            tryVerify(function() { return findChild(table.contentItem, "scoreTableRow1") !== null })
            return table
        }

        function test_rowsShowTheEntriesWithOddRowsGrey() {
            var table = openTable()
            var first = findChild(table.contentItem, "scoreTableRow0")
            var second = findChild(table.contentItem, "scoreTableRow1")
            verify(first && second)
            compare(first.color, Qt.rgba(0, 0, 0, 0))
            verify(Qt.colorEqual(second.color, "#bbbbbb"))
            // a control and its label both carry the text: the check box comes twice
            compare(texts(first, []).slice(1, 11),
                    ["1", "Etude", "87", "96", "9", "1", "2", "Medium", "2026-12-13\n20:00", "Replay"])
            verify(texts(second, []).indexOf("Expert") >= 0)
            compare(texts(findChild(table.contentItem, "scoreTableHeader"), []),
                    ["No", "Title", "Points", "Tempo", "Correct notes", "Incorrect rhythm",
                     "Wrong pitch/Miss notes", "Level", "Date", ""])
            compare(findChild(table.contentItem, "scoreTableTitle").text, "Scores")
        }

        function cleanup() {
            wordset.pst_wrongpitch_note = "Wrong pitch/Miss notes"
            wordset.pst_history_replay = "Replay"
        }

        // Each column is as wide as its French heading and the words under it.
        function test_longHeadingsShowWhole() {
            wordset.pst_wrongpitch_note = "Mauvaise hauteur/notes manquées"
            wordset.pst_history_replay = "Revoir la séance"
            var table = openTable()
            var header = findChild(table.contentItem, "scoreTableHeader")
            var shown = 0
            for (var i = 0; i < header.children.length; ++i) {
                var label = header.children[i]
                if (label.text === undefined || label.text === "") continue
                verify(!label.truncated, label.text)
                verify(label.contentWidth <= label.width - label.leftPadding - label.rightPadding + 0.5, label.text)
                ++shown
            }
            compare(shown, 9)
            var replay = findChild(findChild(table.contentItem, "scoreTableRow0"), "rowReplay")
            verify(replay.width >= replay.implicitWidth)
        }

        function test_marksAndRemoval() {
            var table = openTable()
            var check = findChild(findChild(table.contentItem, "scoreTableRow1"), "rowCheck")
            verify(!check.checked)
            mouseClick(check)
            verify(check.checked)
            mouseClick(findChild(table.contentItem, "removeButton"))
            mouseClick(findChild(table.contentItem, "removeAllButton"))
            compare(pstMgr.calls, ["switch 1", "removeSelected", "removeAll"])
            table.close()
            tryCompare(pstMgr, "calls", ["switch 1", "removeSelected", "removeAll", "unselect"])
        }

        function test_replayOpensTheEntryAsAKeptResult() {
            var table = openTable()
            mouseClick(findChild(findChild(table.contentItem, "scoreTableRow0"), "rowReplay"))
            tryCompare(table, "visible", false)
            var calls = pstMgr.calls.filter(function(c) { return c !== "unselect" })
            compare(calls, ["open /d/RTPlay/Etude_rt.rtm true 21 1", "bpm -4", "key 2 false true true true",
                            "score 87 9 1 2"])
            verify(pstMgr.calls.indexOf("unselect") >= 0)
            compare(replayedSpy.count, 1)
            compare(replayedSpy.signalArguments[0][0], "Etude")
            compare(replayedSpy.signalArguments[0][1], "Czerny")
        }
    }
}
