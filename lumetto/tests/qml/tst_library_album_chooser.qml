import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.2

// The album chooser adds the row it was opened for to the chosen album, with the list it came
// from, and brings the search pop-up back above itself when it closes.
Item {
    id: root
    width: 800; height: 600

    QtObject {
        id: pstMgr
        property var calls: []
        function addSongToAlbum(songIdx, albumIdx, bSearch) { calls.push([songIdx, albumIdx, bSearch]) }
    }
    ListModel {
        id: albumViewModel
        ListElement { name: "Beginner" }
        ListElement { name: "Easy" }
        ListElement { name: "Jazz" }
    }
    QtObject {
        id: wordset
        property string pst_select_album: "Select album"
        property string pst_cancel: "Cancel"
    }
    Popup {
        id: searchPopup
        property int openings: 0
        onOpened: openings += 1
        width: 100; height: 100
    }

    TestCase {
        name: "AlbumChooser"
        when: windowShown

        function chooser() {
            var component = Qt.createComponent("qrc:/svresources/qml/AlbumChooser.qml")
            compare(component.status, Component.Ready, component.errorString())
            pstMgr.calls = []
            return createTemporaryObject(component, root, {searchPopup: searchPopup})
        }

        function test_choice_data() {
            return [
                {tag: "from a book", row: 4, album: 2, search: false},
                {tag: "from the search", row: 0, album: 1, search: true},
            ]
        }
        function test_choice(data) {
            var popup = chooser()
            popup.openFor(data.row, data.search)
            tryCompare(popup, "opened", true)
            popup.choose(data.album)
            compare(pstMgr.calls, [[data.row, data.album, data.search]])
            tryCompare(popup, "visible", false)
        }

        function test_searchPopupComesBackAbove() {
            var popup = chooser()
            searchPopup.open()
            tryCompare(searchPopup, "opened", true)
            var before = searchPopup.openings
            popup.openFor(3, true)
            tryCompare(popup, "opened", true)
            popup.close()
            tryCompare(popup, "visible", false)
            compare(pstMgr.calls, [])
            tryCompare(searchPopup, "openings", before + 1)
            verify(searchPopup.visible)
            searchPopup.close()
        }

        function test_cancelWithoutSearchLeavesItClosed() {
            var popup = chooser()
            popup.openFor(1, false)
            tryCompare(popup, "opened", true)
            popup.close()
            tryCompare(popup, "visible", false)
            verify(!searchPopup.visible)
            compare(pstMgr.calls, [])
        }
    }
}
