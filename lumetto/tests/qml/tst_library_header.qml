import QtQuick 2.15
import QtTest 1.2

// A packed page reaches the test's stand-in manager and word table by their program names.
Item {
    id: root
    width: 400; height: 100

    QtObject {
        id: pstMgr
        property int asked: 0
        function getTotalSongCnt() { asked += 1; return 12 }
        function getLastUpdateDate() { return "2026-12-01" }
    }
    QtObject {
        id: wordset
        property string pst_all_songs: "All songs"
        property string pst_song_count: "Songs"
        property string pst_last_updated: "Last Updated"
    }

    TestCase {
        name: "LibraryHeader"
        when: windowShown

        function labelNamed(item, name) {
            for (var i = 0; i < item.children.length; ++i)
                if (item.children[i].objectName === name) return item.children[i]
            return null
        }

        function test_asksTheServiceOnlyWhileShown() {
            var component = Qt.createComponent("qrc:/svresources/qml/LibraryHeader.qml")
            compare(component.status, Component.Ready, component.errorString())
            var header = createTemporaryObject(component, root)
            compare(pstMgr.asked, 0)
            verify(!labelNamed(header, "totalSongCount").visible)
            header.active = true
            compare(labelNamed(header, "totalSongCount").text, "All songs: 12")
            compare(labelNamed(header, "lastUpdateDate").text, "Last Updated 2026-12-01")
            verify(labelNamed(header, "totalSongCount").visible)
        }

        // Over a list of songs the count is that list's, the catalogue's date still beside it.
        function test_countsTheShownList() {
            var header = createTemporaryObject(Qt.createComponent("qrc:/svresources/qml/LibraryHeader.qml"), root,
                                               {active: true, shownSongCount: 2})
            compare(labelNamed(header, "totalSongCount").text, "Songs: 2")
            compare(labelNamed(header, "lastUpdateDate").text, "Last Updated 2026-12-01")
            header.shownSongCount = 0
            verify(!labelNamed(header, "totalSongCount").visible)
        }

        // In a narrow space the date goes under the count, and neither runs past the edge.
        function test_staysWithinItsWidth() {
            var header = createTemporaryObject(Qt.createComponent("qrc:/svresources/qml/LibraryHeader.qml"), root,
                                               {active: true, width: 120})
            var count = labelNamed(header, "totalSongCount")
            var date = labelNamed(header, "lastUpdateDate")
            verify(date.y >= count.y + count.height)
            verify(count.x + count.width <= 120)
            verify(date.x + date.width <= 120)
        }
    }
}
