// The keyboard strip under the score: a seventh of the screen height, the page's width.
import QtQuick 2.15
import QtQuick.Window 2.15
import qmlPianoBoard 1.0

Item {
    id: pianoBoardRoot
    height: Screen.height / 7.0

    Piano {
        id: pianoBoard
        objectName: "PianoBoard"
        anchors.fill: parent
        Component.onCompleted: setPianoX(getPianoPosForC4())
    }
}
