// The board shown while no song is open: the intro screen, or the network check panel when the
// service could not be reached as the board was built and no song has been open since.
import QtQuick 2.15
import QtQuick.Controls 2.15

Rectangle {
    id: board
    objectName: "mainBoard"
    color: "#1b1f2b"
    property bool connected: true
    // Set once a song was open: a closed song leaves the empty score area, not a network page.
    property bool songWasOpen: false
    Component.onCompleted: connected = pstMgr.netConnectionState()

    function networkConnected() {
        connected = true
        brand.reload()
    }

    Brand {
        id: brand
        anchors { fill: parent; margins: 24 }
        visible: board.connected && board.visible
    }
    MainBoard_CheckNet {
        objectName: "MainBoard_CheckNet"
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 520)
        visible: !board.connected && !board.songWasOpen
    }
}
