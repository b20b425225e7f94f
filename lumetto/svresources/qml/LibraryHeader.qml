// Above the category and song lists: a song count (hidden while 0), the shown list's or else
// the whole catalogue's, named so, and the date of the catalogue's newest song after "Last
// Updated" (hidden while empty).
import QtQuick 2.15
import QtQuick.Controls 2.15

Flow {
    id: header
    // The service is asked while the page shows, again each time it is shown.
    property bool active: false
    // The songs of the list shown; -1 for the catalogue's.
    property int shownSongCount: -1
    readonly property int songCount: shownSongCount >= 0 ? shownSongCount : active ? pstMgr.getTotalSongCnt() : 0
    readonly property string lastUpdate: active ? pstMgr.getLastUpdateDate() : ""
    spacing: 18

    Label {
        objectName: "totalSongCount"
        visible: header.songCount !== 0
        width: Math.min(implicitWidth, header.width)
        elide: Text.ElideRight
        text: (header.shownSongCount >= 0 ? wordset.pst_song_count : wordset.pst_all_songs) + ": " + header.songCount
        color: "#dde2ee"
    }
    Label {
        objectName: "lastUpdateDate"
        visible: header.lastUpdate.length > 0
        width: Math.min(implicitWidth, header.width)
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: wordset.pst_last_updated + " " + header.lastUpdate
        color: "#8e96aa"
    }
}
