// The songs of a book or an album ("smallSonglistModel"), or of a search: title, composer and
// level, and the album button "[ + ]" (add to an album) or "[ - ]" (remove from the album).
import QtQuick 2.15
import QtQuick.Controls 2.15

ListView {
    id: list
    // 0 a book's songs, 1 search results, 2 an album's songs
    property int mode: 0
    property string searchText: ""
    signal songChosen(int row, string fnum1)
    signal addToAlbum(int row)
    clip: true
    // The service names a level by one of four English words; the user reads it in their language.
    function levelWord(level) {
        switch (level) {
        case "Very Easy": return wordset.pst_very_easy
        case "Easy": return wordset.pst_easy
        case "Medium": return wordset.pst_medium
        case "Hard": return wordset.pst_hard
        default: return level
        }
    }
    delegate: Rectangle {
        width: ListView.view.width
        height: 44
        color: index % 2 ? "#232838" : "#1f2433"
        Label {
            anchors { left: parent.left; leftMargin: 12; right: level.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            textFormat: list.mode === 1 ? Text.RichText : Text.PlainText
            text: list.mode === 1
                  ? pstMgr.highLightSearchStr(ftit1, list.searchText) + "  ·  " + pstMgr.highLightSearchStr(ftit2, list.searchText)
                  : ftit1 + (ftit2.length > 0 ? "  ·  " + ftit2 : "")
            color: "white"
            elide: Text.ElideRight
        }
        Label {
            id: level
            objectName: "songLevel"
            anchors { right: albumButton.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
            textFormat: Text.PlainText
            text: list.levelWord(fsbj1)
            color: "#8e96aa"
        }
        MouseArea {
            anchors { left: parent.left; right: albumButton.left; top: parent.top; bottom: parent.bottom }
            onClicked: list.songChosen(index, fnum1)
        }
        Button {
            id: albumButton
            objectName: "albumButton"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            flat: true
            text: pstMgr.getAlbumAddBtnCaption(fsbj2, fnum1, fnum2, list.mode !== 2)
            contentItem: Label {
                text: albumButton.text
                color: albumButton.down ? "#f6931c" : "#dde2ee"
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: {
                if (list.mode === 2) pstMgr.removeSongFromAlbum(index, pstMgr.getCurAlbumName())
                else list.addToAlbum(index)
            }
        }
    }
}
