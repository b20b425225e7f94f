import QtQuick 2.15
import QtTest 1.2

// The recent songs box: a song whose download fails is told once, by the manager; only a choice
// that never reached it (no network) is told by the box.
Item {
    id: root
    width: 400; height: 300

    ListModel {
        id: playlistModel
        ListElement { ftit1: "Menuet"; fnum1: "7" }
    }
    QtObject {
        id: pstMgr
        property bool connected: true
        property int answer: 0
        property int clicks: 0
        function refreshPlayListModel() {}
        function netConnectionState() { return connected }
        function onPlaylistClicked(row) { clicks++; return answer }
    }
    QtObject {
        id: wordset
        property string pst_playlists: "Playlists"
    }

    TestCase {
        name: "PlaylistBox"
        when: windowShown

        function test_aChoiceIsToldOnce_data() {
            return [{ tag: "download fails", connected: true, answer: 0, clicks: 1, failed: 0, selected: 0 },
                    { tag: "no network", connected: false, answer: 1, clicks: 0, failed: 1, selected: 0 },
                    { tag: "song opens", connected: true, answer: 1, clicks: 1, failed: 0, selected: 1 }]
        }
        function test_aChoiceIsToldOnce(data) {
            pstMgr.connected = data.connected
            pstMgr.answer = data.answer
            pstMgr.clicks = 0
            var component = Qt.createComponent("qrc:/svresources/qml/PlaylistBox.qml")
            compare(component.status, Component.Ready, component.errorString())
            var box = createTemporaryObject(component, root)
            var failed = 0, selected = 0
            box.downloadFailed.connect(function() { failed++ })
            box.playlistSelected.connect(function() { selected++ })
            box.activated(0)
            compare(pstMgr.clicks, data.clicks)
            compare(failed, data.failed)
            compare(selected, data.selected)
            compare(box.currentIndex, data.selected ? 0 : -1)
        }
    }
}
