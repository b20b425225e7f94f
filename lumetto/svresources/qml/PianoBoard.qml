// The keyboard strip under the score: the keyboard picture's height (a seventh of the screen's),
// the page's width.
import QtQuick 2.15
import qmlPianoBoard 1.0

Item {
    id: pianoBoardRoot
    height: pianoBoard.implicitHeight

    Piano {
        id: pianoBoard
        objectName: "piano"
        anchors.fill: parent
        language: pstMgr.getLocaleLanguage()
        Component.onCompleted: setPianoX(getPianoPosForC4())
    }
}
