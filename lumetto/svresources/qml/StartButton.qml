// The large start button over the score: shown while a song is ready and not running. The
// manager sets "bPlayState" while playback, a count-in or the start delay runs.
import QtQuick 2.15
import QtQuick.Controls 2.15

AbstractButton {
    id: start
    property bool bPlayState: false
    property bool songReady: false

    width: 76
    height: 76
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    visible: songReady && !bPlayState
    // The second click of a quick pair comes as a double click: a click of its own.
    onDoubleClicked: clicked()
    scale: pressed ? 0.94 : (hovered ? 1.05 : 1.0)
    Behavior on scale { NumberAnimation { duration: 90 } }

    background: Rectangle {
        radius: width / 2
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#f6d272" }
            GradientStop { position: 1.0; color: "#e0a93a" }
        }
        border.color: "#fff2c8"
        border.width: 2
    }
    contentItem: Item {
        Image {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 3
            width: parent.width * 0.62
            height: width
            source: "../image/StaffMenu/play.png"
            sourceSize: Qt.size(width * 2, height * 2)
            smooth: true
            mipmap: true
        }
    }
}
