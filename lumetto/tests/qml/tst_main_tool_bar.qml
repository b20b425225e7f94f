import QtQuick 2.15
import QtTest 1.2

// The top bar keeps room for the open song's title on a narrow window.
Item {
    id: root
    width: 1600; height: 200

    ListModel { id: playlistModel }
    QtObject {
        id: pstMgr
        function refreshPlayListModel() {}
        function netConnectionState() { return false }
        function onPlaylistClicked(row) { return 0 }
    }
    QtObject {
        id: wordset
        property string pst_playlists: "Listes de lecture"
        property string pst_score: "Partition"
        property string pst_settings: "Réglages"
        property string pst_songs: "Morceaux"
        property string pst_show_keyboard: "Afficher le clavier"
        property string pst_hide_keyboard: "Masquer le clavier"
        property string pst_no_song: "Aucun morceau"
    }

    TestCase {
        name: "MainToolBar"
        when: windowShown

        function find(item, name) {
            if (item === null) return null
            if (item.objectName === name) return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = find(item.children[i], name)
                if (found !== null) return found
            }
            return null
        }

        function test_theTitleKeepsRoom_data() {
            return [{ tag: "800", width: 800, brand: false }, { tag: "1024", width: 1024, brand: false },
                    { tag: "1600", width: 1600, brand: true }]
        }
        function test_theTitleKeepsRoom(data) {
            var component = Qt.createComponent("qrc:/svresources/qml/MainToolBar.qml")
            compare(component.status, Component.Ready, component.errorString())
            var bar = createTemporaryObject(component, root, { width: data.width, songTitle: "Für Elise" })
            var title = find(bar, "songTitle")
            compare(find(bar, "brand").visible, data.brand)
            verify(!title.truncated, "title cut at " + data.width + ": " + title.width)
            verify(title.width >= 80, "title width " + title.width)
            // The page buttons stay whole.
            for (var i = 0; i < 3; ++i) {
                var page = find(bar, "pageButton" + i)
                verify(page.width >= page.implicitContentWidth, page.text)
            }
        }

        // A title is the song's or the cast host's: its letters show, and a tag in it is no
        // picture to fetch.
        function test_theTitleIsPlainText() {
            var component = Qt.createComponent("qrc:/svresources/qml/MainToolBar.qml")
            var markup = "<img src=\"http://127.0.0.1:9/x.png\"><b>Title</b>"
            var bar = createTemporaryObject(component, root, { width: 1024, songTitle: markup })
            var title = find(bar, "songTitle")
            compare(title.textFormat, Text.PlainText)
            compare(title.text, markup)
        }
    }
}
