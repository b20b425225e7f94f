import QtQuick 2.15
import QtTest 1.2

// A song's level comes from the service as one of four English words and shows in the user's
// language in the song lists; any other text stays as the service gave it.
Item {
    id: root
    width: 600; height: 400

    QtObject {
        id: wordset
        property string pst_very_easy: "Très facile"
        property string pst_easy: "Facile"
        property string pst_medium: "Moyen"
        property string pst_hard: "Difficile"
    }
    QtObject {
        id: pstMgr
        function highLightSearchStr(whole, search) { return whole }
        function getAlbumAddBtnCaption(fsbj2, fnum1, fnum2, add) { return "[ + ]" }
        function getCurAlbumName() { return "" }
    }
    ListModel { id: songs; ListElement { fnum1: "1"; fnum2: ""; ftit1: "Song"; ftit2: "Composer"; fsbj1: ""; fsbj2: "" } }

    TestCase {
        name: "LibraryLevelWords"
        when: windowShown

        function findLevel(item) {
            if (item.objectName === "songLevel") return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = findLevel(item.children[i])
                if (found) return found
            }
            return null
        }

        function test_levelInTheUsersWords_data() {
            return [{ tag: "very easy", level: "Very Easy", shown: "Très facile" },
                    { tag: "easy", level: "Easy", shown: "Facile" },
                    { tag: "medium", level: "Medium", shown: "Moyen" },
                    { tag: "hard", level: "Hard", shown: "Difficile" },
                    { tag: "other", level: "Expert", shown: "Expert" },
                    { tag: "object member", level: "constructor", shown: "constructor" },
                    { tag: "none", level: "", shown: "" }]
        }
        function test_levelInTheUsersWords(data) {
            songs.setProperty(0, "fsbj1", data.level)
            for (var mode = 0; mode < 3; ++mode) {
                var component = Qt.createComponent("qrc:/svresources/qml/SongListView.qml")
                compare(component.status, Component.Ready, component.errorString())
                var view = createTemporaryObject(component, root, { width: 600, height: 400, mode: mode, model: songs })
                tryVerify(function() { return view.itemAtIndex(0) !== null })
                var level = findLevel(view.itemAtIndex(0))
                verify(level !== null)
                compare(level.text, data.shown, "mode " + mode)
            }
        }
    }
}
