import QtQuick 2.15
import QtTest 1.2
import "qrc:/svresources/qml/words"

// The library's heading keeps naming the board it shows while a new list is asked: under the
// loading popup the old rows stand under their own name, and the new name comes with the new
// rows; an older ask that returns after a newer one leaves the board to the newer.
Item {
    id: root
    width: 1000; height: 700

    Variables { id: wordset }
    ListModel {
        id: categoryListModel
        ListElement { fgid: "7"; fthe: "00001"; ftit1: "Classics" }
        ListElement { fgid: "8"; fthe: "00001"; ftit1: "Pops" }
    }
    ListModel { id: categoryViewModel }
    ListModel { id: smallSonglistModel }
    ListModel { id: searchSonglistModel }
    ListModel { id: albumViewModel }
    QtObject {
        id: pstMgr
        // The heading each ask saw while the list was on its way.
        property var headings: []
        property var page: null
        // Called back inside an ask, as a click during the wait runs.
        property var during: null
        function heading() { return page ? findHeading(page).text : "" }
        function findHeading(item) {
            if (item.objectName === "boardTitle") return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = findHeading(item.children[i])
                if (found !== null) return found
            }
            return null
        }
        function ask() {
            headings = headings.concat([heading()])
            if (during !== null) {
                var inner = during
                during = null
                inner()
            }
        }
        function setCategoryViewModel(fgid, fthe) { ask() }
        function setSmallSongListModel(fnum1) { ask() }
        function isBookListMissing() { return false }
        function isSongListMissing() { return false }
        function refreshSonglistView() {}
        function getServiceRoot() { return "http://127.0.0.1:9/" }
        function getTotalSongCnt() { return 0 }
        function getLastUpdateDate() { return "" }
        function getDefaultCateImagePath(n) { return "" }
        function getSearchType() { return 0 }
        function searchSongForOneType(text, type) {}
        function cancelSearch() {}
        function getSelectedAlbumCount() { return 0 }
        function getAlbumImagePath(n) { return "" }
        function setCurSongLevel(l) {}
        function loadCategoryList() {}
    }

    TestCase {
        name: "LibraryHeading"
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
        function library() {
            var component = Qt.createComponent("qrc:/svresources/qml/LibraryPage.qml")
            compare(component.status, Component.Ready, component.errorString())
            pstMgr.during = null
            var page = createTemporaryObject(component, root, { width: 1000, height: 700, active: true })
            pstMgr.page = page
            // The first category's books show once the list shows.
            tryCompare(find(page, "boardTitle"), "text", "Classics")
            pstMgr.headings = []
            return page
        }

        function test_aCategorysBooksComeUnderTheirName() {
            var page = library()
            find(page, "CategoryNameList").categoryChosen("8", "00001", "Pops")
            compare(pstMgr.headings, ["Classics"])
            compare(find(page, "boardTitle").text, "Pops")
        }

        function test_aBooksSongsComeUnderItsName() {
            var page = library()
            find(page, "CategoryItemView").bookChosen("31", "Czerny")
            compare(pstMgr.headings, ["Classics"])
            compare(page.board, 1)
            compare(find(page, "boardTitle").text, "Czerny")
        }

        function test_theNewestAskKeepsTheBoard() {
            var page = library()
            var books = find(page, "CategoryItemView")
            pstMgr.during = function() { books.bookChosen("40", "Beyer") }
            books.bookChosen("31", "Czerny")
            compare(find(page, "boardTitle").text, "Beyer")
            compare(page.board, 1)
        }
    }
}
