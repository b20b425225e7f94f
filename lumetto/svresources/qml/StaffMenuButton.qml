// A round picture button of the staff menu; the manager sets its picture through "imgPath".
import QtQuick 2.15
import QtQuick.Controls 2.15

AbstractButton {
    id: button
    property string imgPath: ""
    property string tip: ""
    // The second click of a quick pair comes as a double click: it is a click of its own, except
    // on a button that opens a popup, which the pair opens once.
    property bool everyClick: true
    onDoubleClicked: if (everyClick) clicked()

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    opacity: enabled ? 1.0 : 0.4

    background: Rectangle {
        radius: width / 2
        color: button.pressed ? "#4b5574" : (button.hovered ? "#3a4260" : "transparent")
    }
    contentItem: Item {
        Image {
            anchors.centerIn: parent
            width: parent.width * 0.7
            height: width
            source: button.imgPath
            sourceSize: Qt.size(width * 2, height * 2)
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
    }
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 700
}
