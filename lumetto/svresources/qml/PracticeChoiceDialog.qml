// A practice setting as a list of choices; the checked row follows the manager's value and a
// click hands its value back.
import QtQuick 2.15
import QtQuick.Controls 2.15

SteadyPopup {
    id: dialog
    property string title
    // [{ label, value }]
    property var choices: []
    property int current: -1
    signal chosen(int value)
    readonly property color markColor: "#f0c85a"

    modal: true
    padding: 16
    anchors.centerIn: Overlay.overlay
    background: Rectangle { color: "#2f3546"; radius: 8; border.color: "#4a5266" }

    contentItem: Column {
        spacing: 8
        Label {
            objectName: "choiceTitle"
            text: dialog.title
            color: "white"
            font.pixelSize: 18
            font.bold: true
        }
        Repeater {
            model: dialog.choices
            delegate: RadioButton {
                id: choice
                objectName: "choice" + index
                text: modelData.label
                checked: modelData.value === dialog.current
                palette.windowText: "white"
                // On the dark dialog the checked choice is the lit one: a filled ring, the others hollow.
                indicator: Rectangle {
                    objectName: "choiceMark"
                    implicitWidth: 20
                    implicitHeight: 20
                    x: choice.leftPadding
                    y: choice.topPadding + (choice.availableHeight - height) / 2
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: choice.checked ? dialog.markColor : "#9aa3b8"
                    Rectangle {
                        anchors.centerIn: parent
                        width: 10
                        height: 10
                        radius: 5
                        color: dialog.markColor
                        visible: choice.checked
                    }
                }
                contentItem: Text {
                    leftPadding: parent.indicator.width + parent.spacing
                    text: parent.text
                    color: "white"
                    font.pixelSize: 16
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    dialog.chosen(modelData.value)
                    dialog.close()
                }
            }
        }
    }
}
