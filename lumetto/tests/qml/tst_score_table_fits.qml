import QtQuick 2.15
import QtTest 1.2

// The score table in the smallest window, in each language: its columns, the replay button
// among them, fit without a sideways scroll, and no heading is cut.
Item {
    id: root
    width: 800; height: 600

    // The language's words, as the main page hands them to its popups.
    property QtObject wordset: null

    QtObject {
        id: pstMgr
        function switchRtHistorySelection(row) {}
        function removeAllRtHistory() {}
        function removeSelectRtHistory() {}
        function setAllRtHistoryUnselect() {}
    }
    ListModel {
        id: rtInfoModel
        ListElement { score: 100; match: 999; pitch: 999; rhythm: 999; tempo: 300; tempodelta: 0; keydelta: 0; level: 2
                      title: "Frère Jacques"; composer: "Trad."; time: ""; mode: 21; path: "/d/RTPlay/a_rt.rtm"
                      selected: false }
        ListElement { score: 7; match: 1; pitch: 20; rhythm: 3; tempo: 96; tempodelta: -4; keydelta: 2; level: 1
                      title: "Etude"; composer: "Czerny"; time: ""; mode: 10; path: "/d/RTPlay/b_rt.rtm"
                      selected: false }
    }

    TestCase {
        name: "ScoreTableFits"
        when: windowShown

        function test_everyColumnShowsInTheSmallestWindow_data() {
            return [{ tag: "English", words: "Variables.qml", locale: "en_US" },
                    { tag: "French", words: "Variables_fr.qml", locale: "fr_FR" },
                    { tag: "Korean", words: "Variables_ko.qml", locale: "ko_KR" },
                    { tag: "Chinese", words: "Variables_ch.qml", locale: "zh_CN" }]
        }
        function test_everyColumnShowsInTheSmallestWindow(data) {
            var words = Qt.createComponent("qrc:/svresources/qml/words/" + data.words)
            compare(words.status, Component.Ready, words.errorString())
            root.wordset = words.createObject(root)
            // The longest date of the language's short form: December the 31st, 12:59 in the afternoon.
            var time = Qt.locale(data.locale).toString(new Date(2026, 11, 31, 12, 59), Locale.ShortFormat)
            for (var row = 0; row < rtInfoModel.count; ++row) rtInfoModel.setProperty(row, "time", time)

            var component = Qt.createComponent("qrc:/svresources/qml/ScoreTable.qml")
            compare(component.status, Component.Ready, component.errorString())
            var table = createTemporaryObject(component, root)
            table.open()
            tryCompare(table, "opened", true)
            tryVerify(function() { return findChild(table.contentItem, "scoreTableRow1") !== null })

            var view = findChild(table.contentItem, "scoreTableColumns")
            var header = findChild(table.contentItem, "scoreTableHeader")
            verify(header.width <= view.width, header.width + " > " + view.width)
            verify(!view.narrow)
            for (var i = 0; i < header.children.length; ++i) {
                var label = header.children[i]
                if (label.text === undefined || label.text === "") continue
                verify(!label.truncated, label.text)
            }
            for (row = 0; row < 2; ++row) {
                var line = findChild(table.contentItem, "scoreTableRow" + row)
                var replay = findChild(line, "rowReplay")
                var right = replay.mapToItem(view, replay.width, 0).x
                verify(right <= view.width, "replay ends at " + right + " of " + view.width)
                verify(replay.width >= replay.implicitWidth)
                // Numbers and words under the headings show whole; only the title may be cut.
                for (var c = 1; c < 8; ++c) {
                    var cell = findChild(line, "rowCell" + c)
                    verify(!cell.truncated, cell.text)
                }
            }
        }
    }
}
