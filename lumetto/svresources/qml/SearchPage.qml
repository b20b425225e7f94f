// The search pop-up: every change of the text asks for its first page, the end of the list
// for the next page; closing it ends a search still waiting. The search type box is kept but
// not shown.
import QtQuick 2.15
import QtQuick.Controls 2.15

Popup {
    id: popup
    objectName: "searchPage"
    signal songChosen(int row, string fnum1)
    signal addToAlbum(int row)
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(760, (parent ? parent.width : 760) - 40)
    height: Math.min(560, (parent ? parent.height : 560) - 40)
    padding: 16
    background: Rectangle { color: "#2a3040"; radius: 8; border.color: "#4a5268" }
    onClosed: pstMgr.cancelSearch()

    Column {
        anchors.fill: parent
        spacing: 10
        Row {
            spacing: 10
            width: parent.width
            TextField {
                id: searchField
                objectName: "searchField"
                width: parent.width - closeButton.width - 10
                placeholderText: wordset.pst_search
                onTextChanged: pstMgr.searchSong(text, true)
            }
            Button { id: closeButton; text: " " + wordset.pst_close + " "; onClicked: popup.close() }
        }
        ComboBox {
            id: searchType
            objectName: "searchType"
            visible: false
            model: [wordset.pst_song_title, wordset.pst_composer]
            currentIndex: pstMgr.getSearchType()
            onCurrentIndexChanged: pstMgr.searchSongForOneType(searchField.text, currentIndex)
        }
        SongListView {
            id: results
            objectName: "searchResults"
            width: parent.width
            height: parent.height - searchField.height - 10
            mode: 1
            searchText: searchField.text
            model: searchSonglistModel
            // Shown again: the rows are read afresh.
            onVisibleChanged: if (visible) pstMgr.refreshSearchListView()
            onAtYEndChanged: if (atYEnd && count > 0) pstMgr.searchSong(searchField.text, false)
            onSongChosen: popup.songChosen(row, fnum1)
            onAddToAlbum: popup.addToAlbum(row)
        }
    }
}
