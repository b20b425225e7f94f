import QtQuick 2.15
import QtTest 1.2

// A practice run's points have a word of their own in each table, not the Score page's name
// ("Partition", "악보", "乐谱" name the sheet music).
TestCase {
    name: "PointsWords"

    readonly property var tables: [["Variables.qml", "Score", "Score"], ["Variables_ko.qml", "점수", "악보"],
                                   ["Variables_fr.qml", "Score", "Partition"], ["Variables_ch.qml", "得分", "乐谱"]]

    function test_thePointsAreNotTheSheetMusic() {
        for (var t = 0; t < tables.length; ++t) {
            var component = Qt.createComponent("qrc:/svresources/qml/words/" + tables[t][0])
            compare(component.status, Component.Ready, component.errorString())
            var table = component.createObject(null)
            compare(table.pst_points, tables[t][1], tables[t][0])
            compare(table.pst_score, tables[t][2], tables[t][0])
            // The table of kept results is named apart from the points of one run.
            verify(table.pst_score_table !== table.pst_points, tables[t][0])
            table.destroy()
        }
    }
}
