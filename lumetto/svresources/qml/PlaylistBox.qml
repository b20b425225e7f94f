// The recently played songs in the top menu: closed it reads "Playlists"; choosing a song
// downloads and opens it again.
import QtQuick 2.15
import QtQuick.Controls 2.15

ComboBox {
    id: box
    signal playlistSelected()
    signal downloadFailed()

    model: playlistModel
    textRole: "ftit1"
    displayText: wordset.pst_playlists
    currentIndex: -1
    implicitWidth: 170

    popup.onAboutToShow: pstMgr.refreshPlayListModel()
    // A failed download is told by the manager; only one never asked for is told here.
    onActivated: {
        if (!pstMgr.netConnectionState()) {
            currentIndex = -1
            box.downloadFailed()
        } else if (pstMgr.onPlaylistClicked(index) !== 0) {
            currentIndex = index
            box.playlistSelected()
        } else {
            currentIndex = -1
        }
        popup.close()
    }

    indicator: Label {
        x: box.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        text: "\u25BE"
        color: "#b8bfd0"
    }
    // Song titles from the service, as plain text.
    delegate: ItemDelegate {
        width: box.popup.width
        highlighted: box.highlightedIndex === index
        contentItem: Label { text: ftit1; textFormat: Text.PlainText; elide: Text.ElideRight }
    }
    contentItem: Label {
        leftPadding: 10
        rightPadding: 24
        text: box.displayText
        color: "#dde2ee"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 32
        radius: 4
        color: box.hovered ? "#3a4260" : "#2c3247"
        border.color: "#4a5268"
    }
}
