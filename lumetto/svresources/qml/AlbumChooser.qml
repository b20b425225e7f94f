// Chooses the album that a song of a book or of the search results goes to.
import QtQuick 2.15
import QtQuick.Controls 2.15

Popup {
    id: chooser
    objectName: "albumChooser"
    property int songIdx: -1
    property bool bSearch: false
    // Closed and opened again when the chooser closes, so that it stays above.
    property Popup searchPopup: null
    function openFor(row, fromSearch) {
        songIdx = row
        bSearch = fromSearch
        open()
    }
    function choose(albumIdx) {
        pstMgr.addSongToAlbum(songIdx, albumIdx, bSearch)
        close()
    }
    onClosed: {
        if (searchPopup !== null && searchPopup.visible) {
            searchPopup.close()
            searchPopup.open()
        }
    }
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 360
    height: Math.min(440, (parent ? parent.height : 440) - 40)
    padding: 16
    background: Rectangle { color: "#2f3546"; radius: 8; border.color: "#4a5268" }

    Label {
        id: heading
        anchors { left: parent.left; top: parent.top }
        text: wordset.pst_select_album
        font.pixelSize: 18
        font.bold: true
        color: "white"
    }
    ListView {
        id: names
        objectName: "albumNames"
        anchors { left: parent.left; right: parent.right; top: heading.bottom; topMargin: 10; bottom: cancel.top; bottomMargin: 10 }
        clip: true
        model: albumViewModel
        delegate: ItemDelegate {
            width: ListView.view.width
            contentItem: Label { text: name; textFormat: Text.PlainText; color: "#dde2ee"; elide: Text.ElideRight }
            onClicked: chooser.choose(index)
        }
    }
    Button {
        id: cancel
        anchors { right: parent.right; bottom: parent.bottom }
        text: " " + wordset.pst_cancel + " "
        onClicked: chooser.close()
    }
}
