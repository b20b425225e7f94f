import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.2

// The album page's bar: which dialog or notice each button gives for the number of selected
// albums.
Item {
    id: root
    width: 800; height: 600

    QtObject {
        id: pstMgr
        property int selected: 0
        property var calls: []
        property string picture: ""
        function getSelectedAlbumCount() { return selected }
        function getAlbumImagePath(name) { return "../image/defaultAlbum.png" }
        function chooseAlbumPicture() { calls.push("choose"); return picture }
        function changeAlbumPicture(url) { calls.push("picture " + url) }
        function addAlbum(name) { calls.push("add " + name) }
        function changeAlbumName(name) { calls.push("rename " + name) }
        function removeSelectedAlbum() { calls.push("remove") }
        function selectAlbum(name, flag) {}
        function setAlbumSongListModel(name) { calls.push("show " + name) }
    }
    ListModel {
        id: albumViewModel
        ListElement { name: "Beginner" }
        ListElement { name: "Easy" }
    }
    QtObject {
        id: wordset
        property string pst_ok: "OK"
        property string pst_cancel: "Cancel"
        property string pst_notice: "Notice"
        property string pst_rename: "Rename"
        property string pst_create_album: "Create Album"
        property string pst_enter_album_name: "Enter an Album name"
        property string pst_rename_album: "Rename Album"
        property string pst_enter_new_album_name: "Enter a new Album name"
        property string pst_remove_album: "Remove Album"
        property string pst_will_remove_album: "Are you sure want to remove the album?"
        property string pst_change_ablum_image: "Change Image"
        property string pst_please_select_album: "Please select"
        property string pst_select_one_album: "Only one"
    }

    TestCase {
        name: "AlbumBar"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name) return item
            var children = item.children !== undefined ? item.children : []
            for (var i = 0; i < children.length; ++i) {
                var found = findNamed(children[i], name)
                if (found) return found
            }
            if (item.contentItem !== undefined && item.contentItem !== null && item.contentItem !== item) {
                var inner = findNamed(item.contentItem, name)
                if (inner) return inner
            }
            return null
        }
        function page() {
            var component = Qt.createComponent("qrc:/svresources/qml/AlbumView.qml")
            compare(component.status, Component.Ready, component.errorString())
            pstMgr.calls = []
            return createTemporaryObject(component, root, {width: 800, height: 600})
        }
        function dialogsOf(view) {
            return {create: view.createDialog, rename: view.renameDialog, remove: view.removeDialog,
                    notice: view.noticeDialog}
        }
        function openedOf(d) {
            var open = []
            for (var key in d) if (d[key].opened || d[key].visible) open.push(key)
            return open
        }

        function test_bar_data() {
            return [
                {tag: "create, none selected", button: "create", selected: 0, opened: ["create"], title: "", text: "", calls: []},
                {tag: "remove, none selected", button: "remove", selected: 0, opened: ["notice"], title: "Remove Album", text: "Please select", calls: []},
                {tag: "remove, two selected", button: "remove", selected: 2, opened: ["remove"], title: "", text: "", calls: []},
                {tag: "rename, none selected", button: "rename", selected: 0, opened: ["notice"], title: "Rename Album", text: "Please select", calls: []},
                {tag: "rename, one selected", button: "rename", selected: 1, opened: ["rename"], title: "", text: "", calls: []},
                {tag: "rename, two selected", button: "rename", selected: 2, opened: ["notice"], title: "Rename Album", text: "Only one", calls: []},
                {tag: "picture, none selected", button: "picture", selected: 0, opened: ["notice"], title: "Change Image", text: "Please select", calls: []},
                {tag: "picture, one selected", button: "picture", selected: 1, opened: [], title: "", text: "", calls: ["choose", "picture file:///tmp/a.png"]},
            ]
        }
        function test_bar(data) {
            var view = page()
            pstMgr.selected = data.selected
            pstMgr.picture = "file:///tmp/a.png"
            var button = findNamed(view, "bar_" + data.button)
            verify(button !== null)
            mouseClick(button)
            var d = dialogsOf(view)
            tryCompare(d.notice, "opened", data.opened.indexOf("notice") >= 0)
            compare(openedOf(d), data.opened)
            if (data.title.length > 0) {
                compare(d.notice.title, data.title)
                compare(d.notice.text, data.text)
            }
            compare(pstMgr.calls, data.calls)
        }

        function test_createDialogAddsTheTypedName() {
            var view = page()
            view.onCreateClicked()
            var d = dialogsOf(view)
            tryCompare(d.create, "opened", true)
            d.create.text = "Jazz"
            d.create.accepted("Jazz")
            compare(pstMgr.calls, ["add Jazz"])
            // Emptied at each opening.
            d.create.close()
            view.onCreateClicked()
            tryCompare(d.create, "opened", true)
            compare(d.create.text, "")
        }
    }
}
