import QtQuick 2.15
import QtTest 1.2

// The service's names in the category list, the book grid and the song lists show as their
// letters: a tag in them is never read as markup.
Item {
    id: root
    width: 600; height: 400

    readonly property string tag: "<img src=\"http://127.0.0.1:9/x.png\">"
    QtObject {
        id: pstMgr
        function getDefaultCateImagePath(fnum1) { return "" }
        function highLightSearchStr(whole, search) { return whole }
        function getCurAlbumName() { return "" }
    }
    ListModel { id: categoryListModel; ListElement { fgid: "1"; fthe: "00001"; ftit1: "" } }
    ListModel { id: categoryViewModel; ListElement { fnum1: "7"; ftit1: "" } }
    ListModel { id: songs; ListElement { fnum1: "1"; ftit1: ""; ftit2: ""; fsbj1: "" } }

    TestCase {
        name: "LibraryServiceText"
        when: windowShown

        function create(name, properties) {
            var component = Qt.createComponent("qrc:/svresources/qml/" + name + ".qml")
            compare(component.status, Component.Ready, component.errorString())
            return createTemporaryObject(component, root, properties)
        }
        // Every text item below `item` that shows `text`.
        function labelsShowing(item, text, found) {
            if (item.text === text) found.push(item)
            for (var i = 0; i < item.children.length; ++i) labelsShowing(item.children[i], text, found)
            return found
        }

        function test_namesArePlainText_data() {
            return [{ tag: "categories", page: "CategoryNameList", model: categoryListModel },
                    { tag: "books", page: "CategoryItemView", model: categoryViewModel },
                    { tag: "songs", page: "SongListView", model: songs }]
        }
        function test_namesArePlainText(data) {
            data.model.setProperty(0, "ftit1", root.tag + "Name")
            if (data.model === songs) data.model.setProperty(0, "fsbj1", root.tag + "Level")
            var view = create(data.page, { width: 600, height: 400, model: data.model })
            tryVerify(function() { return view.itemAtIndex(0) !== null })
            var shown = labelsShowing(view.itemAtIndex(0), root.tag + "Name", [])
            if (data.model === songs) shown = shown.concat(labelsShowing(view.itemAtIndex(0), root.tag + "Level", []))
            verify(shown.length > 0)
            for (var i = 0; i < shown.length; ++i) compare(shown[i].textFormat, Text.PlainText)
        }
    }
}
