// Above the category and song lists: the catalogue's song count (hidden while 0) and the
// date of its newest song after "Last Updated" (hidden while empty).
import QtQuick 2.15
import QtQuick.Controls 2.15

Row {
    id: header
    // The service is asked while the page shows, again each time it is shown.
    property bool active: false
    readonly property int songCount: active ? pstMgr.getTotalSongCnt() : 0
    readonly property string lastUpdate: active ? pstMgr.getLastUpdateDate() : ""
    spacing: 18
    height: 36

    Label {
        objectName: "totalSongCount"
        anchors.verticalCenter: parent.verticalCenter
        visible: header.songCount !== 0
        text: wordset.pst_songs + ": " + header.songCount
        color: "#dde2ee"
    }
    Label {
        objectName: "lastUpdateDate"
        anchors.verticalCenter: parent.verticalCenter
        visible: header.lastUpdate.length > 0
        textFormat: Text.PlainText
        text: wordset.pst_last_updated + " " + header.lastUpdate
        color: "#8e96aa"
    }
}
