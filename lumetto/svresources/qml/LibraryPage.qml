// The song library: the categories, the search and the albums in the left menu; the board
// shows a category's books, a book's or an album's songs, or the album page.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: library
    objectName: "libraryBoard"
    property bool active: false
    // 0 the books of a category, 1 the songs of a book or an album, 2 the album page
    property int board: 0
    property bool songsFromAlbum: false
    property string boardTitle: ""
    signal songOpened()
    // The category and the book last chosen, asked again by the retry; whether their list came.
    property string chosenFgid: ""
    property string chosenFthe: ""
    property string chosenBook: ""
    property bool booksMissing: false
    property bool songsMissing: false
    // The newest list asked: an older ask that returns after it leaves the board to it.
    property int asked: 0

    // A click while a list is asked runs inside that wait: each caller reads what the newest
    // request left.
    function askBooks() {
        pstMgr.setCategoryViewModel(chosenFgid, chosenFthe)
        booksMissing = pstMgr.isBookListMissing()
    }
    function askSongs() {
        pstMgr.setSmallSongListModel(chosenBook)
        songsMissing = pstMgr.isSongListMissing()
    }

    function showAlbums() {
        board = 2
        boardTitle = wordset.pst_albums
    }
    function openSong(opened) { if (opened === 1) library.songOpened() }

    Rectangle {
        id: menu
        objectName: "libraryMenu"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: 230
        color: "#171b26"
        Column {
            id: menuButtons
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
            spacing: 6
            Button {
                objectName: "searchButton"
                width: parent.width
                text: " " + wordset.pst_search + " "
                onClicked: searchPage.open()
            }
            Button {
                objectName: "albumsButton"
                width: parent.width
                text: " " + wordset.pst_albums + " "
                highlighted: library.board === 2
                onClicked: library.showAlbums()
            }
        }
        CategoryNameList {
            id: categories
            anchors { left: parent.left; right: parent.right; top: menuButtons.bottom; topMargin: 12; bottom: parent.bottom }
            // The board keeps its heading over its rows until the new rows come.
            onCategoryChosen: {
                var ask = ++library.asked
                library.chosenFgid = fgid
                library.chosenFthe = fthe
                library.askBooks()
                if (ask !== library.asked) return
                library.board = 0
                library.boardTitle = name
            }
        }
    }

    Item {
        id: topMenu
        anchors { left: menu.right; right: parent.right; top: parent.top }
        height: Math.max(48, heading.height + 12)
        Button {
            id: back
            objectName: "backButton"
            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
            visible: library.board === 1
            width: 44
            text: "<"
            onClicked: library.board = library.songsFromAlbum ? 2 : 0
        }
        // The board's name, and under it the counts, which give way to it in a narrow window.
        Column {
            id: heading
            anchors { left: back.visible ? back.right : parent.left; leftMargin: 12; right: levelBox.left; rightMargin: 16
                      verticalCenter: parent.verticalCenter }
            Label {
                objectName: "boardTitle"
                width: parent.width
                // A category's or book's name from the service.
                textFormat: Text.PlainText
                text: library.boardTitle
                elide: Text.ElideRight
                font.pixelSize: 20
                font.bold: true
                color: "white"
            }
            LibraryHeader {
                id: header
                width: parent.width
                active: library.active
                // A book's or an album's own songs; the catalogue's on the other boards.
                shownSongCount: library.board === 1 ? songList.count : -1
            }
        }
        ComboBox {
            id: levelBox
            objectName: "levelBox"
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            width: 140
            model: [wordset.pst_all, wordset.pst_very_easy, wordset.pst_easy, wordset.pst_medium, wordset.pst_hard]
            onActivated: pstMgr.setCurSongLevel(index - 1)
        }
    }

    Item {
        anchors { left: menu.right; right: parent.right; top: topMenu.bottom; bottom: parent.bottom; margins: 8 }
        CategoryItemView {
            anchors.fill: parent
            visible: library.board === 0
            serviceRoot: pstMgr.getServiceRoot()
            onBookChosen: {
                var ask = ++library.asked
                library.chosenBook = fnum1
                library.askSongs()
                if (ask !== library.asked) return
                library.songsFromAlbum = false
                library.board = 1
                library.boardTitle = name
            }
        }
        SongListView {
            id: songList
            objectName: "smallSongList"
            anchors.fill: parent
            visible: library.board === 1
            mode: library.songsFromAlbum ? 2 : 0
            model: smallSonglistModel
            // Shown again: the rows are read afresh.
            onVisibleChanged: if (visible) pstMgr.refreshSonglistView()
            onSongChosen: library.openSong(pstMgr.onSongListClicked(row, fnum1))
            onAddToAlbum: chooser.openFor(row, false)
        }
        // Without categories (the service could not be reached) the board says so and offers
        // to ask again.
        Column {
            objectName: "libraryEmptyNotice"
            anchors.centerIn: parent
            spacing: 14
            visible: library.board === 0 && categories.count === 0
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 480)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: wordset.pst_get_category_list
                color: "#dde2ee"
                font.pixelSize: 16
            }
            Button {
                objectName: "libraryRetryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: " " + wordset.pst_try_again + " "
                onClicked: pstMgr.loadCategoryList()
            }
        }
        // A book list or a book's song list that did not come says so and is asked again.
        Column {
            objectName: "listMissingNotice"
            readonly property bool books: library.board === 0 && categories.count > 0 && library.booksMissing
            readonly property bool songs: library.board === 1 && !library.songsFromAlbum && library.songsMissing
            anchors.centerIn: parent
            spacing: 14
            visible: books || songs
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 480)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: parent.books ? wordset.pst_book_list_not_loaded : wordset.pst_song_list_not_loaded
                color: "#dde2ee"
                font.pixelSize: 16
            }
            Button {
                objectName: "listRetryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: " " + wordset.pst_try_again + " "
                onClicked: if (parent.books) library.askBooks(); else library.askSongs()
            }
        }
        AlbumView {
            anchors.fill: parent
            visible: library.board === 2
            onChangeBook: {
                library.songsFromAlbum = true
                library.board = 1
                library.boardTitle = name
            }
        }
    }

    SearchPage {
        id: searchPage
        onSongChosen: {
            searchPage.close()
            library.openSong(pstMgr.onSearchListClicked(row, fnum1))
        }
        onAddToAlbum: chooser.openFor(row, true)
    }
    AlbumChooser { id: chooser; searchPopup: searchPage }
}
